// nodecoord end to end: the built program run in scratch directories, the
// files it writes compared byte by byte, and its difference files applied
// by the built nodeupdate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/nodediff.h"
#include "formats/nodelist_crc.h"
#include "formats/nodelist_segment.h"
#include "formats/test_lists.h"
#include "nodecoord/run.h"
#include "platform/test_support.h"

namespace nodecoord {
namespace {

using formats::testing::CrLf;
using formats::testing::Lines;
using formats::testing::MakeList;
using formats::testing::MakeNetworkList;
using formats::testing::SharedFile;
using platform::testing::RunResult;
using platform::testing::ScratchDir;

class NodecoordTest : public ::testing::Test {
 protected:
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), NODECOORD_BIN);
    return platform::testing::RunProgram(args, dir_.root);
  }
  // nodeupdate run in the folder apply/ of the scratch directory.
  RunResult Update(std::vector<std::string> args) {
    args.insert(args.begin(), NODEUPDATE_BIN);
    return platform::testing::RunProgram(args, dir_.root / "apply");
  }
  void Apply(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir_.root / "apply");
    dir_.Write("apply/" + name, bytes);
  }
  ScratchDir dir_{"nodecoord_test"};
};

// The first line of a text.
std::string FirstOf(const std::string& text) { return text.substr(0, text.find('\n')); }

// The real weekly pair: the difference file written, no larger than 105 %
// of the one published, applied by nodeupdate gives the new list as
// distributed (CR LF, a Ctrl-Z; the stored copy has LF line ends).
TEST_F(NodecoordTest, RealFidonetPairThroughNodeupdate) {
  const std::string l362 = SharedFile(formats::testing::kRealList362);
  const std::string l003 = SharedFile(formats::testing::kRealList003);
  const std::string d003 = SharedFile(formats::testing::kRealDiff003);
  if (l362.empty() || l003.empty() || d003.empty()) GTEST_SKIP() << "the real nodelists are not there";
  dir_.Write("nodelist.362", l362);
  dir_.Write("nodelist.003", l003);
  RunResult r = Run({"--diff", "nodelist.362", "nodelist.003"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find(':')), "nodediff.003");
  const std::string diff = dir_.Read("nodediff.003");
  EXPECT_LE(diff.size(), d003.size() * 105 / 100);
  EXPECT_EQ(FirstOf(diff), FirstOf(d003));
  Apply("nodelist.362", l362);
  Apply("nodediff.003", diff);
  RunResult u = Update({"--dir", "."});
  ASSERT_EQ(u.exit_code, 0) << u.out << u.err;
  EXPECT_TRUE(dir_.Read("apply/NODELIST.003") == CrLf(Lines(l003)) + "\x1a");
}

// fsxNet's pair: the default name FSXNET.D33, read by nodeupdate --list
// FSXNET --diff FSXNET.D; the list stored is CR LF and comes back whole.
TEST_F(NodecoordTest, RealFsxnetPairThroughNodeupdate) {
  const std::string f226 = SharedFile(formats::testing::kRealFsx226);
  const std::string f233 = SharedFile(formats::testing::kRealFsx233);
  if (f226.empty() || f233.empty()) GTEST_SKIP() << "the real fsxNet lists are not there";
  dir_.Write("FSXNET.226", f226);
  dir_.Write("FSXNET.233", f233);
  RunResult r = Run({"--diff", "FSXNET.226", "FSXNET.233", "--quiet"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  Apply("FSXNET.226", f226);
  Apply("FSXNET.D33", dir_.Read("FSXNET.D33"));
  RunResult u = Update({"--dir", ".", "--list", "FSXNET", "--diff", "FSXNET.D"});
  ASSERT_EQ(u.exit_code, 0) << u.out << u.err;
  EXPECT_TRUE(dir_.Read("apply/FSXNET.233") == f233);
}

// Generated weeks: runs moved, added and dropped, lines of other ends, a
// list without its Ctrl-Z; the list nodeupdate writes is the new one as CR
// LF text with a Ctrl-Z.
TEST_F(NodecoordTest, GeneratedPairsThroughNodeupdate) {
  std::vector<std::string> old_body, new_body;
  for (int i = 1; i <= 400; ++i)
    old_body.push_back(i % 50 == 1 ? "Host," + std::to_string(100 + i / 50) + ",Net,Here,Hal,1-555-0100,300"
                                   : "," + std::to_string(i) + ",Node_" + std::to_string(i) + ",Here,Sam,1-555-0101,300");
  new_body = old_body;
  new_body.erase(new_body.begin() + 10, new_body.begin() + 30);                          // dropped
  new_body.insert(new_body.begin() + 100, 25, ",999,Added,Here,Ann,-Unpublished-,300");  // added
  std::vector<std::string> moved(new_body.begin() + 200, new_body.begin() + 240);
  new_body.erase(new_body.begin() + 200, new_body.begin() + 240);
  new_body.insert(new_body.end() - 5, moved.begin(), moved.end());                       // moved
  new_body[300] += ",CM";                                                                 // changed
  const std::string old_list = MakeList(1, old_body), new_list = MakeList(8, new_body);
  struct Case {
    std::string old_bytes, new_bytes;
  } cases[] = {
      {old_list, new_list},
      {CrLf(Lines(old_list)), new_list.substr(0, new_list.size() - 1)},  // no Ctrl-Z
  };
  for (const Case& c : cases) {
    std::string old_lf, new_lf;
    for (const std::string& l : Lines(c.old_bytes)) old_lf += l + "\n";
    for (const std::string& l : Lines(c.new_bytes)) new_lf += l + "\n";
    for (const auto& [o, n] : {std::pair{c.old_bytes, c.new_bytes}, std::pair{old_lf, new_lf}}) {
      dir_.Write("NODELIST.001", o);
      dir_.Write("NODELIST.008", n);
      RunResult r = Run({"--diff", "NODELIST.001", "NODELIST.008"});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out, // The header, the 20 dropped, the 40 moved and the one changed go;
      // the new header, the 25 added, the 40 moved and the one changed come.
      "NODEDIFF.008: 339 lines copied, 62 dropped, 67 added; " +
                           std::to_string(dir_.Read("NODEDIFF.008").size()) + " bytes\n");
      std::filesystem::remove_all(dir_.root / "apply");
      Apply("NODELIST.001", o);
      Apply("NODEDIFF.008", dir_.Read("NODEDIFF.008"));
      RunResult u = Update({"--dir", ".", "--quiet"});
      ASSERT_EQ(u.exit_code, 0) << u.err;
      EXPECT_TRUE(dir_.Read("apply/NODELIST.008") == new_list);
    }
  }
}

TEST_F(NodecoordTest, CommandLinesRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{}, "nodecoord: nothing to do: give --diff, --segment or --merge"},
      {{"--diff", "a"}, "nodecoord: needs the lists OLD and NEW"},
      {{"--diff", "a", "b", "c"}, "nodecoord: unexpected argument \"c\""},
      {{"--diff", "--merge", "a", "b"}, "nodecoord: one of --diff, --segment and --merge at a time"},
      {{"--segment", "2:24"}, "nodecoord: needs the list LIST"},
      {{"--segment", "2:x", "LIST"}, "nodecoord: option --segment takes an address such as 2:, 2:24, 2:240/0 or 2:240/5, not \"2:x\""},
      {{"--merge", "s"}, "nodecoord: needs the files SEGMENT and LIST"},
      {{"--frob"}, "nodecoord: unknown option \"--frob\""},
      {{"--diff", "", "b"}, "nodecoord: an empty file name"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.line);
    EXPECT_TRUE(dir_.Names().empty());
  }
}

TEST_F(NodecoordTest, InputsThatAreNotWhatTheyMustBe) {
  dir_.Write("NODELIST.001", MakeList(1, {"Zone,1,x,y,z,-Unpublished-,300"}));
  dir_.Write("other.txt", MakeList(8, {"Zone,1,x,y,z,-Unpublished-,300"}));
  dir_.Write("NET5.001", ";A Nodelist segment for Net 1:5 : 00001\r\nHost,5,x,y,z,-Unpublished-,300\r\n");
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"--diff", "missing.001", "NODELIST.001", "-o", "out"}, "nodecoord: cannot open missing.001: "},
      {{"--diff", "NODELIST.001", "other.txt"},
       "nodecoord: no default name for the difference file to other.txt (it is not BASE.nnn): give the file to write with --output"},
      {{"--segment", "1:5", "NODELIST.001"}, "nodecoord: NODELIST.001 has no Region or Net 1:5"},
      {{"--merge", "NET5.001", "NODELIST.001"}, "nodecoord: NET5.001 is no segment: its CRC is "},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.err.substr(0, std::string(c.line).size()), c.line);
  }
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"NET5.001", "NODELIST.001", "other.txt"}));
}

// A symbolic link to nothing at the name of the file to write would have it
// made wherever the link points: the run stops before writing, with the
// Runtime error every tool gives for it, and the link stays.
TEST_F(NodecoordTest, ALinkToNothingAtTheOutputNameIsRefused) {
  dir_.Write("NODELIST.001", MakeList(1, {"Zone,1,x,y,z,-Unpublished-,300"}));
  dir_.Write("NODELIST.008", MakeList(8, {"Zone,1,x,y,z,-Unpublished-,300", ",2,a,b,c,-Unpublished-,300"}));
  std::filesystem::create_symlink("../outside/victim", dir_.root / "NODEDIFF.008");
  RunResult r = Run({"--diff", "NODELIST.001", "NODELIST.008"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.err,
            "Runtime error 5: cannot create NODEDIFF.008: it is a symbolic link to ../outside/victim, which does not "
            "exist\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.root / "NODEDIFF.008"));
  EXPECT_FALSE(std::filesystem::exists(dir_.root / "NODEDIFF.008"));
}

TEST(DefaultNamesTest, DiffAndSegment) {
  EXPECT_EQ(DefaultDiffName("NODELIST.003"), "NODEDIFF.003");
  EXPECT_EQ(DefaultDiffName("lists/nodelist.003"), "lists/nodediff.003");
  EXPECT_EQ(DefaultDiffName("FSXNET.233"), "FSXNET.D33");
  EXPECT_EQ(DefaultDiffName("a/fsxnet.233"), "a/fsxnet.d33");
  EXPECT_EQ(DefaultDiffName("NODELIST.TXT"), "");
  EXPECT_EQ(DefaultDiffName("NODELIST"), "");
  const auto address = [](const char* text) {
    formats::BranchAddress a = *formats::ParseBranchAddress(text);
    if (a.region_or_net) a.region_or_net = false;
    return a;
  };
  formats::BranchAddress net = address("2:5020/0"), hub = address("2:240/5");
  EXPECT_EQ(DefaultSegmentName("x/NODELIST.003", address("2:"), 3), "x/ZONE2.003");
  EXPECT_EQ(DefaultSegmentName("nodelist.003", address("2:24"), 3), "region24.003");
  EXPECT_EQ(DefaultSegmentName("NODELIST.003", net, 0), "NET5020.003");
  EXPECT_EQ(DefaultSegmentName("NODELIST.003", hub, 365), "HUB240-5.365");
  EXPECT_EQ(DefaultSegmentName("NODELIST.TXT", hub, 0), "");
}

// A net of the real list cut out beside it, a zone to a name given, and
// both merged back: the same list, byte for byte; merged into the list
// itself by default.
TEST_F(NodecoordTest, RealSegmentsCutAndMergedBack) {
  const std::string l003 = SharedFile(formats::testing::kRealList003);
  if (l003.empty()) GTEST_SKIP() << "the real nodelists are not there";
  const std::string list = CrLf(Lines(l003)) + "\x1a";
  dir_.Write("nodelist.003", list);
  RunResult r = Run({"--segment", "2:5020", "nodelist.003"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string net = dir_.Read("net5020.003");
  EXPECT_EQ(r.out, "net5020.003: Net 2:5020, 730 lines from line 28516 of nodelist.003; CRC " +
                       net.substr(net.find('\n') - 6, 5) + "\n");
  EXPECT_EQ(net.substr(0, 50), ";A Nodelist segment for Net 2:5020 -- Day number 0");
  EXPECT_EQ(net.back(), '\x1a');
  r = Run({"--segment", "1:", "nodelist.003", "--output", "z1.seg"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* segment : {"net5020.003", "z1.seg"}) {
    r = Run({"--merge", segment, "nodelist.003", "-o", "merged.003"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(dir_.Read("merged.003") == list) << segment;
  }
  EXPECT_EQ(r.out, "merged.003: Zone 1 replaced (12577 lines for 12577); CRC 02616\n");
  // A newer net: one line changed and the CRC made anew; merged into the list.
  std::vector<std::string> lines = Lines(net);
  lines[2] += ",CHANGED";
  lines.erase(lines.begin());
  const std::string body = CrLf(lines);
  dir_.Write("newer.seg", ";A Net 2:5020 : " + formats::CrcText(formats::Crc16Update(0, body)) + "\r\n" + body);
  r = Run({"--merge", "newer.seg", "nodelist.003"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string merged = dir_.Read("nodelist.003");
  EXPECT_NE(merged.find(lines[1] + "\r\n"), std::string::npos);
  std::string storage;
  const std::string_view text = formats::NormalizeLines(merged, &storage);
  EXPECT_EQ(formats::HeaderCrc(formats::FirstLine(text)), formats::NodelistBodyCrc(text));
}

}  // namespace
}  // namespace nodecoord
