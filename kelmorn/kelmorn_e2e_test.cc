// Runs the built kelmorn program in a temporary directory, without a
// terminal, and compares KELMORN.DAT byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kelmorn/driver.h"
#include "kelmorn/index.h"
#include "platform/test_support.h"
#include "platform/testhook.h"
#include "platform/version.h"

namespace kelmorn {
namespace {

namespace fs = std::filesystem;

using formats::DecodeRecord;
using formats::EncodeRecord;
using formats::IndexRecord;
using formats::kIndexRecordSize;
using enum formats::EntryType;
using platform::testing::ReadBytes;
using platform::testing::RunResult;
using platform::testing::WriteBytes;

// A nodelist built from lines, with the byte position of each line.
struct Nodelist {
  std::string text;
  // at[i] is the LineOffset that the index record of line i must carry. Comment and rejected lines
  // have their place here too, so the indexes follow the lines given to Build, not the records
  // expected.
  std::vector<uint32_t> at;
};

// Each position is the length of the text before the line is added, so the line ends count as
// bytes too: Build({"ab", "c"}) gives positions 0 and 4, with "\n" as eol 0 and 3. The last line
// gets an eol as well.
Nodelist Build(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
  Nodelist n;
  for (const std::string& l : lines) {
    n.at.push_back(static_cast<uint32_t>(n.text.size()));
    n.text += l + eol;
  }
  return n;
}

// Lays the expected records end to end, as they stand in the index file, so that one string
// comparison covers their number, their order and every field. The encoder is the program's own;
// the byte layout itself is pinned by the hand-written table in WorkedExample.
std::string Bytes(const std::vector<IndexRecord>& recs) {
  std::string out;
  for (const IndexRecord& r : recs) {
    unsigned char b[kIndexRecordSize];
    EncodeRecord(r, b);
    out.append(reinterpret_cast<const char*>(b), kIndexRecordSize);
  }
  return out;
}

// The record that every expected index starts with. All its fields are zero but Cost, which holds
// the day number, so its zone of 0 also sorts before any entry that follows a ZONE line.
IndexRecord Header(uint16_t day) { return formats::HeaderRecord(day); }

// Gives each test a scratch directory of its own with the directory "work" in it, where the
// program runs. Tests that need files outside the current directory, such as a Status.Dat found
// through PATH, put them beside "work" under root_.
class KelmornRun : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(work_); }

  // Runs kelmorn in the work directory with standard output not a terminal.
  RunResult Run(const std::vector<std::string>& args, const std::string& path = "/usr/bin:/bin",
                const std::string& input = "") {
    // The program's own path goes first in argv, the arguments under test after it. PATH is a
    // parameter because the program looks along it for Status.Dat; a test that leaves it at the
    // default finds only what lies in the work directory.
    std::vector<std::string> argv = {KELMORN_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::testing::RunOptions options;
    options.input = input;
    options.env = {{"PATH", path}};
    return platform::testing::RunProgram(argv, work_, options);
  }

  std::string Index() { return ReadBytes(work_ / "KELMORN.DAT"); }
  fs::path W(const std::string& rel) { return work_ / rel; }

  // The order of these three matters: members are initialized as they are declared, root_ reads
  // scratch_ and work_ reads root_.
  platform::testing::ScratchDir scratch_{"kelmorn_e2e"};
  fs::path root_ = scratch_.root;
  fs::path work_ = root_ / "work";
};

// Without a prefix entry every phone number takes a fall-back: 50 for one that starts with "1-",
// 300 for any other, "-Unpublished-" included. Tests that are not about costs use it, so their
// expected costs follow from the first characters of the number.
const char kPlainCosts[] = "COST 50 300\r\nEND\r\n";

// Fixes the file format with bytes written by hand, independent of EncodeRecord. The program is
// given "costs.cfg" while the file is COSTS.CFG, so the run also needs the name to be found in
// another letter case.
TEST_F(KelmornRun, WorkedExample) {
  WriteBytes(W("NODELIST.123"),
            ";A comment\r\n"
            "Zone,1,Zone_Coordinator,Some_City,First_Sysop,1-800-555-0100,9600,CM\r\n"
            "Host,120,Net_Host,Other_City,Second_Sysop,1-212-555-0120,9600,XA\r\n"
            ",5,Node_Five,Other_City,Third_Sysop,1-212-555-0105,2400,\r\n");
  WriteBytes(W("COSTS.CFG"), kPlainCosts);
  RunResult r = Run({"costs.cfg"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Four records of 12 bytes, low byte first: zone (1 byte), net (2), node (2), type (1), line
  // offset (4), cost (2). In the last row 0x78 is net 120, then come node 5, type 4, offset 0x94 =
  // 148 and cost 0x32 = 50. The header has only its day, 0x7B = 123, in the cost field.
  const unsigned char want[48] = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7B, 0x00,
      0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x32, 0x00,
      0x01, 0x78, 0x00, 0x00, 0x00, 0x02, 0x52, 0x00, 0x00, 0x00, 0x32, 0x00,
      0x01, 0x78, 0x00, 0x05, 0x00, 0x04, 0x94, 0x00, 0x00, 0x00, 0x32, 0x00,
  };
  EXPECT_EQ(Index(), std::string(reinterpret_cast<const char*>(want), 48));
}

// The run of the usage example: three nodelists, the newest after the
// year's wrap chosen, zone 1 and nets 120 and 2201 indexed and sorted.
TEST_F(KelmornRun, TypicalRun) {
  // The hosts stand in falling order of net, 2201 before 120, so an index left in nodelist order
  // would not match. Zone 2 repeats net 120 and node 1: the net list alone would let them in, and
  // only /ZONE=1 keeps them out.
  Nodelist day1 = Build({
      ";S Nodelist for day 1",
      "Zone,1,North_America,Somewhere,Coord,1-800-555-0001,9600,CM",  // 1: net 1 not listed
      "Region,10,California,LA,Reg,1-213-555-0010,9600,CM",          // 2: net 10
      "Host,2201,Net_2201,SF,Host,1-415-555-2201,9600,CM",           // 3
      "Pvt,5,Private,SF,Op,-Unpublished-,300,",                      // 4
      "Host,120,Net_120,LA,Host,1-213-555-0120,9600,CM",             // 5
      ",1,Node_One,LA,Op,1-213-555-0121,2400,",                      // 6
      "Hub,100,Hub_100,LA,Op,1-213-555-0100,2400,",                  // 7
      "Host,130,Net_130,LA,Host,1-213-555-0130,9600,CM",             // 8
      ",1,Elsewhere,LA,Op,1-213-555-0131,2400,",                     // 9
      "Zone,2,Europe,Somewhere,Coord,31-40-555,9600,CM",             // 10: zone 2
      "Host,120,Net_2_120,Berlin,Host,49-30-555,9600,CM",            // 11
      ",1,Node,Berlin,Op,49-30-556,2400,",                           // 12
  });
  // The Ctrl-Z after the last line ends the text and must give no record. The name is in lower
  // case, unlike those of the two older lists, and has to be found all the same.
  WriteBytes(W("nodelist.001"), day1.text + "\x1a");
  WriteBytes(W("NODELIST.350"), "Zone,1,old,a,b,1-1,\r\nHost,120,old,a,b,1-1,\r\n");
  WriteBytes(W("NODELIST.357"), "Zone,1,old,a,b,1-1,\r\nHost,120,old,a,b,1-1,\r\n");
  WriteBytes(W("Parselst.Cfg"), "COST 50 300\r\n1-213 25\r\n1-415 40\r\nEND\r\n");
  RunResult r = Run({"Parselst.Cfg", "/ZONE=1", "/NET=120,2201"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The costs show each way of pricing: 1-213 numbers match the entry of 25, the 1-415 number that
  // of 40, and "-Unpublished-" matches none and takes the second COST number, 300.
  EXPECT_EQ(Index(), Bytes({Header(1),
                            {1, 120, 0, kHostEntry, day1.at[5], 25},
                            {1, 120, 1, kNodeEntry, day1.at[6], 25},
                            {1, 120, 100, kHubEntry, day1.at[7], 25},
                            {1, 2201, 0, kHostEntry, day1.at[3], 40},
                            {1, 2201, 5, kPvtEntry, day1.at[4], 300}}));
}

TEST_F(KelmornRun, CostTableLongestPrefix) {
  // phones[i] belongs to node i + 1 and has to cost costs[i]. "1-212-555" matches both "1-" and
  // "1-212" and takes the longer entry's 20; "1-312-555" is left with "1-" at 10; "49-1",
  // "-Unpublished-" and the empty number match nothing and take 300.
  const char* phones[] = {"1-212-555", "44-1", "1-", "49-1", "1-312-555", "-Unpublished-", ""};
  const uint16_t costs[] = {20, 30, 10, 300, 10, 300, 300};
  std::vector<std::string> lines = {"Zone,1,z,a,b,1-1,"};
  for (int i = 0; i < 7; ++i)
    lines.push_back("," + std::to_string(i + 1) + ",n,a,b," + phones[i] + ",");
  Nodelist nl = Build(lines);
  WriteBytes(W("NODELIST.200"), nl.text);
  WriteBytes(W("COST.CFG"), "COST 50 300\r\n44- 30\r\n1-212 20\r\n1- 10\r\nEND\r\n");
  ASSERT_EQ(Run({"COST.CFG"}).exit_code, 0);
  std::vector<IndexRecord> want = {Header(200), {1, 1, 0, kZoneEntry, 0, 10}};
  for (int i = 0; i < 7; ++i)
    want.push_back({1, 1, static_cast<uint16_t>(i + 1), kNodeEntry, nl.at[i + 1], costs[i]});
  EXPECT_EQ(Index(), Bytes(want));
}

TEST_F(KelmornRun, ReadOnlyInputsAreStillRead) {
  fs::create_directories(W("nodes"));
  WriteBytes(W("nodes/NODELIST.044"), "Zone,3,z,a,b,1-1,\r\n");
  // The byte at 1025 holds the length of the nodelist directory's name and the name itself starts
  // at 1026, so 5 goes with "nodes". The name is relative and is found from the work directory.
  std::string status(6253, '\0');
  status[1025] = 5;
  status.replace(1026, 5, "nodes");
  WriteBytes(W("STATUS.DAT"), status);
  WriteBytes(W("COST.CFG"), "COST 7 8\r\nEND\r\n");
  // With the write permission gone, an open that asks for more than reading is refused to an
  // ordinary user. The program must therefore open all three inputs for reading only.
  for (const char* f : {"STATUS.DAT", "COST.CFG", "nodes/NODELIST.044"})
    fs::permissions(W(f), fs::perms::owner_read | fs::perms::group_read);
  RunResult r = Run({"cost.cfg"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Index(), Bytes({Header(44), {1, 3, 0, kZoneEntry, 0, 7}}));
}

// The expected days fit one rule: the highest day that lies at most 305 past the lowest one. 365 -
// 60 = 305 still counts as newer, while 365 - 51 = 314 marks day 365 as last year's and leaves 58.
// In the last case 320 is only 120 past 200 but 310 past 10, so it drops out and 200 wins.
TEST_F(KelmornRun, LocatorWindowOf305Days) {
  struct Case {
    std::vector<std::string> names;
    uint16_t day;
  } cases[] = {
      {{"NODELIST.003", "NODELIST.352", "NODELIST.359"}, 3},
      {{"NODELIST.051", "NODELIST.058", "NODELIST.365"}, 58},
      {{"NODELIST.060", "NODELIST.365"}, 365},
      {{"NODELIST.010", "NODELIST.200", "NODELIST.320", "NODELIST.ZIP"}, 200},
  };
  WriteBytes(W("COST.CFG"), kPlainCosts);
  for (const Case& c : cases) {
    // "NODELIST." has 9 characters, so substr(9) is the extension, and each list carries its own
    // day as the number of its ZONE line. The net in the index thus tells which file was read,
    // while the header tells which day was chosen.
    for (const std::string& n : c.names) WriteBytes(W(n), "Zone," + n.substr(9) + ",z,a,b,1-1,\r\n");
    ASSERT_EQ(Run({"COST.CFG"}).exit_code, 0);
    uint16_t net = static_cast<uint16_t>(c.day);
    EXPECT_EQ(Index(), Bytes({Header(c.day), {1, net, 0, kZoneEntry, 0, 50}})) << c.day;
    // The next case must find its own lists only; one left over would take part in the choice.
    for (const std::string& n : c.names) fs::remove(W(n));
  }
}

TEST_F(KelmornRun, StatusDatOnThePathNamingALowerCaseDirectory) {
  fs::path nodes = root_ / "fido" / "nodes";
  WriteBytes(nodes / "nodelist.045", "Zone,1,z,a,b,1-1,\r\n;x\r\nHost,120,h,a,b,1-2,\r\n");
  WriteBytes(nodes / "nodelist.044", "Zone,9,z,a,b,1-1,\r\n");
  std::string dir = nodes.string();  // no trailing separator
  // Filled with 'S' instead of zeros, so that other characters follow directly on the name: only
  // the length byte at 1025 tells the program where the directory ends.
  std::string status(6253, 'S');
  status[1025] = static_cast<char>(dir.size());
  status.replace(1026, dir.size(), dir);
  WriteBytes(root_ / "bin" / "Status.Dat", status);
  WriteBytes(W("COST.CFG"), kPlainCosts);
  // The search path starts with a directory that the test does not create and has an empty item
  // between the two colons. Neither may stop the search before it reaches "bin", where the file is
  // spelled Status.Dat.
  RunResult r = Run({"COST.CFG"}, (root_ / "empty").string() + "::" + (root_ / "bin").string());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The host line starts at 23: 19 bytes of zone line with its CR LF, then 4 of ";x" with its own.
  EXPECT_EQ(Index(), Bytes({Header(45), {1, 1, 0, kZoneEntry, 0, 50}, {1, 120, 0, kHostEntry, 23, 50}}));
  // The nodelist that cannot be opened is named upper-cased in the error box.
  fs::remove(nodes / "nodelist.045");
  fs::create_directory(nodes / "NODELIST.046");  // a directory is no candidate
  WriteBytes(nodes / "NODELIST.46", "");          // found as day 46, opened as .046
  // nodelist.044 is still there and could be read, but day 46 is the newest found, and the name
  // opened for it, NODELIST.046, is the directory. The run has to end with DOS error 2, file not
  // found, rather than fall back to the older list.
  r = Run({"COST.CFG"}, (root_ / "bin").string());
  EXPECT_EQ(r.exit_code, 2);
  std::string shown = dir;
  std::transform(shown.begin(), shown.end(), shown.begin(), ::toupper);
  EXPECT_NE(r.err.find("Nodelist \"" + shown + "/NODELIST.046\" not found."), std::string::npos)
      << r.err;
}

TEST_F(KelmornRun, SelectionRangesAndLongLists) {
  // Three zone sections, each: a ZONE line numbered 5, hosts 6, 7, 22, 2201.
  std::vector<std::string> lines;
  // Each section is five lines, and all three ZONE lines carry the number 5. The zone of a record
  // is the count of ZONE lines so far, so the sections are zones 1, 2 and 3 while the net of each
  // zone line is 5.
  for (int section = 0; section < 3; ++section)
    for (int net : {5, 6, 7, 22, 2201})
      lines.push_back((net == 5 ? "Zone," : "Host,") + std::to_string(net) + ",x,a,b,1-1,");
  Nodelist nl = Build(lines);
  WriteBytes(W("NODELIST.100"), nl.text);
  WriteBytes(W("COST.CFG"), kPlainCosts);
  // "/zone=2-3" in lower case, an empty item; a list over 32 characters
  // counts whole, its last net 2201 included.
  std::string nets = "/net=7,,1000-1010,2000-2100,3000,2201";
  // Guards the test's own premise: were the list shortened to 32 characters or fewer, its last
  // item would no longer show that long lists are read whole.
  ASSERT_GT(nets.size(), 32u);
  RunResult r = Run({"/zone=2-3", "COST.CFG", nets});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<IndexRecord> want = {Header(100)};
  for (uint8_t z : {2, 3}) {
    std::size_t base = (z - 1) * 5;
    want.push_back({z, 7, 0, kHostEntry, nl.at[base + 2], 50});
    want.push_back({z, 2201, 0, kHostEntry, nl.at[base + 4], 50});
  }
  EXPECT_EQ(Index(), Bytes(want));
  // Empty lists select everything.
  ASSERT_EQ(Run({"COST.CFG", "/ZONE=", "/NET=,"}).exit_code, 0);
  // The header and all 15 lines, 16 records of 12 bytes.
  EXPECT_EQ(Index().size(), 12u * 16);
}

// A list with an item that is no valid number or range, an unknown option
// or a second positional argument: the usage screen names the argument,
// exit 1, and nothing is read or written although the run could go ahead.
TEST_F(KelmornRun, RefusedArguments) {
  // Nodelist, cost file and an earlier index are all in place, so nothing but the refused argument
  // can stop the run, and the word "old" shows whether the index was touched.
  WriteBytes(W("NODELIST.005"), "Zone,1,z,a,b,1-1,\r\n");
  WriteBytes(W("COST.CFG"), kPlainCosts);
  WriteBytes(W("KELMORN.DAT"), "old");
  // The error line quotes the argument in upper case, whatever case it was typed in. One bad item
  // refuses the whole list, as "280l" does after five good ones, and a bad /COUNTRY= is refused
  // even after a good one.
  struct Case {
    std::vector<std::string> args;
    std::string line;  // on the error stream, worded as every tool's refusals
  } cases[] = {
      {{"COST.CFG", "/ZONE=abc"}, "kelmorn: invalid zone list \"/ZONE=ABC\""},
      {{"COST.CFG", "/ZONE=0"}, "kelmorn: invalid zone list \"/ZONE=0\""},
      {{"COST.CFG", "/ZONE=256"}, "kelmorn: invalid zone list \"/ZONE=256\""},
      {{"COST.CFG", "/ZONE=3-1"}, "kelmorn: invalid zone list \"/ZONE=3-1\""},
      {{"COST.CFG", "/NET=65535"}, "kelmorn: invalid net list \"/NET=65535\""},
      {{"/net=2:280", "COST.CFG"}, "kelmorn: invalid net list \"/NET=2:280\""},
      {{"COST.CFG", "/NET=280;281"}, "kelmorn: invalid net list \"/NET=280;281\""},
      {{"COST.CFG", "/NET=2410,2411,2412,2413,2414,280l"},
       "kelmorn: invalid net list \"/NET=2410,2411,2412,2413,2414,280L\""},
      {{"COST.CFG", "-v"}, "kelmorn: unknown option \"-V\""},
      {{"--verbose", "COST.CFG"}, "kelmorn: unknown option \"--VERBOSE\""},
      {{"COST.CFG", "OTHER.CFG"}, "kelmorn: unexpected argument \"OTHER.CFG\""},
      {{"COST.CFG", "/COUNTRY=0"}, "kelmorn: invalid country code \"/COUNTRY=0\""},
      {{"/country=1000", "COST.CFG"}, "kelmorn: invalid country code \"/COUNTRY=1000\""},
      {{"COST.CFG", "/COUNTRY=31-"}, "kelmorn: invalid country code \"/COUNTRY=31-\""},
      {{"COST.CFG", "/COUNTRY="}, "kelmorn: invalid country code \"/COUNTRY=\""},
      {{"COST.CFG", "/COUNTRY=352", "/COUNTRY=x"}, "kelmorn: invalid country code \"/COUNTRY=X\""},
      {{"/ZONE=x"}, "kelmorn: invalid zone list \"/ZONE=X\""},  // before the missing cost file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The carriage return on standard input answers the "Press RETURN" prompt that ends the usage
    // screen.
    RunResult r = Run(c.args, "/usr/bin:/bin", "\r");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    // The usage lines, then the error line, then the prompt.
    std::size_t syntax = r.err.find("SYNTAX\n"), line = r.err.find("\n" + c.line + "\n");
    EXPECT_NE(syntax, std::string::npos) << r.err;
    EXPECT_NE(line, std::string::npos) << r.err;
    EXPECT_LT(syntax, line);
    EXPECT_TRUE(r.err.ends_with(c.line + "\nPress RETURN to continue\n")) << r.err;
    // With the line end included, the search passes over "[Cost File]" in the usage lines but
    // would catch the message that no cost file was found. That matters for the last case, which
    // names none: a refusal stands alone.
    EXPECT_EQ(r.err.find("Cost File\n"), std::string::npos) << r.err;
    EXPECT_EQ(Index(), "old");
  }
}

TEST_F(KelmornRun, HelpAndVersionReadAndWriteNothing) {
  WriteBytes(W("NODELIST.005"), "Zone,1,z,a,b,1-1,\r\n");
  WriteBytes(W("COST.CFG"), kPlainCosts);
  // Only the first list spells out its type, since the loop's element type is deduced from it and
  // the bare braces convert to that. The last one shows that a request for help wins even over a
  // bad zone list given before it.
  for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"-h"}, {"COST.CFG", "/ZONE=x", "--HELP"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, 0) << args[0];
    EXPECT_TRUE(r.out.starts_with("                         SYNTAX\n\nKELMORN  [Cost File] </ZONE=zonelist>")) << r.out;
    EXPECT_NE(r.out.find("\nExample: KELMORN Parselst.Cfg /ZONE=1 /NET=120,2201\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n         /COUNTRY=cc    ... The board's own country calling code\n"), std::string::npos) << r.out;
    // Help that was asked for goes to standard output with exit code 0 and does not wait for a
    // key, unlike the usage screen after a refused argument, which goes to the error stream and
    // prompts.
    EXPECT_EQ(r.out.find("RETURN"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  RunResult r = Run({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string("kelmorn ") + platform::kVersion + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(W("KELMORN.DAT")));
}

// Cost files as sysops save them: LF or lone CR line ends give the index of
// the CR LF original; a file without a COST line gives the fall-backs.
TEST_F(KelmornRun, CostFileLineEndsAndFallBacks) {
  Nodelist nl = Build({"Zone,1,z,a,b,1-212-555,", ",1,n,a,b,44-20-1,", ",2,n,a,b,49-30-1,", ",3,n,a,b,1-800-1,"});
  WriteBytes(W("NODELIST.010"), nl.text);
  // Tabs as well as blanks separate the fields, one entry is indented, and comments follow values
  // on the same line. None of this may change what is read: 44-20-1 still costs 40 and 49-30-1 the
  // second fall-back, 230.
  const std::string table = "; costs\r\nCOST\t20 230 ; fall-backs\r\n1-212 30 ; NYC\r\n\t44-\t40\r\nEND\r\n";
  // Rewrites each CR LF as eol. The text is taken by value because the loop eats it from the
  // front, one line and its CR LF at a time; what remains after the last CR LF is added unchanged.
  auto with = [](std::string text, const std::string& eol) {
    std::string out;
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos; text.erase(0, at + 2)) out += text.substr(0, at) + eol;
    return out + text;
  };
  const std::vector<IndexRecord> want = {Header(10),
                                         {1, 1, 0, kZoneEntry, nl.at[0], 30},
                                         {1, 1, 1, kNodeEntry, nl.at[1], 40},
                                         {1, 1, 2, kNodeEntry, nl.at[2], 230},
                                         {1, 1, 3, kNodeEntry, nl.at[3], 20}};
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    WriteBytes(W("COST.CFG"), with(table, eol));
    RunResult r = Run({"COST.CFG"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Index(), Bytes(want)) << "line end " << ::testing::PrintToString(eol);
  }
  // The entry 1-212 is not used here, as no COST line comes before it: the zone line's number
  // 1-212-555 costs the built-in 50 and not 30. Numbers that do not start with "1-" get the
  // built-in 300.
  WriteBytes(W("COST.CFG"), "; no COST line\r\n1-212 30\r\n");
  ASSERT_EQ(Run({"COST.CFG"}).exit_code, 0);
  EXPECT_EQ(Index(), Bytes({Header(10),
                            {1, 1, 0, kZoneEntry, nl.at[0], 50},
                            {1, 1, 1, kNodeEntry, nl.at[1], 300},
                            {1, 1, 2, kNodeEntry, nl.at[2], 300},
                            {1, 1, 3, kNodeEntry, nl.at[3], 50}}));
}

// /COUNTRY= names the board's own calling code: its numbers take the first
// COST number where no entry matches, every other number (1- ones too) the
// second; without it the first is for 1- numbers. Any letter case, before
// or after the cost file; the last one given counts.
TEST_F(KelmornRun, CountrySwitchChoosesTheFallBack) {
  // 3521-1 and 35-2 are near misses for the code 352: the code has to match whole, up to the dash,
  // so both cost 125 in every case. 352-2-1234 matches the table's entry 352-2 and costs 3
  // whatever the switch says.
  const char* phones[] = {"1-212-555", "352-4711", "352-2-1234", "31-10-555", "3521-1", "35-2", "-Unpublished-"};
  std::vector<std::string> lines = {"Zone,1,z,a,b,1-800-1,"};
  for (int i = 0; i < 7; ++i) lines.push_back("," + std::to_string(i + 1) + ",n,a,b," + phones[i] + ",");
  Nodelist nl = Build(lines);
  WriteBytes(W("NODELIST.100"), nl.text);
  WriteBytes(W("LUX.CTL"), "COST 5 125\r\n352-2 3\r\nEND\r\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<uint16_t> costs;  // the zone line's, then each node's
  } cases[] = {
      {{"LUX.CTL"}, {5, 5, 125, 3, 125, 125, 125, 125}},
      {{"LUX.CTL", "/COUNTRY=1"}, {5, 5, 125, 3, 125, 125, 125, 125}},
      {{"LUX.CTL", "/COUNTRY=352"}, {125, 125, 5, 3, 125, 125, 125, 125}},
      {{"/country=31", "lux.ctl"}, {125, 125, 125, 3, 5, 125, 125, 125}},
      {{"/COUNTRY=7", "LUX.CTL", "/Country= 352"}, {125, 125, 5, 3, 125, 125, 125, 125}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult r = Run(c.args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<IndexRecord> want = {Header(100), {1, 1, 0, kZoneEntry, 0, c.costs[0]}};
    for (int i = 0; i < 7; ++i)
      want.push_back({1, 1, static_cast<uint16_t>(i + 1), kNodeEntry, nl.at[i + 1], c.costs[i + 1]});
    EXPECT_EQ(Index(), Bytes(want));
  }
}

// A selection that leaves no entry of the nodelist (a net that is not
// there, a zone past the last ZONE line, a net of another zone): the
// previous index stays as it was, and none is made where there was none;
// the message names the switches; exit code 1. The same past the sort's
// memory budget, where the scan writes line by line.
TEST_F(KelmornRun, ASelectionOfNothingKeepsThePreviousIndex) {
  WriteBytes(W("NODELIST.005"),
             "Zone,1,z,a,b,1-1,\r\nHost,120,h,a,b,1-1,\r\n,1,n,a,b,1-1,\r\nZone,2,z,a,b,2-1,\r\nHost,280,h,a,b,2-1,\r\n");
  WriteBytes(W("COST.CFG"), kPlainCosts);
  // The message repeats the zone and net switches in upper case and in the order given, both of
  // two /NET= switches and an empty /ZONE= among them. The cost file and /COUNTRY= choose no
  // entries and are left out of it.
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"COST.CFG", "/NET=9999"}, "No nodelist entry is in the selection /NET=9999"},
      {{"/zone=3-7", "COST.CFG"}, "No nodelist entry is in the selection /ZONE=3-7"},
      {{"/ZONE=2", "COST.CFG", "/NET=120", "/COUNTRY=31"}, "No nodelist entry is in the selection /ZONE=2 /NET=120"},
      {{"COST.CFG", "/ZONE=", "/NET=4,,5", "/NET=6"}, "No nodelist entry is in the selection /ZONE= /NET=4,,5 /NET=6"},
  };
  // Each case runs four times: with the sort memory variable empty and set to 24, and each of
  // these with and without an earlier index.
  for (const char* sort_memory : {"", "24"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.args) + " sort memory " + sort_memory);
      for (bool previous : {true, false}) {
        if (previous)
          WriteBytes(W("KELMORN.DAT"), "the previous index");
        else
          fs::remove(W("KELMORN.DAT"));
        // Built here rather than through Run, which passes PATH as the only variable and has no
        // way to set the sort memory.
        std::vector<std::string> argv = {KELMORN_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        platform::testing::RunOptions options;
        options.env = {{"PATH", "/usr/bin:/bin"}, {kTestSortMemoryVariable, sort_memory}};
        RunResult r = platform::testing::RunProgram(argv, work_, options);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.line + "\n");
        EXPECT_EQ(r.out, "");
        if (previous) {
          EXPECT_EQ(Index(), "the previous index");
        } else {
          EXPECT_FALSE(fs::exists(W("KELMORN.DAT")));
        }
        // A run that ends without an index must not leave a hidden file behind in the work
        // directory either.
        EXPECT_EQ(platform::testing::HiddenNames(work_), std::vector<std::string>{});
      }
    }
  }
  // A selection of one entry is an index; no selection on a nodelist without
  // entries is one of its header alone, as before.
  ASSERT_EQ(Run({"COST.CFG", "/NET=280", "/ZONE=2"}).exit_code, 0);
  // The host of net 280 starts after lines of 19, 21, 15 and 19 bytes, hence at 74. Its number 2-1
  // takes the second fall-back, 300.
  EXPECT_EQ(Index(), Bytes({Header(5), {2, 280, 0, kHostEntry, 74, 300}}));
  WriteBytes(W("NODELIST.005"), ";nothing but a comment\r\n");
  RunResult r = Run({"COST.CFG"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Index(), Bytes({Header(5)}));
}

// A cost path of more than 32 characters, with "\" as separators too.
TEST_F(KelmornRun, LongCostFilePath) {
  WriteBytes(W("NODELIST.010"), "Zone,1,z,a,b,1-212-555,\r\n");
  WriteBytes(W("srv/bbs/config/cost-tables/netherl.ctl"), "COST 7 8\r\nEND\r\n");
  // The path has 38 characters. The second spelling also has the file name in upper case, so
  // separators and letter case both have to be matched to the file on disk.
  for (const char* path : {"srv/bbs/config/cost-tables/netherl.ctl", "srv\\bbs\\config\\cost-tables\\NETHERL.CTL"}) {
    RunResult r = Run({path});
    EXPECT_EQ(r.exit_code, 0) << path << r.err;
    EXPECT_EQ(Index(), Bytes({Header(10), {1, 1, 0, kZoneEntry, 0, 7}})) << path;
  }
  // An absolute path starts with "/" just as the switches do, and must still be taken as the cost
  // file and not refused as an unknown option.
  std::string absolute = W("srv/bbs/config/cost-tables/netherl.ctl").string();
  RunResult r = Run({absolute});
  EXPECT_EQ(r.exit_code, 0) << absolute << r.err;
}

// A cost file that exists but cannot be read: the error box names it and
// the reason, the exit code is the DOS error number, the nodelist is not
// read and the old index stays.
TEST_F(KelmornRun, ACostFileThatCannotBeRead) {
  WriteBytes(W("NODELIST.005"), "Zone,1,z,a,b,1-1,\r\n");
  WriteBytes(W("KELMORN.DAT"), "old");
  // The second run below may go on under another user. Opening the old index to everybody makes
  // sure that it survives because the program stops in time, not because that user could not write
  // to it.
  fs::permissions(W("KELMORN.DAT"), fs::perms::all);
  if (fs::exists("/proc/self/mem")) {
    // Reading a process's memory from address 0 fails: a read error.
    RunResult r = Run({"/proc/self/mem"});
    EXPECT_EQ(r.exit_code, 100) << r.err;
    EXPECT_EQ(r.err, "Error reading cost file \"/PROC/SELF/MEM\": disk read error\n");
    EXPECT_EQ(Index(), "old");
  }
  WriteBytes(W("COST.CFG"), kPlainCosts);
  // Root may read a file whatever its mode, so taking the permissions away shows nothing until
  // DropRootFor has arranged for the program to run without root's rights. Where that cannot be
  // done, it returns the reason and the test is skipped.
  fs::permissions(W("COST.CFG"), fs::perms::none);
  std::vector<std::string> argv = {KELMORN_BIN, "COST.CFG"};
  const std::string cannot = platform::testing::DropRootFor(&argv, {root_, work_});
  if (!cannot.empty()) GTEST_SKIP() << cannot;
  platform::testing::RunOptions options;
  options.env = {{"PATH", "/usr/bin:/bin"}};
  RunResult r = platform::testing::RunProgram(argv, work_, options);
  // Exit code 5 is the DOS number for access denied, as 100 above is the one for a disk read
  // error.
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_EQ(r.err, "Error reading cost file \"COST.CFG\": access denied\n");
  EXPECT_EQ(Index(), "old");
}

TEST_F(KelmornRun, MoreThan1024RecordsComeOutSorted) {
  // Nets and nodes in a scrambled order, every key distinct.
  std::vector<IndexRecord> want = {Header(77)};
  std::string text = "Zone,1,z,a,b,1-1,\r\n";
  want.push_back({1, 1, 0, kZoneEntry, 0, 50});
  for (int i = 0; i < 60; ++i) {
    // 37 and 60 have no common factor, so i * 37 % 60 takes each value from 0 to 59 once: the nets
    // run 1000, 1037, 1014 and so on without a repeat. The nodes work the same way with 11 and 25,
    // as 1, 12, 23, 9.
    uint16_t net = static_cast<uint16_t>(1000 + (i * 37) % 60);
    // The offset is the length of the text so far and has to be taken before the line itself is
    // added. It stays with its record through the sort below, so the test also shows that offsets
    // move along with their keys.
    want.push_back({1, net, 0, kHostEntry, static_cast<uint32_t>(text.size()), 300});
    text += "Host," + std::to_string(net) + ",h,a,b,2-1,\r\n";
    for (int j = 0; j < 25; ++j) {
      uint16_t node = static_cast<uint16_t>(1 + (j * 11) % 25);
      want.push_back({1, net, node, kNodeEntry, static_cast<uint32_t>(text.size()), 50});
      text += "," + std::to_string(node) + ",n,a,b,1-2,\r\n";
    }
  }
  // There are 1562 records: the header, the zone line, 60 hosts and 60 * 25 nodes.
  ASSERT_GT(want.size(), 1024u);
  WriteBytes(W("NODELIST.077"), text);
  WriteBytes(W("COST.CFG"), kPlainCosts);
  ASSERT_EQ(Run({"COST.CFG"}).exit_code, 0);
  // The header takes part in the sort and stays first, its zone being 0. No two records share
  // zone, net and node, so the order is fully determined and the sort need not be stable.
  std::sort(want.begin(), want.end(), [](const IndexRecord& a, const IndexRecord& b) {
    if (a.Zone != b.Zone) return a.Zone < b.Zone;
    if (a.Net != b.Net) return a.Net < b.Net;
    return a.Node < b.Node;
  });
  EXPECT_EQ(Index(), Bytes(want));
}

// Each line end is one byte here, which puts the three entries at 11, 431 and 451. A scan that
// counted two bytes for every line end would be off by one at the zone line already, and further
// off with each line after it.
TEST_F(KelmornRun, LfOnlyNodelistGivesTrueOffsets) {
  std::vector<std::string> lines = {
      ";A comment", "Zone,1,z,a,b,1-1,", ";" + std::string(400, '-'), "Host,120,h,a,b,1-1,",
      ",5,n,a,b,1-1,"};
  Nodelist nl = Build(lines, "\n");
  WriteBytes(W("NODELIST.123"), nl.text + "\x1a");
  WriteBytes(W("COST.CFG"), kPlainCosts);
  ASSERT_EQ(Run({"COST.CFG"}).exit_code, 0);
  EXPECT_EQ(Index(), Bytes({Header(123),
                            {1, 1, 0, kZoneEntry, nl.at[1], 50},
                            {1, 120, 0, kHostEntry, nl.at[3], 50},
                            {1, 120, 5, kNodeEntry, nl.at[4], 50}}));
}

// The nodelist is looked for before the cost file, so with both missing only the first is
// reported. The cost file message can be reached only once NODELIST.005 exists.
TEST_F(KelmornRun, UsagePaths) {
  const std::string kNoNodelist = "ERROR - Unable to locate Raw Nodelist File!";
  const std::string kNoCostFile = "ERROR - Unable to locate Cost File";
  // No argument at all, switches only: the usage screen alone.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"/ZONE=1", "/net=5"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("SYNTAX"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
  }
  // Neither nodelist nor cost file: only the nodelist lines.
  RunResult r = Run({"COST.CFG"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(kNoNodelist), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("        KELMORN should be run in your"), std::string::npos);
  EXPECT_NE(r.err.find("        nodelist directory."), std::string::npos);
  EXPECT_EQ(r.err.find(kNoCostFile), std::string::npos);
  // A nodelist, but the cost file is missing or a directory; Enter on input.
  WriteBytes(W("NODELIST.005"), "Zone,1,z,a,b,1-1,\r\n");
  fs::create_directory(W("COSTDIR"));
  for (const char* cost : {"COST.CFG", "COSTDIR"}) {
    r = Run({cost}, "/usr/bin:/bin", "x\r");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(kNoCostFile), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(W("KELMORN.DAT")));
  }
}

TEST_F(KelmornRun, TheIndexCannotBeCreated) {
  WriteBytes(W("NODELIST.005"), "Zone,1,z,a,b,1-1,\r\n");
  WriteBytes(W("COST.CFG"), kPlainCosts);
  // The old index has a lower-case name and is read-only. The program must take it for its own
  // KELMORN.DAT and fail with access denied, not create a second file under the upper-case name.
  WriteBytes(W("kelmorn.dat"), "old");
  fs::permissions(W("kelmorn.dat"), fs::perms::owner_read);
  RunResult r = Run({"COST.CFG"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_NE(r.err.find("Error opening file \"KELMORN.DAT\""), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(W("kelmorn.dat")), "old");
}

TEST_F(KelmornRun, FullDiskEndsWithRuntimeError101) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  WriteBytes(W("NODELIST.005"), "Zone,1,z,a,b,1-1,\r\n");
  WriteBytes(W("COST.CFG"), kPlainCosts);
  // /dev/full can be opened, but each write to it fails for lack of space. The run therefore gets
  // past creating the index and fails only when records are written out.
  fs::create_symlink("/dev/full", W("KELMORN.DAT"));
  RunResult r = Run({"COST.CFG"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_NE(r.err.find("Runtime error 101"), std::string::npos) << r.err;
}

TEST_F(KelmornRun, OnlyTheFirst20ArgumentsCount) {
  WriteBytes(W("NODELIST.005"), "Zone,1,z,a,b,1-1,\r\nZone,2,z,a,b,1-1,\r\n");
  WriteBytes(W("COST.CFG"), kPlainCosts);
  std::vector<std::string> args = {"COST.CFG"};
  // With the cost file these make exactly 20 arguments. Repeating the same /NET= list changes
  // nothing in the selection, so only the fate of the 21st shows: were /ZONE=2 obeyed, the record
  // of zone 1 would be missing.
  for (int i = 0; i < 19; ++i) args.push_back("/NET=1,2");
  args.push_back("/ZONE=2");  // the 21st argument is dropped
  RunResult r = Run(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Index(), Bytes({Header(5), {1, 1, 0, kZoneEntry, 0, 50}, {2, 2, 0, kZoneEntry, 19, 50}}));
}

TEST_F(KelmornRun, AnyBytesNeverCrash) {
  const char kJunkCosts[] = "COST\0 1\r\n\x1a\xff\r\nEND";
  // The length has to be passed along, since the text holds a zero byte at which a string made
  // from the bare pointer would end. The 1 taken off is the terminating zero that sizeof counts.
  WriteBytes(W("COST.CFG"), std::string(kJunkCosts, sizeof kJunkCosts - 1));
  struct Case {
    std::string name;
    std::string text;
  } cases[] = {
      {"NODELIST.001", ""},
      {"NODELIST.002", std::string(1 << 20, '\0')},
      {"NODELIST.003", std::string(3 << 20, 'x')},  // no line end at all
      {"NODELIST.004", std::string("\r\r\n\n\x1a", 5)},
  };
  std::string junk;
  // The top byte of an unsigned 32-bit product gives scattered values that are the same in every
  // run, so a failure can be repeated.
  for (int i = 0; i < 100000; ++i) junk += static_cast<char>((i * 2654435761u) >> 24);
  // A Ctrl-Z would end the nodelist at that point; with commas in their place the scan has to go
  // through all 100000 bytes.
  for (char& c : junk)
    if (c == '\x1a') c = ',';
  for (const Case& c : cases) {
    WriteBytes(W(c.name), c.text);
    RunResult r = Run({"COST.CFG"});
    EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
    EXPECT_EQ(Index().size() % kIndexRecordSize, 0u);
    fs::remove(W(c.name));
  }
  WriteBytes(W("NODELIST.009"), junk);
  WriteBytes(W("STATUS.DAT"), junk.substr(0, 7000));
  RunResult r = Run({"COST.CFG"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Index().size() % kIndexRecordSize, 0u);
}

// The bundled sample board, run as the README runs it: Status.Dat leads to
// its nodelist directory.
TEST_F(KelmornRun, SampleBoard) {
  fs::path board = fs::path(SOURCE_DIR) / "examples" / "board";
  // The run works on a copy, so the board in the source tree stays as it is. An index that came
  // along with it is removed next, so that the one read below can only be this run's.
  fs::copy(board, work_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::remove(W("KELMORN.DAT"));
  RunResult r = Run({"PARSELST.CFG", "/ZONE=1", "/NET=120,2201"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string index = Index();
  ASSERT_GT(index.size(), kIndexRecordSize * 10);
  const auto* b = reinterpret_cast<const unsigned char*>(index.data());
  EXPECT_EQ(DecodeRecord(b), Header(45));
  std::string nodelist = ReadBytes(W("nodelist/NODELIST.045"));
  uint64_t last = 0;
  for (std::size_t i = kIndexRecordSize; i < index.size(); i += kIndexRecordSize) {
    IndexRecord rec = DecodeRecord(b + i);
    EXPECT_EQ(rec.Zone, 1);
    EXPECT_TRUE(rec.Net == 120 || rec.Net == 2201) << rec.Net;
    // Keys may repeat but must not fall from one record to the next, which is all that sorted
    // order asks of a real nodelist.
    uint64_t key = formats::KeyOf(rec);
    EXPECT_GE(key, last);
    last = key;
    // Comes before the look into the text below, which would read past the end for a bad offset. A
    // good offset is the start of a line: 0, or right after a line feed.
    ASSERT_LT(rec.LineOffset, nodelist.size());
    EXPECT_TRUE(rec.LineOffset == 0 || nodelist[rec.LineOffset - 1] == '\n');
  }
}

}  // namespace
}  // namespace kelmorn
