// nodelookup with pointlists beside the list, run as a sysop runs it in a
// scratch directory: point addresses, searches, the way, the export, the
// endpoints, binkd's table and FIDOUSER.LST, what the pointlists tell on
// standard error, and a real list (skipped where absent) as the nodelist.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/fidouser.h"
#include "platform/test_support.h"

namespace nodelookup {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::RunResult;

// Ends each line with eol, the last one too; the end is CR LF only when no other is passed, and
// kPointForm passes "\n".
std::string CrLf(std::initializer_list<const char*> lines, const char* eol = "\r\n") {
  std::string out;
  for (const char* l : lines) out += std::string(l) + eol;
  return out;
}

const std::string kList = CrLf({
    ";A Test Nodelist for Friday -- Day number 100 : 00000",
    "Zone,7,Zone_Seven,Nowhere,Zed_Example,-Unpublished-,300,CM",
    "Host,9999,Net_9999,Nowhere,Hal_Example,-Unpublished-,300,CM,IBN:net.example.org",
    "Hub,5,The_Hub,Nowhere,Hub_Example,-Unpublished-,300,CM",
    ",10,Node_Ten,Somewhere,Ten_Example,-Unpublished-,300,CM,IBN:ten.example.org",
    ",20,Node_Twenty,Elsewhere,Twe_Example,1-555-0100,9600",
});

// The Boss form with the deviations: a Boss line with further fields and a
// ".0", a point twice, a boss the list does not hold. A point of node 10
// has its boss's sysop.
const std::string kBossForm = CrLf({
    ";A Pointlist -- invented",
    "Boss,7:9999/10",
    ",1,Point_One,Somewhere,Ann_Example,-Unpublished-,300,CM,IBN:p1.example.org",
    "Pvt,2,Point_Two,Somewhere,Ten_Example,-Unpublished-,300,IBN",
    "Down,3,Point_Gone,Somewhere,Gus_Example,-Unpublished-,300,IBN",
    "Boss,7:9999/20.0,Node_Twenty,Elsewhere",
    "Point,1,Point_Twenty,Elsewhere,Bea_Example,-Unpublished-,300,ITN:pt.example.org",
    ",1,Point_Twice,Elsewhere,Bea_Example,-Unpublished-,300",
    "Boss,7:9999/30",
    ",1,Lost_Point,Nowhere,Lou_Example,-Unpublished-,300",
});

// The Point form without a Zone line, LF line ends, no Ctrl-Z.
const std::string kPointForm = CrLf({"Host,9999,Net_9999,Nowhere,Hal_Example,-Unpublished-,300",
                                     "Point,7,Host_Point,Nowhere,Hap_Example,-Unpublished-,300,IBN"},
                                    "\n");

const std::string kBossTells =
    "nodelookup: BOSS.PNT:8: point 7:9999/20.1 is listed again (first on line 7): the first is kept\n"
    "nodelookup: BOSS.PNT:10: boss 7:9999/30 is not in the nodelist: its 1 point is left out\n";

// Each test starts the built program in a scratch directory holding the three lists, and compares
// its exit code, its two outputs and the files it writes.
class PointsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.Write("NODELIST.100", kList);
    scratch_.Write("BOSS.PNT", kBossForm);
    scratch_.Write("POINT.PNT", kPointForm);
  }
  // nodelookup on NODELIST.100 with both pointlists, the zone of the
  // zoneless one given.
  RunResult Lookup(std::vector<std::string> args, bool zone = true) {
    // BOSS.PNT stands before POINT.PNT, so its problems are also told first.
    std::vector<std::string> argv = {NODELOOKUP_BIN, "--nodelist", "NODELIST.100", "--pointlist", "BOSS.PNT",
                                     "--pointlist", "POINT.PNT"};
    // Turned off by a test that wants the zoneless list left without a zone, or that passes a
    // --zone of its own in args.
    if (zone) argv.insert(argv.end(), {"--zone", "7"});
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::testing::RunProgram(argv, scratch_.root);
  }
  platform::testing::ScratchDir scratch_{"nodelookup_points"};
};

// The answers come in the order asked. Point 7 of POINT.PNT stands under a Host line, so it is a
// point of node 0: 7:9999/0.7 once --zone gives the 7. An address ending in .0 is the node itself,
// so 7:9999/10.0 repeats the row of 7:9999/10, and neither brings the node's points along.
TEST_F(PointsRun, PointAddressesAreLookedUpAndANodesNamesItAlone) {
  RunResult r = Lookup({"7:9999/10.1", "7:9999/20.1", "7:9999/10", "7:9999/0.7", "7:9999/10.0"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, kBossTells);
  EXPECT_EQ(r.out,
            "7:9999/10.1  Point  Point One     Ann Example  Somewhere\n"
            "7:9999/20.1  Point  Point Twenty  Bea Example  Elsewhere\n"
            "7:9999/10    Node   Node Ten      Ten Example  Somewhere\n"
            "7:9999/0.7   Point  Host Point    Hap Example  Nowhere\n"
            "7:9999/10    Node   Node Ten      Ten Example  Somewhere\n");
  // Without --zone the zoneless list is told of, its point left out.
  r = Lookup({"7:9999/0.7", "7:9999/10.9"}, /*zone=*/false);
  // Neither address is found, for different reasons: 0.7 went with its zoneless list, and 10.9 is
  // in no list at all. The merge's problems come before both misses.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, kBossTells +
                       "nodelookup: POINT.PNT:1: no Zone line above and no zone given: the points under it are left "
                       "out\n"
                       "nodelookup: 7:9999/0.7: not in NODELIST.100\n"
                       "nodelookup: 7:9999/10.9: not in NODELIST.100\n");
  EXPECT_EQ(r.out, "");
}

// A net's address takes the host and all under it, but not the zone's own entry 7:7/0. The point
// 0.7 follows the host although its pointlist is read second, and 10.3 is shown although it is
// Down.
TEST_F(PointsRun, ANetShowsThePointsAfterTheirBossAndSearchesFindThem) {
  RunResult r = Lookup({"7:9999"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "7:9999/0     Host   Net 9999      Hal Example  Nowhere\n"
            "7:9999/0.7   Point  Host Point    Hap Example  Nowhere\n"
            "7:9999/5     Hub    The Hub       Hub Example  Nowhere\n"
            "7:9999/10    Node   Node Ten      Ten Example  Somewhere\n"
            "7:9999/10.1  Point  Point One     Ann Example  Somewhere\n"
            "7:9999/10.2  Pvt    Point Two     Ten Example  Somewhere\n"
            "7:9999/10.3  Down   Point Gone    Gus Example  Somewhere\n"
            "7:9999/20    Node   Node Twenty   Twe Example  Elsewhere\n"
            "7:9999/20.1  Point  Point Twenty  Bea Example  Elsewhere\n");
  // The lower-case text matches Point_Two and Point_Twenty. Point_Twice would match too, but the
  // merge left it out as a repeat of 20.1, so two lines are expected.
  r = Lookup({"--find", "point_t", "--json"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            R"({"address":"7:9999/10.2","zone":7,"net":9999,"node":10,"point":2,"ordinal":1,"kind":"Pvt",)"
            R"("offset":118,"line":4,"region":7,"hub":5,"system":"Point Two","location":"Somewhere",)"
            R"("sysop":"Ten Example","phone":"-Unpublished-","speed":"300","flags":"IBN",)"
            R"("flag_list":[{"name":"IBN","value":null}],"user_flags":[]})"
            "\n"
            R"({"address":"7:9999/20.1","zone":7,"net":9999,"node":20,"point":1,"ordinal":1,"kind":"Point",)"
            R"("offset":282,"line":7,"region":7,"hub":5,"system":"Point Twenty","location":"Elsewhere",)"
            R"("sysop":"Bea Example","phone":"-Unpublished-","speed":"300","flags":"ITN:pt.example.org",)"
            R"("flag_list":[{"name":"ITN","value":"pt.example.org"}],"user_flags":[]})"
            "\n");
  // A search shows the list's order.
  r = Lookup({"--flag", "IBN", "7:9999/10", "7:9999/0.7"});
  // The host's point comes first although it was asked second. A --flag without a value is met by
  // the bare IBN of 0.7 and by the IBN:ten.example.org of node 10 alike.
  EXPECT_EQ(r.out, "7:9999/0.7  Point  Host Point  Hap Example  Nowhere\n"
                   "7:9999/10   Node   Node Ten    Ten Example  Somewhere\n");
}

// From the point the way climbs to its boss, and then on as the boss's own would: hub 5, the host,
// the zone. No region row is expected, as kList has no Region line. The note on Pvt goes to
// standard error, apart from the table.
TEST_F(PointsRun, APointsWayGoesThroughItsBoss) {
  RunResult r = Lookup({"--route", "7:9999/10.2"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kBossTells + "nodelookup: 7:9999/10.2 is Pvt: its mail goes through its boss\n");
  EXPECT_EQ(r.out,
            "entry  7:9999/10.2  Pvt   Point Two   Ten Example  Somewhere\n"
            "boss   7:9999/10    Node  Node Ten    Ten Example  Somewhere\n"
            "hub    7:9999/5     Hub   The Hub     Hub Example  Nowhere\n"
            "host   7:9999/0     Host  Net 9999    Hal Example  Nowhere\n"
            "zone   7:7/0        Zone  Zone Seven  Zed Example  Nowhere\n");
}

// Rows keep the list's order, so the host's point, asked last, is written first. There is no point
// column: the point shows in the address alone, and node is its boss's number. The line is that of
// the file the entry came from: 2 in POINT.PNT, 5 in NODELIST.100, 3 in BOSS.PNT. Flags holding a
// comma are quoted, and the empty first field is the domain, which was not given.
TEST_F(PointsRun, ExportWritesThePointsInTheirBossesPlace) {
  RunResult r = Lookup({"--export", "csv", "7:9999/10", "7:9999/10.1", "7:9999/0.7"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "domain,address,zone,net,node,kind,region,hub,line,system,location,sysop,phone,speed,flags,user_flags\r\n"
            ",7:9999/0.7,7,9999,0,Point,7,0,2,Host Point,Nowhere,Hap Example,-Unpublished-,300,IBN,\r\n"
            ",7:9999/10,7,9999,10,Node,7,5,5,Node Ten,Somewhere,Ten Example,-Unpublished-,300,"
            "\"CM,IBN:ten.example.org\",\r\n"
            ",7:9999/10.1,7,9999,10,Point,7,5,3,Point One,Somewhere,Ann Example,-Unpublished-,300,"
            "\"CM,IBN:p1.example.org\",\r\n");
}

TEST_F(PointsRun, ConnectBinkdAndUserListTakeThePoints) {
  RunResult r = Lookup({"--connect", "--dns-root", "binkp.net", "7:9999/10.1", "7:9999/10.2", "7:9999/20.1"});
  EXPECT_EQ(r.exit_code, 0);
  // One case for each source of the host: 10.1 names it in its IBN flag, 10.2 has a bare IBN and
  // gets a name built from its address under --dns-root, and 20.1 has only an ITN flag, hence
  // telnet and port 23.
  EXPECT_EQ(r.out,
            "7:9999/10.1  Point  binkp   p1.example.org             24554  flag\n"
            "7:9999/10.2  Pvt    binkp   p2.f10.n9999.z7.binkp.net  24554  dns\n"
            "7:9999/20.1  Point  telnet  pt.example.org                23  flag\n");
  // The Down point is left out.
  r = Lookup({"--binkd", "--domain", "testnet"});
  EXPECT_EQ(r.exit_code, 0);
  // Hub 5, node 20 and point 20.1 have no IBN flag and get no line. With no --dns-root here, a
  // bare IBN gives no host, and 0.7 and 10.2 are written with a * instead.
  EXPECT_EQ(r.out,
            "node 7:9999/0@testnet net.example.org -\n"
            "node 7:9999/0.7@testnet * -\n"
            "node 7:9999/10@testnet ten.example.org -\n"
            "node 7:9999/10.1@testnet p1.example.org -\n"
            "node 7:9999/10.2@testnet * -\n");
  // The point whose sysop is its boss's comes right after the boss.
  r = Lookup({"--userlist", "FIDOUSER.LST"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kBossTells);
  // Nine is the five entries of the nodelist and the points 0.7, 10.1, 10.2 and 20.1; the Down
  // point 10.3 is not counted.
  EXPECT_EQ(r.out, "FIDOUSER.LST: 9 names\n");
  // Names are turned round, Hal_Example to "Example, Hal", and sorted in that form, so nodes and
  // points mix by name and not by address.
  EXPECT_EQ(scratch_.Read("FIDOUSER.LST"), CrLf({
                                               "Example, Ann                                        7:9999/10.1",
                                               "Example, Bea                                        7:9999/20.1",
                                               "Example, Hal                                           7:9999/0",
                                               "Example, Hap                                         7:9999/0.7",
                                               "Example, Hub                                           7:9999/5",
                                               "Example, Ten                                          7:9999/10",
                                               "Example, Ten                                        7:9999/10.2",
                                               "Example, Twe                                          7:9999/20",
                                               "Example, Zed                                              7:7/0",
                                           }));
}

TEST_F(PointsRun, TheFirstTwentyProblemsAreToldThenACount) {
  // Bosses 100 to 124 are not in kList, and each has one point, which makes 25 problems: 20 told
  // and 5 counted.
  std::string many;
  for (int boss = 100; boss < 125; ++boss)
    many += "Boss,7:9999/" + std::to_string(boss) + "\r\n,1,P,S,Ann_Example,-Unpublished-,300\r\n";
  scratch_.Write("MANY.PNT", many);
  // Run without Lookup, as the problems of BOSS.PNT would take places among the first twenty. No
  // --zone is needed, since each Boss line writes its zone.
  const RunResult r = platform::testing::RunProgram(
      {NODELOOKUP_BIN, "--nodelist", "NODELIST.100", "--pointlist", "MANY.PNT", "7:9999/10"}, scratch_.root);
  // Problems in a pointlist do not change the exit code; the node asked for is found.
  EXPECT_EQ(r.exit_code, 0);
  std::string want;
  for (int boss = 100; boss < 120; ++boss)
    want += "nodelookup: MANY.PNT:" + std::to_string(2 * (boss - 100) + 2) + ": boss 7:9999/" + std::to_string(boss) +
            " is not in the nodelist: its 1 point is left out\n";
  EXPECT_EQ(r.err, want + "nodelookup: ... and 5 more problems in the pointlists\n");
}

// Wrong options and a pointlist that cannot be opened end in the same exit code, 2. NONE.PNT is
// tried twice, to see that a plain address and --binkd both stop on it.
TEST_F(PointsRun, UsageOfThePointOptions) {
  struct Case {
    // The whole command line, program included; it needs three entries or more, because args[2]
    // labels a failure.
    std::vector<std::string> args;
    // How standard error must begin; whatever follows it is not compared.
    std::string err;
  } cases[] = {
      {{NODELOOKUP_BIN, "--pointlist", "BOSS.PNT", "--verify"},
       "nodelookup: option --pointlist goes with addresses, --find, --flag, --route, --export, --connect, --binkd "
       "or --userlist\n"},
      {{NODELOOKUP_BIN, "--nodelist", "NODELIST.100", "--pointlist", "BOSS.PNT", "--zone", "1-3", "7:"},
       "nodelookup: option --zone beside --pointlist takes one zone number from 1 to 65535\n"},
      {{NODELOOKUP_BIN, "--nodelist", "NODELIST.100", "--zone", "7", "7:"},
       "nodelookup: options --zone and --net go with --verify\n"},
      {{NODELOOKUP_BIN, "--nodelist", "NODELIST.100", "--pointlist", "NONE.PNT", "7:"},
       "nodelookup: cannot open NONE.PNT: No such file or directory\n"},
      {{NODELOOKUP_BIN, "--binkd", "--nodelist", "NODELIST.100", "--pointlist", "NONE.PNT"},
       "nodelookup: cannot open NONE.PNT: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = platform::testing::RunProgram(c.args, scratch_.root);
    EXPECT_EQ(r.exit_code, 2) << c.args[2];
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args[2];
  }
  // A zone above 255 is no selection of --verify but is a zone of points.
  const RunResult r = Lookup({"--zone", "300", "7:9999/10.1"}, /*zone=*/false);
  // The point asked for has its zone from its own Boss line, so it is found whatever --zone says:
  // the 0 shows that 300 is accepted.
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The real list's text is not written out here, so the checks rest on what the two invented points
// add to it.
TEST_F(PointsRun, ARealListAsTheNodelist) {
  const fs::path list = fs::path(SHARED_DATA_DIR) / "nodelists" / "spool-fidonet-nodepatch" / "nodelist.003";
  if (!fs::exists(list)) GTEST_SKIP() << "no " << list;
  // Invented points of the first node of a real net, zone from --zone.
  scratch_.Write("NET.PNT", CrLf({"Boss,5020/1", ",1,Pt,Somewhere,Zz_Example,-Unpublished-,300,IBN",
                                  ",2,Pt,Somewhere,Yy_Example,-Unpublished-,300"}));
  // Adds no pointlist by itself, unlike Lookup, so that the same list can be run with and without
  // points. The list is given by its path, while the files written land in the scratch directory.
  auto run = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = {NODELOOKUP_BIN, "--nodelist", list.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::testing::RunProgram(argv, scratch_.root);
  };
  RunResult plain = run({"--userlist", "PLAIN.LST"});
  RunResult pointed = run({"--userlist", "POINTED.LST", "--pointlist", "NET.PNT", "--zone", "2"});
  ASSERT_EQ(pointed.exit_code, 0) << pointed.err;
  // Silence means that both points found their boss: Boss,5020/1 became 2:5020/1 through --zone 2,
  // and a boss not in the list would be told here.
  EXPECT_EQ(pointed.err, "");
  const std::string a = ReadBytes(scratch_ / "PLAIN.LST"), b = ReadBytes(scratch_ / "POINTED.LST");
  // Records have one fixed size, so two more names make the file longer by exactly two records.
  EXPECT_EQ(b.size(), a.size() + 2 * formats::kUserRecordSize);
  EXPECT_EQ(formats::FindUser(b, "Example, Zz"), (std::vector<std::string>{"2:5020/1.1"}));
  RunResult r = run({"--pointlist", "NET.PNT", "--zone", "2", "2:5020/1", "2:5020/1.2"});
  EXPECT_EQ(r.exit_code, 0);
  // The first row is the real node's and is skipped, as its text depends on the list; the point's
  // columns are padded to line up with it.
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "2:5020/1.2  Point  Pt          Yy Example     Somewhere\n");
  r = run({"--binkd", "--dns-root", "binkp.net", "--pointlist", "NET.PNT", "--zone", "2", "2:5020/1"});
  EXPECT_EQ(r.out, "");  // a node's address names the node alone: no binkp of its own
  r = run({"--binkd", "--dns-root", "binkp.net", "--pointlist", "NET.PNT", "--zone", "2", "2:5020/1.1"});
  // The point's IBN is bare, so its host is built from the address 2:5020/1.1 as p1.f1.n5020.z2
  // under the root. No --domain is given, so the address has no @ part.
  EXPECT_EQ(r.out, "node 2:5020/1.1 p1.f1.n5020.z2.binkp.net -\n");
}

}  // namespace
}  // namespace nodelookup
