// The options on a whole list: the entries read from it, the endpoints,
// binkd's table and FIDOUSER.LST, on a small list and on the real lists
// (skipped where absent), run through the built nodelookup.
#include "nodelookup/internet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "formats/binkd_nodes.h"
#include "formats/fidouser.h"
#include "platform/test_support.h"
#include "platform/text.h"

namespace nodelookup {
namespace {

namespace fs = std::filesystem;
using formats::FidoAddress;
using platform::testing::ReadBytes;
using platform::testing::RunResult;
using platform::testing::WriteBytes;

const char kSmallList[] =
    ";A Test Nodelist for Friday -- Day number 233 : 00000\r\n"
    "Zone,1,Zone_One,Here,Zed_Coordinator,-Unpublished-,300,CM,INA:z1.example.org,IBN\r\n"
    "Region,1,Region_One,Here,Zed_Coordinator,-Unpublished-,300,CM,INA:z1.example.org,IBN\r\n"
    "Host,100,Net_100,There,Ann_Host,-Unpublished-,300,CM,IBN:24555\r\n"
    "Hub,10,Hub_Ten,There,Bo_Hub,000-10-1-2-3,300,CM,IBN,ITN\r\n"
    ",11,bbs.example.com,There,Cy_Node,1-555-0100,9600,CM,IBN:alt.example.com:24556,IBN\r\n"
    "Point,3,Point_Three,There,Di_Point,-Unpublished-,300,IBN\r\n"
    "Down,12,Gone,There,Ed_Down,-Unpublished-,300,IBN:gone.example.org\r\n"
    "Pvt,13,Private,There,Fi_Private,-Unpublished-,300,XA\r\n"
    "Bogus,14,Unknown,There,Gus,-Unpublished-,300,IBN\r\n"
    "\x1a";

// Of the ten lines eight are entries: the header comment and the line with the unknown keyword
// give none.
TEST(WholeList, EntriesCarryAddressKindAndLine) {
  const std::vector<ListEntry> e = ListEntries(kSmallList);
  ASSERT_EQ(e.size(), 8u);
  const std::pair<FidoAddress, std::string_view> want[] = {
      {{1, 1, 0, 0}, "Zone"}, {{1, 1, 0, 0}, "Region"}, {{1, 100, 0, 0}, "Host"}, {{1, 100, 10, 0}, "Hub"},
      {{1, 100, 11, 0}, "Node"}, {{1, 100, 11, 3}, "Point"}, {{1, 100, 12, 0}, "Down"}, {{1, 100, 13, 0}, "Pvt"}};
  for (std::size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].address, want[i].first) << i;
    EXPECT_EQ(EntryKind(e[i].type), want[i].second) << i;
    EXPECT_EQ(e[i].line, static_cast<int64_t>(i) + 2);
  }
  // The list has "Cy_Node"; the parsed field has a blank for the underscore.
  EXPECT_EQ(e[4].fields.sysop, "Cy Node");
}

TEST(WholeList, BinkdLinesOnePerAddressDownLeftOut) {
  const std::vector<ListEntry> e = ListEntries(kSmallList);
  // Zone and Region share 1:1/0 and give one line. Node 11 has two hosts, the one in its flag with
  // port 24556 and then its system name. The Host and the Point name no host and get "*", as no
  // DNS root is given. Down 12 is left out, and Pvt 13 has no IBN flag.
  EXPECT_EQ(BinkdLines(e, "testnet", ""),
            (std::vector<std::string>{"node 1:1/0@testnet z1.example.org -", "node 1:100/0@testnet *:24555 -",
                                      "node 1:100/10@testnet 10.1.2.3 -",
                                      "node 1:100/11@testnet alt.example.com:24556;bbs.example.com -",
                                      "node 1:100/11.3@testnet * -"}));
  // With a DNS root the host is made from the address, 1:100/0 giving f0.n100.z1 before the root,
  // and the port of the IBN flag stays. An empty domain leaves out the "@" as well.
  EXPECT_EQ(BinkdLines(e, "", "binkp.net")[1], "node 1:100/0 f0.n100.z1.binkp.net:24555 -");
}

TEST(WholeList, UserListLeavesDownOutAndIsFoundByHalving) {
  const std::string file = UserListBytes(ListEntries(kSmallList));
  // Eight entries less the Down one are seven, and the equal records of Zone and Region count
  // once.
  EXPECT_EQ(file.size(), 6 * formats::kUserRecordSize);  // the Zone and Region lines give one
  EXPECT_EQ(formats::FindUser(file, "Coordinator, Zed"), (std::vector<std::string>{"1:1/0"}));
  // The name is asked for in small letters to show that case does not matter to the search.
  EXPECT_EQ(formats::FindUser(file, "point, di"), (std::vector<std::string>{"1:100/11.3"}));
  EXPECT_TRUE(formats::FindUser(file, "Down, Ed").empty());
}

// ---- The built program on lists in a scratch directory.

class WholeListRun : public ::testing::Test {
 protected:
  // The program runs with the scratch directory as its working directory, so plain file names in
  // the arguments mean files there.
  RunResult Lookup(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {NODELOOKUP_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::testing::RunProgram(argv, work_);
  }
  // This must be declared before work_, which takes its path from it: members are initialized in
  // the order of their declaration.
  platform::testing::ScratchDir scratch_{"nodelookup_internet"};
  fs::path work_ = scratch_.root;
};

// Every real list by name: the fsxNet lists and the FidoNet ones.
std::vector<fs::path> RealLists() {
  std::vector<fs::path> lists;
  const fs::path data = SHARED_DATA_DIR;
  for (const char* dir : {"othernets/fsxnet", "nodelists"}) {
    if (!fs::is_directory(data / dir)) continue;
    for (const auto& f : fs::recursive_directory_iterator(data / dir)) {
      // A list is known by an extension of a dot and three characters, the first a digit: ".233"
      // is taken, ".txt" is not. The cast is needed because isdigit is undefined for negative char
      // values.
      const std::string ext = f.path().extension().string();
      if (f.is_regular_file() && ext.size() == 4 && std::isdigit(static_cast<unsigned char>(ext[1])))
        lists.push_back(f.path());
    }
  }
  // A directory is walked in no set order; sorting makes the runs repeatable.
  std::sort(lists.begin(), lists.end());
  return lists;
}

// Line feeds are dropped and a last line without one still counts, so "a\nb\n" and "a\nb" both
// give two lines.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Made from the same data directory that RealLists walks, so its paths can be compared with this
// one to pick out the list whose contents are known.
const fs::path kFsxNet = fs::path(SHARED_DATA_DIR) / "othernets" / "fsxnet" / "FSXNET.233";

TEST_F(WholeListRun, ConnectGivesTheEndpointsOfFsxNetEntries) {
  if (!fs::exists(kFsxNet)) GTEST_SKIP() << "no " << kFsxNet;
  // The list's own words: Hub,100 in net 1 has INA:net1.fsxnet.nz,IBN; in
  // net 2 INA:net2.fsxnet.nz,IBN:24555.
  RunResult r = Lookup({"--connect", "--nodelist", kFsxNet.string(), "--json", "21:1/100", "21:2/100"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_NE(lines[0].find(R"("address":"21:1/100","kind":"Hub")"), std::string::npos) << lines[0];
  // The host comes from the INA flag, and since IBN carries no port here the default 24554 is
  // shown.
  EXPECT_NE(lines[0].find(R"({"protocol":"binkp","flag":"IBN","host":"net1.fsxnet.nz","port":24554,"from":"INA"})"),
            std::string::npos)
      << lines[0];
  // Here IBN:24555 sets the port while the host still comes from INA.
  EXPECT_NE(lines[1].find(R"("host":"net2.fsxnet.nz","port":24555)"), std::string::npos) << lines[1];
  // The text form: one row per endpoint.
  r = Lookup({"--connect", "--nodelist", kFsxNet.string(), "21:1/100"});
  EXPECT_EQ(r.out, "21:1/100  Hub  binkp  net1.fsxnet.nz  24554  INA\n");
  // An address the list does not hold.
  EXPECT_EQ(Lookup({"--connect", "--nodelist", kFsxNet.string(), "21:9/9999"}).exit_code, 1);
}

TEST_F(WholeListRun, ConnectShowsEveryHostSourceAndMarksDownEntries) {
  WriteBytes(work_ / "LIST.233", kSmallList);
  RunResult r = Lookup({"--connect", "--nodelist", "LIST.233", "--dns-root", "binkp.net"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The Zone and Region lines are both shown, since --connect does not merge equal addresses as
  // --binkd does. Pvt 13 is missing because it has no endpoint and was not asked for. Ports are
  // aligned to the right, so 23 ends under 24554.
  EXPECT_EQ(r.out,
            "1:1/0       Zone    binkp   z1.example.org            24554  INA\n"
            "1:1/0       Region  binkp   z1.example.org            24554  INA\n"
            "1:100/0     Host    binkp   f0.n100.z1.binkp.net      24555  dns\n"
            "1:100/10    Hub     binkp   10.1.2.3                  24554  phone\n"
            "1:100/10    Hub     telnet  10.1.2.3                     23  phone\n"
            "1:100/11    Node    binkp   alt.example.com           24556  flag\n"
            "1:100/11    Node    binkp   bbs.example.com           24554  system\n"
            "1:100/11.3  Point   binkp   p3.f11.n100.z1.binkp.net  24554  dns\n"
            "1:100/12    Down    binkp   gone.example.org          24554  flag    Down\n");
  // Asked for by address, an entry without an endpoint says so.
  r = Lookup({"--connect", "--nodelist", "LIST.233", "1:100/13", "1:100/11"});
  // The rows follow the list's order, not that of the arguments: 1:100/11 comes first though it
  // was asked for last.
  EXPECT_EQ(r.out,
            "1:100/11  Node  binkp  alt.example.com       24556  flag\n"
            "1:100/11  Node  binkp  bbs.example.com       24554  system\n"
            "1:100/13  Pvt   -      no Internet endpoint\n");
  r = Lookup({"--connect", "--nodelist", "LIST.233", "--json", "--domain", "testnet", "1:100/12"});
  EXPECT_EQ(r.out, R"({"address":"1:100/12","domain":"testnet","kind":"Down","line":8,"down":true,"endpoints":[)"
                   R"({"protocol":"binkp","flag":"IBN","host":"gone.example.org","port":24554,"from":"flag"}]})"
                   "\n");
}

TEST_F(WholeListRun, BinkdTableOfEveryRealListReadsBack) {
  const std::vector<fs::path> lists = RealLists();
  if (lists.empty()) GTEST_SKIP() << "no real lists in " << SHARED_DATA_DIR;
  for (const fs::path& list : lists) {
    RunResult r = Lookup({"--binkd", "--domain", "net", "--nodelist", list.string()});
    ASSERT_EQ(r.exit_code, 0) << list << r.err;
    // What a plain reading of the list says: every non-Down address with an IBN flag.
    std::set<FidoAddress> want;
    // The expected addresses are taken from the flags alone, without the endpoint code whose
    // result is being checked.
    for (const ListEntry& e : ListEntries(ReadBytes(list))) {
      bool ibn = false;
      // Real lists write the flag in small letters too ("ibn").
      for (const formats::NodelistFlag& f : e.flags) ibn = ibn || (!f.user && platform::UpperCase(f.name) == "IBN");
      if (ibn && e.type != formats::kDownEntry) want.insert(e.address);
    }
    std::set<FidoAddress> got;
    for (const std::string& line : Lines(r.out)) {
      const std::optional<formats::BinkdNode> n = formats::ParseBinkdNode(line);
      ASSERT_TRUE(n) << list << ": " << line;
      EXPECT_EQ(n->domain, "net");
      EXPECT_FALSE(n->hosts.empty()) << line;
      // The insert fails for an address seen before, which catches a second line for one node.
      EXPECT_TRUE(got.insert(n->address).second) << "twice: " << line;
    }
    // The sets are compared in both directions so that a failure names each address that is
    // lacking or too many.
    for (const FidoAddress& a : want) EXPECT_TRUE(got.count(a)) << list << ": no line for " << formats::FidoAddressText(a);
    for (const FidoAddress& a : got) EXPECT_TRUE(want.count(a)) << list << ": a line for " << formats::FidoAddressText(a);
    if (list == kFsxNet) {
      EXPECT_NE(r.out.find("node 21:1/100@net net1.fsxnet.nz -\n"), std::string::npos);
      EXPECT_NE(r.out.find("node 21:2/100@net net2.fsxnet.nz:24555 -\n"), std::string::npos);
    }
  }
}

TEST_F(WholeListRun, UserListOfEveryRealListFindsEverySysopByHalving) {
  const std::vector<fs::path> lists = RealLists();
  if (lists.empty()) GTEST_SKIP() << "no real lists in " << SHARED_DATA_DIR;
  for (const fs::path& list : lists) {
    // Every pass writes the same file name, so from the second list on this replaces an existing
    // file as well.
    RunResult r = Lookup({"--userlist", "FIDOUSER.LST", "--nodelist", list.string()});
    ASSERT_EQ(r.exit_code, 0) << list << r.err;
    const std::string file = ReadBytes(work_ / "FIDOUSER.LST");
    ASSERT_EQ(file.size() % formats::kUserRecordSize, 0u);
    std::set<std::string> records;  // the same name at the same address is one record
    for (const ListEntry& e : ListEntries(ReadBytes(list))) {
      const std::string name = formats::TurnedName(e.fields.sysop);
      if (e.type == formats::kDownEntry || name.empty()) continue;
      records.insert(formats::UserRecord({name, e.address}));
      const std::vector<std::string> found = formats::FindUser(file, name);
      // Several entries can share a sysop name, so the entry's address need only be among those
      // found.
      ASSERT_NE(std::find(found.begin(), found.end(), formats::FidoAddressText(e.address)), found.end())
          << list << ": " << name;
    }
    // Each expected record was found above; equal counts then rule out records that belong to no
    // entry.
    EXPECT_EQ(file.size() / formats::kUserRecordSize, records.size()) << list;
    EXPECT_EQ(r.out, "FIDOUSER.LST: " + std::to_string(records.size()) + " names\n");
  }
}

// A record as a reader sees it: the name, blanks, the address ending at 63.
std::string Record(const std::string& name, const std::string& address) {
  // Name, blanks and address fill 63 characters: "Coordinator, Zed" has 16 and "1:1/0" has 5,
  // which leaves 42 blanks. Both together must not exceed 63, or the unsigned subtraction wraps
  // round.
  return name + std::string(63 - name.size() - address.size(), ' ') + address + "\r\n";
}

TEST_F(WholeListRun, UserListIsWrittenWholeOverTheOldFile) {
  WriteBytes(work_ / "LIST.233", kSmallList);
  WriteBytes(work_ / "FIDOUSER.LST", "an older list");
  // The name is given in small letters on purpose: it has to find the existing FIDOUSER.LST and
  // replace that file.
  RunResult r = Lookup({"--userlist", "fidouser.lst", "--nodelist", "LIST.233"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The records are in order of name, not in the list's order, and nothing of the older text
  // remains.
  EXPECT_EQ(ReadBytes(work_ / "FIDOUSER.LST"),
            Record("Coordinator, Zed", "1:1/0") + Record("Host, Ann", "1:100/0") +
                Record("Hub, Bo", "1:100/10") + Record("Node, Cy", "1:100/11") + Record("Point, Di", "1:100/11.3") +
                Record("Private, Fi", "1:100/13"));
  // Where the file system ignores case both names exist but mean one file, so only a second,
  // separate file is an error.
  EXPECT_FALSE(fs::exists(work_ / "fidouser.lst") && !fs::equivalent(work_ / "fidouser.lst", work_ / "FIDOUSER.LST"));
}

TEST_F(WholeListRun, UserListRefusesALinkToNothingAndKeepsTheOldFile) {
  WriteBytes(work_ / "LIST.233", kSmallList);
  // The link's target lies in a directory that does not exist, so following it could not give a
  // file.
  ASSERT_EQ(::symlink("nowhere/FIDOUSER.LST", (work_ / "LINK.LST").c_str()), 0);
  RunResult r = Lookup({"--userlist", "LINK.LST", "--nodelist", "LIST.233"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("cannot write LINK.LST: it is a symbolic link"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "nowhere"));
  WriteBytes(work_ / "OLD.LST", "old");
  // The missing list must be noticed before the target is touched, so the old contents have to
  // survive.
  EXPECT_EQ(Lookup({"--userlist", "OLD.LST", "--nodelist", "MISSING.233"}).exit_code, 2);
  EXPECT_EQ(ReadBytes(work_ / "OLD.LST"), "old");
}

TEST_F(WholeListRun, LintReportsWithFileAndLineAndEveryRealListAnswers) {
  WriteBytes(work_ / "LIST.233", kSmallList);
  RunResult r = Lookup({"--lint", "--nodelist", "LIST.233"});
  EXPECT_EQ(r.exit_code, 1);
  // The CRC computed for the list is copied from the end of the first output line, so the test
  // fixes the wording of that message but not the value.
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "LIST.233:1: the header's CRC is 00000, the list's is " +
                                  Lines(r.out)[0].substr(Lines(r.out)[0].size() - 5),
                              "LIST.233:3: address 1:1/0 again (first on line 2)",
                              "LIST.233:10: unknown keyword \"Bogus\"",
                              "3 problems in LIST.233",
                          }));
  for (const fs::path& list : RealLists()) {
    r = Lookup({"--lint", "--nodelist", list.string()});
    // Either answer will do for a real list; any other code means that the run itself failed.
    ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << list << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    const std::string name = list.string();
    std::size_t reported = 0;
    // Problem lines start with the file name and a colon, while the closing total starts with a
    // number and is not counted. The single line for a list without problems is counted too, which
    // does not disturb the upper bound.
    for (const std::string& line : lines)
      if (line.rfind(name + ":", 0) == 0) ++reported;
    EXPECT_LE(reported, platform::kProblemsShown);
    // The exit code and the closing line must tell the same story.
    EXPECT_EQ(r.exit_code == 0, lines.back() == name + ": no deviations from FTS-5000") << lines.back();
    if (list == kFsxNet) {
      // fsxNet's Region line repeats the Zone line's address; one line is long.
      EXPECT_EQ(lines.front(), name + ":76: address 21:21/0 again (first on line 74)");
      EXPECT_EQ(lines[1], name + ":171: line of 158 characters, over 157");
    }
    std::cout << "[ lint    ] " << list.filename().string() << ": " << lines.back() << "\n";
  }
}

TEST_F(WholeListRun, UsageOfTheWholeListOptions) {
  // X.1 is never created: the cases that name it must be turned down for their arguments before a
  // list is opened. Only the last case gets as far as reading a file.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--connect"}, "nodelookup: options --connect, --binkd, --userlist and --lint need --nodelist FILE"},
      {{"--lint", "--nodelist", "X.1", "2:"}, "nodelookup: unexpected argument \"2:\""},
      {{"--binkd", "--nodelist", "X.1", "--json"}, "nodelookup: option --binkd cannot go with --json"},
      {{"--lint", "--nodelist", "X.1", "--dns-root", "binkp.net"}, "nodelookup: option --dns-root goes with --connect and --binkd"},
      {{"--lint", "--nodelist", "X.1", "--domain", "fsx"},
       "nodelookup: option --domain goes with addresses, --find, --flag, --route, --export, --connect or --binkd"},
      {{"--binkd", "--nodelist", "X.1", "--domain", "a b"},
       "nodelookup: option --domain takes a network name of letters, digits, \"-\", \"_\" and \".\", not \"a b\""},
      {{"--binkd", "--lint"}, "nodelookup: option --lint cannot go with --binkd"},
      {{"--connect", "--nodelist", "X.1", "21:1/100", "net1"}, "nodelookup: \"net1\" is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)"},
      {{"--connect", "--nodelist", "MISSING.233"}, "nodelookup: cannot read MISSING.233: No such file or directory"},
  };
  for (const auto& [args, want] : cases) {
    RunResult r = Lookup(args);
    EXPECT_EQ(r.exit_code, 2);
    // Only the first line of the message is compared, so more text may follow it; front() needs at
    // least one line on standard error.
    EXPECT_EQ(Lines(r.err).front(), want);
  }
}

}  // namespace
}  // namespace nodelookup
