// Runs of the built strcomp program that end early, overlap or meet odd
// inputs: a signal while a group is compiled (held at a named point through
// the test stop hook), two runs at once, standard output closed, FIFOs and
// devices as definition files. After each, the previous data files are
// there byte for byte (or the complete new ones after success), no
// temporary file is left, and the exit code is the documented one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/replace.h"
#include "platform/test_support.h"
#include "platform/testhook.h"
#include "strcomp/testing.h"

namespace strcomp {
namespace {

namespace fs = std::filesystem;

using platform::testing::HiddenNames;
using platform::testing::RunOptions;
using platform::testing::StartedProgram;
using testing::DosLines;
using testing::RunResult;
using testing::ScratchDir;

const char kPrevious[] = "the data file of an earlier run";

class StrcompEndings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("MSTRMSG.TXT", DosLines({"*CHAT_BELL", "Bell", "*"}));
    dir_.Write("MSTRDEF.TXT", DosLines({"*CHAT_END", "End", "*"}));
    dir_.Write("MSTRCLR.TXT", DosLines({"*CHAT_BELL", "Colour", "*"}));
    for (const char* name : {"MSTRMSG.DAT", "MSTRCLR.DAT"}) dir_.Write(name, kPrevious);
  }
  StartedProgram Start(const std::vector<platform::testing::EnvChange>& env = {}, bool close_stdout = false) {
    RunOptions o;
    o.env = env;
    o.close_stdout = close_stdout;
    o.timeout_ms = 30000;
    return platform::testing::StartProgram({STRCOMP_BIN}, dir_.root, o);
  }
  RunResult Run(const std::vector<platform::testing::EnvChange>& env = {}, bool close_stdout = false) {
    StartedProgram p = Start(env, close_stdout);
    return platform::testing::FinishProgram(p);
  }
  // The data files a complete run makes, by name.
  std::vector<std::string> Complete() {
    ScratchDir clean;
    for (const char* name : {"MSTRMSG.TXT", "MSTRDEF.TXT", "MSTRCLR.TXT"})
      clean.Write(name, dir_.Read(name));
    RunResult r = platform::testing::RunProgram({STRCOMP_BIN}, clean.root);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return {clean.Read("MSTRMSG.DAT"), clean.Read("MSTRCLR.DAT")};
  }
  void ExpectPrevious() {
    EXPECT_EQ(dir_.Read("MSTRMSG.DAT"), kPrevious);
    EXPECT_EQ(dir_.Read("MSTRCLR.DAT"), kPrevious);
    EXPECT_EQ(HiddenNames(dir_.root), std::vector<std::string>{}) << "temporary files left";
  }
  void ExpectComplete() {
    std::vector<std::string> want = Complete();
    EXPECT_EQ(dir_.Read("MSTRMSG.DAT"), want[0]);
    EXPECT_EQ(dir_.Read("MSTRCLR.DAT"), want[1]);
    EXPECT_EQ(HiddenNames(dir_.root), std::vector<std::string>{}) << "temporary files left";
  }
  ScratchDir dir_;
};

// Held after the definition pass of the first group, its new data file half
// made: a signal leaves every previous data file; a run killed outright
// leaves its temporaries, which the next run removes.
TEST_F(StrcompEndings, ASignalWhileCompilingLeavesThePreviousDataFiles) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    StartedProgram p = Start({{platform::kTestStopVariable, "definitions"}});
    ASSERT_TRUE(platform::testing::WaitForError(p, "AMBREL_TEST_STOP definitions"));
    EXPECT_EQ(platform::testing::TempFilesIn(dir_.root).size(), 0u);  // not this process's prefix
    kill(p.pid, sig);
    RunResult r = platform::testing::FinishProgram(p);
    EXPECT_EQ(r.exit_code, 128 + sig);
    EXPECT_EQ(dir_.Read("MSTRMSG.DAT"), kPrevious);
    EXPECT_EQ(dir_.Read("MSTRCLR.DAT"), kPrevious);
    if (sig != SIGKILL) {
      EXPECT_EQ(HiddenNames(dir_.root), std::vector<std::string>{}) << "temporary files left";
      continue;
    }
    EXPECT_FALSE(HiddenNames(dir_.root).empty()) << "a killed run cannot clean up";
    EXPECT_EQ(Run().exit_code, 0);
    ExpectComplete();
  }
}

// Held right after the first group's data file is in place: a signal then
// no longer ends the run, which compiles the second group and ends with 0.
TEST_F(StrcompEndings, ASignalAfterADataFileIsInPlaceIsHeld) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1}) {
    SCOPED_TRACE(strsignal(sig));
    StartedProgram p = Start({{platform::kTestStopVariable, platform::kStopReplaced}});
    ASSERT_TRUE(platform::testing::WaitForError(p, std::string("AMBREL_TEST_STOP ") + platform::kStopReplaced));
    kill(p.pid, sig);
    RunResult r = platform::testing::FinishProgram(p);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Completed."), std::string::npos) << r.out;
    ExpectComplete();
    for (const char* name : {"MSTRMSG.DAT", "MSTRCLR.DAT"}) dir_.Write(name, kPrevious);
  }
}

// A symbolic link to nothing at a data file's name (or the lock file's)
// would have the file made wherever it points: the run stops before any
// data file is written, exit 5, naming the link; the link and every
// previous data file stay.
TEST_F(StrcompEndings, ALinkToNothingAtAnOutputNameIsRefused) {
  struct Case {
    const char* link;
    const char* err;
  };
  const Case cases[] = {
      {"MSTRCLR.DAT",
       "Runtime error 5: cannot create MSTRCLR.DAT: it is a symbolic link to ../outside/victim, which does not "
       "exist\n"},
      {"MSTRMSG.DAT",
       "Runtime error 5: cannot create MSTRMSG.DAT: it is a symbolic link to ../outside/victim, which does not "
       "exist\n"},
      {".STRCOMP.LCK",
       "Runtime error 5: cannot lock .STRCOMP.LCK: it is a symbolic link (a lock file is never opened through "
       "one)\n"},
  };
  ScratchDir top;
  fs::create_directories(top / "outside");
  const fs::path board = top / "board";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::remove_all(board);
    fs::create_directories(board);
    for (const char* name : {"MSTRMSG.TXT", "MSTRDEF.TXT", "MSTRCLR.TXT"})
      platform::testing::WriteBytes(board / name, dir_.Read(name));
    for (const char* name : {"MSTRMSG.DAT", "MSTRCLR.DAT"})
      if (std::string(name) != c.link) platform::testing::WriteBytes(board / name, kPrevious);
    fs::create_symlink("../outside/victim", board / c.link);
    RunResult r = platform::testing::RunProgram({STRCOMP_BIN}, board);
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out.find("Creating"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(top / "outside")) << "a file was made where the link points";
    EXPECT_TRUE(fs::is_symlink(board / c.link));
    for (const char* name : {"MSTRMSG.DAT", "MSTRCLR.DAT"}) {
      if (std::string(name) != c.link) {
        EXPECT_EQ(platform::testing::ReadBytes(board / name), kPrevious);
      }
    }
    const std::vector<std::string> hidden = c.link[0] == '.' ? std::vector<std::string>{c.link}
                                                             : std::vector<std::string>{};
    EXPECT_EQ(HiddenNames(board), hidden);
  }
}

// A failed compile of the second group: the first group's new file is in
// place, the second group's previous file is left.
TEST_F(StrcompEndings, AFailedCompileLeavesThatGroupsPreviousFile) {
  const std::string first_group = Complete()[0];
  dir_.Write("MSTRCLR.TXT", DosLines({"*CHAT_BELL", "Colour"}));
  RunResult r = Run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dir_.Read("MSTRMSG.DAT"), first_group);
  EXPECT_EQ(dir_.Read("MSTRCLR.DAT"), kPrevious);
  EXPECT_EQ(HiddenNames(dir_.root), std::vector<std::string>{});
}

TEST_F(StrcompEndings, TwoRunsAtOnce) {
  StartedProgram first = Start({{platform::kTestStopVariable, "definitions"}});
  ASSERT_TRUE(platform::testing::WaitForError(first, "AMBREL_TEST_STOP definitions"));
  auto start = std::chrono::steady_clock::now();
  RunResult second = Run();
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(second.exit_code, 75);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, "STRCOMP: another STRCOMP run is working in this directory (.STRCOMP.LCK)\n");
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  // The second waits while the first goes on and ends.
  StartedProgram third = Start();
  usleep(300 * 1000);
  kill(first.pid, SIGCONT);
  EXPECT_EQ(platform::testing::FinishProgram(first).exit_code, 0);
  EXPECT_EQ(platform::testing::FinishProgram(third).exit_code, 0);
  ExpectComplete();
}

// Started with standard output closed: descriptor 1 is /dev/null while the
// data files are made (no file of the run takes it), and the data files
// hold no console text.
TEST_F(StrcompEndings, StandardOutputClosed) {
  StartedProgram p = Start({{platform::kTestStopVariable, "definitions"}}, /*close_stdout=*/true);
  ASSERT_TRUE(platform::testing::WaitForError(p, "AMBREL_TEST_STOP definitions"));
  std::error_code ec;
  fs::path out = fs::read_symlink("/proc/" + std::to_string(p.pid) + "/fd/1", ec);
  EXPECT_EQ(ec ? fs::path("/dev/null") : out, "/dev/null") << "descriptor 1 is a file of the run";
  kill(p.pid, SIGCONT);
  RunResult r = platform::testing::FinishProgram(p);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "AMBREL_TEST_STOP definitions\n");
  ExpectComplete();
}

// A definition file that is a FIFO (which would block an open) or a device
// (/dev/zero would read forever) is absent: the group is passed over, and a
// missing default-definition file is the Runtime error it always is.
TEST_F(StrcompEndings, FifosAndDevicesAreNoDefinitionFiles) {
  struct Case {
    const char* file;
    const char* device;  // linked to; none: a FIFO
    int exit_code;
  };
  const Case cases[] = {
      {"MSTRCLR.TXT", nullptr, 0},
      {"MSTRCLR.TXT", "/dev/zero", 0},
      {"MSTRDEF.TXT", nullptr, 2},
      {"MSTRDEF.TXT", "/dev/zero", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.device ? " linked to /dev/zero" : " a FIFO"));
    std::string kept = dir_.Read(c.file);
    fs::remove(dir_ / c.file);
    if (c.device)
      fs::create_symlink(c.device, dir_ / c.file);
    else
      ASSERT_EQ(mkfifo((dir_ / c.file).c_str(), 0600), 0);
    RunResult r = Run();
    EXPECT_FALSE(r.timed_out) << "the run hung";
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.exit_code == 2) {
      EXPECT_EQ(r.err, "Runtime error 2: cannot open MSTRDEF.TXT: No such file or directory\n");
      EXPECT_EQ(dir_.Read("MSTRMSG.DAT"), kPrevious);
    } else {
      EXPECT_EQ(r.out.find("MSTRCLR"), std::string::npos) << "the group was compiled";
      EXPECT_EQ(dir_.Read("MSTRCLR.DAT"), kPrevious);
    }
    EXPECT_EQ(HiddenNames(dir_.root), std::vector<std::string>{});
    fs::remove(dir_ / c.file);
    dir_.Write(c.file, kept);
    for (const char* name : {"MSTRMSG.DAT", "MSTRCLR.DAT"}) dir_.Write(name, kPrevious);
  }
}

// A data file name that is a link: to a regular file, that file is replaced
// and the link stays; to a device, it is written through (/dev/null takes
// the file, the device stays a device).
TEST_F(StrcompEndings, DataFilesBehindLinks) {
  dir_.Write("store/colours.dat", kPrevious);
  fs::remove(dir_ / "MSTRCLR.DAT");
  fs::create_symlink("store/colours.dat", dir_ / "MSTRCLR.DAT");
  fs::remove(dir_ / "MSTRMSG.DAT");
  fs::create_symlink("/dev/null", dir_ / "MSTRMSG.DAT");
  RunResult r = Run();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "MSTRCLR.DAT"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "MSTRMSG.DAT"));
  EXPECT_EQ(dir_.Read("store/colours.dat"), Complete()[1]);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(HiddenNames(dir_.root), std::vector<std::string>{});
  EXPECT_EQ(HiddenNames(dir_ / "store"), std::vector<std::string>{});
}

}  // namespace
}  // namespace strcomp
