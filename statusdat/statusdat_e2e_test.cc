// statusdat and the programs that read Status.Dat, end to end: the built
// programs run in scratch boards, Status.Dat compared byte by byte after
// statusdat set it, and the line each program writes when the Status.Dat it
// took gives no nodelist directory (on a terminal: after KELMORN gave the
// screen back).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/locate.h"
#include "platform/test_support.h"
#include "platform/version.h"

namespace statusdat {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::RunResult;
using platform::testing::WriteBytes;

constexpr std::size_t kAt = formats::StatusRecord::kNodelistDirOffset;

// A record of the board's own bytes (none zero, so a stray write shows),
// with text as its nodelist directory.
std::string Record(const std::string& text) {
  std::string rec;
  for (std::size_t i = 0; i < formats::StatusRecord::kSize; ++i) rec += static_cast<char>(1 + (i * 37) % 251);
  rec[kAt] = static_cast<char>(text.size());
  rec.replace(kAt + 1, text.size(), text);
  return rec;
}

class StatusDatRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_);
    fs::create_directories(root_ / "empty");
    nodelist_ = ReadBytes(fs::path(SOURCE_DIR) / "examples/board/nodelist/NODELIST.045");
    ASSERT_FALSE(nodelist_.empty());
  }
  // Runs a program in the work directory with PATH only the empty directory
  // unless given.
  RunResult Run(const std::string& bin, const std::vector<std::string>& args, const std::string& path = "") {
    std::vector<std::string> argv = {bin};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::testing::RunOptions options;
    options.env = {{"PATH", path.empty() ? (root_ / "empty").string() : path}, {"TERM", "dumb"}};
    return platform::testing::RunProgram(argv, work_, options);
  }
  fs::path W(const std::string& rel) { return work_ / rel; }
  std::string Real(const std::string& rel) { return fs::canonical(W(rel)).string(); }
  std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::testing::ScratchDir scratch_{"statusdat_e2e"};
  fs::path root_ = scratch_.root;
  fs::path work_ = root_ / "work";
  std::string nodelist_;
};

// --version, and a refused command line that touches nothing: the line
// that says why, then the usage line.
TEST_F(StatusDatRun, VersionAndRefusals) {
  RunResult r = Run(STATUSDAT_BIN, {"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string("statusdat ") + platform::kVersion + "\n");
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"--dir=."}, "statusdat: unknown option \"--dir=.\""},
      {{"--set"}, "statusdat: option --set needs a value (DIR)"},
      {{"--set=a", "--set=b", "--create"}, "statusdat: option --set given twice"},
  };
  for (const Case& c : cases) {
    r = Run(STATUSDAT_BIN, c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, c.first_line + "\nUsage: statusdat [--set DIR [--create]] [FILE] | --help | --version\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Names(work_), std::vector<std::string>{});
  }
}

// --set rewrites the length byte and the directory's bytes of the first
// record; every other byte of the file, the later records too, stays, and
// so do its permission bits. No temporary is left.
TEST_F(StatusDatRun, SetChangesOnlyTheDirectoryField) {
  std::string original = Record("C:\\AMBREL\\NODELIST\\") + Record("second") + std::string(100, '\xA5');
  WriteBytes(W("STATUS.DAT"), original);
  fs::permissions(W("STATUS.DAT"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct Case {
    std::string dir;
  } cases[] = {{"/srv/bbs/nodelist/"}, {std::string(255, 'L')}, {"nl"}, {"/srv/bbs/nodelist/"}};
  for (const Case& c : cases) {
    const std::string before = ReadBytes(W("STATUS.DAT"));
    RunResult r = Run(STATUSDAT_BIN, {"--set", c.dir, "status.dat"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string after = ReadBytes(W("STATUS.DAT"));
    ASSERT_EQ(after.size(), original.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (i == kAt) {
        ASSERT_EQ(static_cast<unsigned char>(after[i]), c.dir.size());
      } else if (i > kAt && i <= kAt + c.dir.size()) {
        ASSERT_EQ(after[i], c.dir[i - kAt - 1]) << i;
      } else {
        ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
      }
    }
    EXPECT_EQ(r.out.rfind(Real("STATUS.DAT") + ": nodelist directory set to \"", 0), 0u) << r.out;
  }
  // Beyond the last text written, the bytes are the first run's and the
  // original's: only ever the field is touched.
  const std::string last = ReadBytes(W("STATUS.DAT"));
  EXPECT_TRUE(last.substr(0, kAt) == original.substr(0, kAt));
  EXPECT_TRUE(last.substr(kAt + 1 + 255) == original.substr(kAt + 1 + 255));
  EXPECT_EQ(fs::status(W("STATUS.DAT")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(work_), std::vector<std::string>{"STATUS.DAT"});

  // Refused: a directory wider than the field, a read-only file; nothing changes.
  RunResult r = Run(STATUSDAT_BIN, {"--set", std::string(256, 'x'), "STATUS.DAT"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("is 256 bytes; Status.Dat holds at most 255\n"), std::string::npos) << r.err;
  fs::permissions(W("STATUS.DAT"), fs::perms::owner_read | fs::perms::group_read);
  r = Run(STATUSDAT_BIN, {"--set", "other", "STATUS.DAT"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.rfind("statusdat: cannot write STATUS.DAT: ", 0), 0u) << r.err;
  EXPECT_TRUE(ReadBytes(W("STATUS.DAT")) == last);
  EXPECT_EQ(Names(work_), std::vector<std::string>{"STATUS.DAT"});
}

// A board set up from nothing: --create makes Status.Dat, and the programs
// then take their nodelist directory from it without a word about it.
TEST_F(StatusDatRun, CreateThenTheProgramsUseIt) {
  WriteBytes(W("nodes/NODELIST.045"), nodelist_);
  WriteBytes(W("COST.CFG"), "COST 50 300\r\nEND\r\n");
  RunResult r = Run(STATUSDAT_BIN, {"--create", "--set", "nodes"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, Real("Status.Dat") + ": created, nodelist directory \"nodes\"\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(ReadBytes(W("Status.Dat")) == formats::NewStatusFile("nodes"));
  r = Run(STATUSDAT_BIN, {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Real("Status.Dat") + ": nodelist directory \"nodes\"\n");

  r = Run(NODEUPDATE_BIN, {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("Status.Dat"), std::string::npos) << r.err;
  r = Run(KELMORN_BIN, {"COST.CFG"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("Status.Dat"), std::string::npos) << r.err;
  r = Run(NODELOOKUP_BIN, {"1:1/0"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// With no file named, statusdat takes the Status.Dat the programs take:
// here, the one along the PATH.
TEST_F(StatusDatRun, TheStatusDatAlongThePath) {
  WriteBytes(root_ / "bin" / "STATUS.DAT", Record("/nonexistent/"));
  const std::string path = (root_ / "empty").string() + ":" + (root_ / "bin").string();
  RunResult r = Run(STATUSDAT_BIN, {}, path);
  EXPECT_EQ(r.exit_code, 1);
  const std::string file = fs::canonical(root_ / "bin" / "STATUS.DAT").string();
  EXPECT_EQ(r.err, "statusdat: " + file +
                       " gives no nodelist directory: its nodelist directory \"/nonexistent/\" does not exist; the "
                       "current directory serves\n");
  fs::create_directories(root_ / "nodes");
  const std::string nodes = fs::canonical(root_ / "nodes").string();
  r = Run(STATUSDAT_BIN, {"--set", nodes}, path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, file + ": nodelist directory set to \"" + nodes + "\" (was \"/nonexistent/\")\n");
  r = Run(STATUSDAT_BIN, {}, path);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, file + ": nodelist directory \"" + nodes + "\"\n");
  r = Run(STATUSDAT_BIN, {});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.find("statusdat: no Status.Dat in the current directory"), 0u) << r.err;
}

struct BadStatus {
  std::string bytes;
  std::string problem;
};

std::vector<BadStatus> BadStatusFiles() {
  return {
      {"/srv/bbs/nodelist\n", "it is 18 bytes of text (\"/srv/bbs/nodelist\\x0a\"), not one 6253-byte record"},
      {Record("nodes").substr(0, 3000), "it is 3000 bytes, shorter than one 6253-byte record"},
      {Record("C:\\AMBREL\\NL\\"),
       "its nodelist directory \"C:\\AMBREL\\NL\\\" does not exist (a DOS drive letter names no directory here)"},
      {Record("/nonexistent/"), "its nodelist directory \"/nonexistent/\" does not exist"},
      {Record(""), "its nodelist directory is empty (the length byte at offset 1025 is 0)"},
      {Record(std::string("nodes\0", 6)), "its nodelist directory \"nodes\\x00\" holds a NUL byte"},
      {Record("\x1b]0;owned\x07"), "its nodelist directory \"\\x1b]0;owned\\x07\" does not exist"},
      {Record("PARSELST.CFG"), "its nodelist directory \"PARSELST.CFG\" is no directory"},
  };
}

// Each program names the Status.Dat it took and why it gave no nodelist
// directory, and goes on in the current directory: with the nodelist there
// the run succeeds; without, the program's own message follows the line.
TEST_F(StatusDatRun, EachProgramTellsWhyStatusDatGaveNoDirectory) {
  WriteBytes(W("PARSELST.CFG"), "COST 50 300\r\nEND\r\n");
  WriteBytes(W("NODELIST.045"), nodelist_);
  ASSERT_EQ(Run(KELMORN_BIN, {"PARSELST.CFG"}).exit_code, 0);  // the index nodelookup reads
  for (const BadStatus& c : BadStatusFiles()) {
    WriteBytes(W("Status.Dat"), c.bytes);
    const std::string note = Real("Status.Dat") + " gives no nodelist directory: " + c.problem +
                             "; the current directory serves\n";
    RunResult r = Run(NODEUPDATE_BIN, {});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "nodeupdate: " + note);
    r = Run(NODELOOKUP_BIN, {"1:1/0"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "nodelookup: " + note);
    r = Run(KELMORN_BIN, {"PARSELST.CFG"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, note);
    r = Run(STATUSDAT_BIN, {});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "statusdat: " + note);
  }
  // Without a nodelist in the current directory.
  fs::remove(W("NODELIST.045"));
  WriteBytes(W("Status.Dat"), Record("/nonexistent/"));
  const std::string note = Real("Status.Dat") +
                           " gives no nodelist directory: its nodelist directory \"/nonexistent/\" does not exist; "
                           "the current directory serves\n";
  RunResult r = Run(NODEUPDATE_BIN, {});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.err, "nodeupdate: " + note + "nodeupdate: no nodelist (NODELIST.nnn or an archive of one) in ./\n");
  r = Run(KELMORN_BIN, {"PARSELST.CFG"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind(note, 0), 0u) << r.err;
  EXPECT_NE(r.err.find("ERROR - Unable to locate Raw Nodelist File!\n"), std::string::npos) << r.err;
}

// Every reason docs/status_dat.md shows (but those of a failed open or read)
// is one the programs tell, word for word.
TEST(StatusDatDocument, ItsReasonsAreTheOnesTold) {
  const std::string doc = ReadBytes(fs::path(SOURCE_DIR) / "docs/status_dat.md");
  ASSERT_FALSE(doc.empty());
  std::vector<std::string> told;
  for (const BadStatus& c : BadStatusFiles()) told.push_back(c.problem);
  std::size_t shown = 0;
  for (std::size_t at = doc.find("\n| `"); at != std::string::npos; at = doc.find("\n| `", at + 1)) {
    const std::size_t start = at + 4, end = doc.find("` |", start);
    const std::string reason = doc.substr(start, end - start);
    if (reason.starts_with("it cannot be")) continue;
    ++shown;
    EXPECT_NE(std::find(told.begin(), told.end(), reason), told.end()) << reason;
  }
  EXPECT_EQ(shown, 7u);
}

// A Status.Dat that is fine, or none at all: not a word about it.
TEST_F(StatusDatRun, NothingToTellWhenStatusDatIsFineOrAbsent) {
  WriteBytes(W("COST.CFG"), "COST 50 300\r\nEND\r\n");
  WriteBytes(W("nodes/NODELIST.045"), nodelist_);
  WriteBytes(W("Status.Dat"), Record("nodes"));
  RunResult r = Run(NODEUPDATE_BIN, {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "NODELIST.045 is current\n");
  r = Run(KELMORN_BIN, {"COST.CFG"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  r = Run(NODELOOKUP_BIN, {"1:1/0"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  fs::remove(W("Status.Dat"));
  r = Run(NODEUPDATE_BIN, {});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.err, "nodeupdate: no nodelist (NODELIST.nnn or an archive of one) in ./\n");
}

// On a terminal KELMORN tells it once the screen is given back: after the
// alternate screen is left, on the user's own screen.
TEST_F(StatusDatRun, KelmornTellsItAfterTheScreenIsGivenBack) {
  WriteBytes(W("COST.CFG"), "COST 50 300\r\nEND\r\n");
  WriteBytes(W("NODELIST.045"), nodelist_);
  WriteBytes(W("Status.Dat"), Record("C:\\AMBREL\\NL\\"));
  platform::testing::PtyRun run = platform::testing::RunOnPty(
      {KELMORN_BIN, "COST.CFG"}, work_, {{"TERM", "xterm"}, {"PATH", (root_ / "empty").string()}});
  EXPECT_EQ(run.exit_code, 0);
  const std::string note = Real("Status.Dat") +
                           " gives no nodelist directory: its nodelist directory \"C:\\AMBREL\\NL\\\" does not exist "
                           "(a DOS drive letter names no directory here); the current directory serves";
  const std::size_t left = run.bytes.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  const std::size_t told = run.bytes.find(note);
  ASSERT_NE(told, std::string::npos) << run.bytes;
  EXPECT_GT(told, left);
  EXPECT_EQ(run.bytes.find(note, told + 1), std::string::npos);  // once
}

}  // namespace
}  // namespace statusdat
