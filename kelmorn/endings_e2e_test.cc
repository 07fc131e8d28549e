// Runs of the built kelmorn program that end early, overlap or meet odd
// inputs: a signal while the scan or the sort runs (held at a named point
// through the test stop hook), a full disk, two runs at once, FIFOs and
// devices as inputs, a Status.Dat directory holding a NUL and a current
// directory deeper than PATH_MAX. After each, the previous KELMORN.DAT is
// there byte for byte (or the complete new one after success), no temporary
// file is left, and the exit code is the documented one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/kelmorn_dat.h"
#include "kelmorn/driver.h"
#include "platform/replace.h"
#include "platform/test_support.h"
#include "platform/testhook.h"

namespace kelmorn {
namespace {

namespace fs = std::filesystem;

using platform::testing::HiddenNames;
using platform::testing::ReadBytes;
using platform::testing::RunOptions;
using platform::testing::RunResult;
using platform::testing::StartedProgram;
using platform::testing::WriteBytes;

const char kCosts[] = "COST 50 300\r\nEND\r\n";
// More records than the sort writes back in one block, so that a run held
// after the first block has written part of the new index.
constexpr int kNodes = 40000;
// A sort budget that sends these records through run files.
const std::string kRunFileBudget = std::to_string(5000 * 24);

std::string BigNodelist() {
  std::string text = "Zone,1,Zone_Coordinator,Some_City,Sysop,1-800-555-0100,9600,CM\r\n";
  for (int net = 1; net <= kNodes / 500; ++net) {
    text += "Host," + std::to_string(1000 - net) + ",Host,City,Sysop,1-212-555-0120,9600,XA\r\n";
    for (int node = 500; node >= 1; --node)
      text += "," + std::to_string(node) + ",Node,City,Sysop,1-212-555-" + std::to_string(node) + ",2400,\r\n";
  }
  return text;
}

// Bytes that no run writes: the index of an earlier day.
std::string PreviousIndex() {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b") + char(i);
  return bytes;
}

class KelmornEndings : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_);
    WriteBytes(work_ / "NODELIST.100", nodelist_);
    WriteBytes(work_ / "COST.CFG", kCosts);
    WriteBytes(work_ / "KELMORN.DAT", previous_);
  }

  RunOptions Options(const std::vector<platform::testing::EnvChange>& env = {}) const {
    RunOptions o;
    o.env = {{"PATH", "/usr/bin:/bin"}};
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.timeout_ms = 30000;
    return o;
  }
  StartedProgram Start(const RunOptions& o, const fs::path& dir) const {
    return platform::testing::StartProgram({KELMORN_BIN, "COST.CFG"}, dir, o);
  }
  RunResult Run(const RunOptions& o) const { return Run(o, work_); }
  RunResult Run(const RunOptions& o, const fs::path& dir) const {
    StartedProgram p = Start(o, dir);
    return platform::testing::FinishProgram(p);
  }

  // The index a complete run makes of the nodelist.
  const std::string& Complete() {
    if (complete_.empty()) {
      fs::path clean = scratch_ / "clean";
      fs::create_directories(clean);
      WriteBytes(clean / "NODELIST.100", nodelist_);
      WriteBytes(clean / "COST.CFG", kCosts);
      RunResult r = Run(Options(), clean);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      complete_ = ReadBytes(clean / "KELMORN.DAT");
      EXPECT_EQ(complete_.size(), formats::kIndexRecordSize * (kNodes + kNodes / 500 + 2));
    }
    return complete_;
  }

  void ExpectUntouched(const fs::path& dir) {
    EXPECT_TRUE(ReadBytes(dir / "KELMORN.DAT") == previous_) << "the previous index changed";
    EXPECT_EQ(HiddenNames(dir), std::vector<std::string>{}) << "temporary files left";
  }

  const std::string nodelist_ = BigNodelist();
  const std::string previous_ = PreviousIndex();
  std::string complete_;
  platform::testing::ScratchDir scratch_{"kelmorn_endings"};
  fs::path work_ = scratch_.root / "work";
};

// A signal while the nodelist is scanned, or while the sorted records are
// written back (from memory or from run files): the previous index stays
// whole; a run killed outright leaves its temporaries, which the next run
// removes as it builds the complete index.
TEST_F(KelmornEndings, ASignalAnywhereLeavesThePreviousIndex) {
  struct Case {
    const char* point;
    bool run_files;
    int sig;
  };
  const Case cases[] = {
      {"scan", false, SIGINT},     {"scan", false, SIGTERM},    {"collect", false, SIGTERM},
      {"collect", false, SIGINT},  {"collect", false, SIGHUP},  {"collect", true, SIGTERM},
      {"collect", true, SIGINT},   {"collect", true, SIGHUP},   {"collect", false, SIGXFSZ},
      {"collect", true, SIGPIPE},  {"collect", false, SIGKILL}, {"collect", true, SIGKILL},
      {"scan", false, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.point) + (c.run_files ? ", run files, " : ", in memory, ") + strsignal(c.sig));
    std::vector<platform::testing::EnvChange> env = {{platform::kTestStopVariable, c.point}};
    if (c.run_files) env.push_back({kTestSortMemoryVariable, kRunFileBudget});
    StartedProgram p = Start(Options(env), work_);
    ASSERT_TRUE(platform::testing::WaitForError(p, std::string("AMBREL_TEST_STOP ") + c.point));
    if (c.run_files && std::string(c.point) == "collect") {
      bool runs = false;
      for (const std::string& name : HiddenNames(work_)) runs = runs || name.find("-STEMP") != std::string::npos;
      EXPECT_TRUE(runs) << "the sort went through no run files";
    }
    kill(p.pid, c.sig);
    RunResult r = platform::testing::FinishProgram(p);
    EXPECT_EQ(r.exit_code, 128 + c.sig) << r.err;
    EXPECT_TRUE(ReadBytes(work_ / "KELMORN.DAT") == previous_) << "the previous index changed";
    if (c.sig != SIGKILL) {
      EXPECT_EQ(HiddenNames(work_), std::vector<std::string>{}) << "temporary files left";
      continue;
    }
    EXPECT_FALSE(HiddenNames(work_).empty()) << "a killed run cannot clean up";
    RunResult next = Run(Options());
    EXPECT_EQ(next.exit_code, 0) << next.err;
    EXPECT_TRUE(ReadBytes(work_ / "KELMORN.DAT") == Complete());
    EXPECT_EQ(HiddenNames(work_), std::vector<std::string>{}) << "the killed run's temporaries stayed";
    WriteBytes(work_ / "KELMORN.DAT", previous_);
  }
}

// Held right after the new index is in place (from memory or through run
// files): a signal then no longer ends the run, which ends with 0, the new
// index in place.
TEST_F(KelmornEndings, ASignalAfterTheIndexIsInPlaceIsHeld) {
  for (bool run_files : {false, true}) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1}) {
      SCOPED_TRACE(std::string(run_files ? "run files, " : "in memory, ") + strsignal(sig));
      std::vector<platform::testing::EnvChange> env = {{platform::kTestStopVariable, platform::kStopReplaced}};
      if (run_files) env.push_back({kTestSortMemoryVariable, kRunFileBudget});
      StartedProgram p = Start(Options(env), work_);
      ASSERT_TRUE(platform::testing::WaitForError(p, std::string("AMBREL_TEST_STOP ") + platform::kStopReplaced));
      kill(p.pid, sig);
      RunResult r = platform::testing::FinishProgram(p);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(ReadBytes(work_ / "KELMORN.DAT") == Complete()) << "not the new index";
      EXPECT_EQ(HiddenNames(work_), std::vector<std::string>{}) << "temporary files left";
      WriteBytes(work_ / "KELMORN.DAT", previous_);
    }
  }
}

// A symbolic link to nothing at the index's name (or the lock file's) would
// have the index made wherever it points: the run stops before writing,
// exit 5, naming the link; the link and the previous index stay.
TEST_F(KelmornEndings, ALinkToNothingAtAnOutputNameIsRefused) {
  struct Case {
    const char* link;
    const char* err;
  };
  const Case cases[] = {
      {"KELMORN.DAT",
       "Error opening file \"KELMORN.DAT\"\n"
       "KELMORN.DAT: it is a symbolic link to ../outside/victim, which does not exist\n"},
      {".KELMORN.LCK",
       "Runtime error 5: cannot lock .KELMORN.LCK: it is a symbolic link (a lock file is never opened through "
       "one)\n"},
  };
  fs::create_directories(scratch_ / "outside");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    if (std::string(c.link) == "KELMORN.DAT") fs::remove(work_ / "KELMORN.DAT");
    fs::create_symlink("../outside/victim", work_ / c.link);
    RunResult r = Run(Options());
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(fs::is_empty(scratch_ / "outside")) << "a file was made where the link points";
    EXPECT_TRUE(fs::is_symlink(work_ / c.link));
    EXPECT_EQ(ReadBytes(work_ / "NODELIST.100"), nodelist_);
    fs::remove(work_ / c.link);
    if (std::string(c.link) == "KELMORN.DAT") WriteBytes(work_ / "KELMORN.DAT", previous_);
    ExpectUntouched(work_);
  }
}

// Files of the user's own that look like the sort's old names are neither
// used nor removed, and the new index replaces the old one's permissions too.
TEST_F(KelmornEndings, RunFilesAreTheProgramsOwn) {
  const std::vector<std::string> mine = {"STEMP1", "stemp2", "Kelmorn.Tmp", "KELMORN.TMP"};
  for (const std::string& name : mine) WriteBytes(work_ / name, "the user's " + name);
  fs::permissions(work_ / "KELMORN.DAT", fs::perms(0640));
  RunResult r = Run(Options({{kTestSortMemoryVariable, kRunFileBudget}}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ReadBytes(work_ / "KELMORN.DAT") == Complete());
  EXPECT_EQ(fs::status(work_ / "KELMORN.DAT").permissions(), fs::perms(0640));
  for (const std::string& name : mine) EXPECT_EQ(ReadBytes(work_ / name), "the user's " + name);
  EXPECT_EQ(HiddenNames(work_), std::vector<std::string>{});
}

// Two runs in one directory: the second waits for the first; when the first
// ends in time both succeed and the index is the complete one; when it does
// not, the second gives up with its own exit code, changing nothing.
TEST_F(KelmornEndings, TwoRunsAtOnce) {
  for (bool run_files : {false, true}) {
    SCOPED_TRACE(run_files ? "run files" : "in memory");
    std::vector<platform::testing::EnvChange> env;
    if (run_files) env.push_back({kTestSortMemoryVariable, kRunFileBudget});
    StartedProgram second;
    {
      std::vector<platform::testing::EnvChange> held = env;
      held.push_back({platform::kTestStopVariable, "collect"});
      StartedProgram first = Start(Options(held), work_);
      ASSERT_TRUE(platform::testing::WaitForError(first, "AMBREL_TEST_STOP collect"));
      second = Start(Options(env), work_);
      usleep(300 * 1000);
      kill(first.pid, SIGCONT);  // goes on while the second waits
      RunResult r1 = platform::testing::FinishProgram(first);
      EXPECT_EQ(r1.exit_code, 0) << r1.err;
    }
    RunResult r2 = platform::testing::FinishProgram(second);
    EXPECT_EQ(r2.exit_code, 0) << r2.err;
    EXPECT_TRUE(ReadBytes(work_ / "KELMORN.DAT") == Complete());
    EXPECT_EQ(HiddenNames(work_), std::vector<std::string>{});
    WriteBytes(work_ / "KELMORN.DAT", previous_);
  }
  StartedProgram first = Start(Options({{platform::kTestStopVariable, "collect"}}), work_);
  ASSERT_TRUE(platform::testing::WaitForError(first, "AMBREL_TEST_STOP collect"));
  auto start = std::chrono::steady_clock::now();
  RunResult second = Run(Options());
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(second.exit_code, 75);
  EXPECT_EQ(second.err, "Another KELMORN run is working in this directory\n");
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  kill(first.pid, SIGTERM);
  RunResult r1 = platform::testing::FinishProgram(first);
  EXPECT_EQ(r1.exit_code, 128 + SIGTERM);
  ExpectUntouched(work_);
}

// A FIFO (which would block an open) or a device (/dev/zero would read
// forever) is no input: absent, and no run hangs.
TEST_F(KelmornEndings, FifosAndDevicesAreNoInputs) {
  struct Case {
    const char* name;
    const char* file;  // replaced by a FIFO, or linked to the device
    const char* device;
    int exit_code;
    const char* err;  // the start of standard error
  };
  const Case cases[] = {
      {"the nodelist a FIFO", "NODELIST.100", nullptr, 1, "ERROR - Unable to locate Raw Nodelist File!"},
      {"the nodelist /dev/zero", "NODELIST.100", "/dev/zero", 1, "ERROR - Unable to locate Raw Nodelist File!"},
      {"the cost file a FIFO", "COST.CFG", nullptr, 1, "ERROR - Unable to locate Cost File"},
      {"the cost file /dev/zero", "COST.CFG", "/dev/zero", 1, "ERROR - Unable to locate Cost File"},
      {"Status.Dat a FIFO", "Status.Dat", nullptr, 0, ""},
      {"Status.Dat /dev/zero", "Status.Dat", "/dev/zero", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path at = work_ / c.file;
    std::string kept = ReadBytes(at);
    fs::remove(at);
    if (c.device)
      fs::create_symlink(c.device, at);
    else
      ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
    RunResult r = Run(Options());
    EXPECT_FALSE(r.timed_out) << "the run hung";
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.exit_code == 0) {
      EXPECT_TRUE(ReadBytes(work_ / "KELMORN.DAT") == Complete());
      WriteBytes(work_ / "KELMORN.DAT", previous_);
    }
    ExpectUntouched(work_);
    fs::remove(at);
    if (!kept.empty()) WriteBytes(at, kept);
  }
  // A FIFO beside a real nodelist is passed over for it.
  ASSERT_EQ(mkfifo((work_ / "NODELIST.101").c_str(), 0600), 0);
  RunResult r = Run(Options());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ReadBytes(work_ / "KELMORN.DAT") == Complete());
}

// Status.Dat naming a directory whose text holds a NUL: that directory does
// not exist, and the current directory serves.
TEST_F(KelmornEndings, AStatusDatDirectoryHoldingANulIsNoDirectory) {
  fs::create_directories(scratch_ / "elsewhere");
  WriteBytes(scratch_ / "elsewhere" / "NODELIST.200", "Zone,7,z,a,b,1-1,\r\n");
  std::string dir = (scratch_ / "elsewhere").string();
  std::string with_nul = dir + std::string(1, '\0') + "/nothing";
  std::string status(6253, 'S');
  status[1025] = static_cast<char>(with_nul.size());
  status.replace(1026, with_nul.size(), with_nul);
  WriteBytes(work_ / "Status.Dat", status);
  RunResult r = Run(Options());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ReadBytes(work_ / "KELMORN.DAT") == Complete()) << "the nodelist was not the current directory's";
}

// A current directory deeper than PATH_MAX: the nodelist, the index and the
// temporaries are reached by relative names. (A shell makes and removes the
// directory: no absolute name reaches it.)
TEST_F(KelmornEndings, ACurrentDirectoryDeeperThanPathMax) {
  WriteBytes(scratch_ / "complete.dat", Complete());
  const std::string level(200, 'd');
  std::string script =
      "set -e; top=$(pwd); for i in $(seq 1 25); do mkdir " + level + "; cd -P " + level + "; done; "
      "[ $(pwd | wc -c) -gt 4096 ]; cp \"$top/work/NODELIST.100\" \"$top/work/COST.CFG\" "
      "\"$top/work/KELMORN.DAT\" .; set +e; \"$KELMORN\" COST.CFG 2>err.txt; echo \"exit $?\"; "
      "cat err.txt; cmp -s KELMORN.DAT \"$top/complete.dat\" && echo same; ls -A | grep '^\\.'; "
      "cd \"$top\" && rm -rf " + level;
  RunOptions o = Options({{"KELMORN", KELMORN_BIN}});
  RunResult r = platform::testing::RunProgram({"/bin/bash", "-c", script}, scratch_.root, o);
  EXPECT_EQ(r.out, "exit 0\nsame\n") << r.err;
}

// A full disk: while the scan writes the new index (a Runtime error), and
// with room for the new index but not for the sort's run files (the sort's
// own error box). Needs a small tmpfs, mounted as root.
class KelmornFullDisk : public KelmornEndings {
 protected:
  void SetUp() override {
    KelmornEndings::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "not root: no tmpfs can be mounted for the full-disk runs";
    disk_ = scratch_ / "disk";
    fs::create_directories(disk_);
  }
  void TearDown() override {
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
  }
  // Mounts a tmpfs with this many KiB in disk_ and puts the run's files on it.
  bool Mount(uint64_t kib) {
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
    std::string size = "size=" + std::to_string(kib) + "k";
    mounted_ = mount("tmpfs", disk_.c_str(), "tmpfs", 0, size.c_str()) == 0;
    if (!mounted_) return false;
    WriteBytes(disk_ / "NODELIST.100", nodelist_);
    WriteBytes(disk_ / "COST.CFG", kCosts);
    WriteBytes(disk_ / "KELMORN.DAT", previous_);
    return true;
  }
  static uint64_t KiB(uint64_t bytes) { return (bytes + 4095) / 4096 * 4; }
  fs::path disk_;
  bool mounted_ = false;
};

TEST_F(KelmornFullDisk, WhileTheScanWritesOrBeforeTheSortsRunFiles) {
  const uint64_t index = Complete().size();
  const uint64_t files = KiB(nodelist_.size()) + KiB(previous_.size()) + KiB(sizeof kCosts);
  struct Case {
    const char* name;
    uint64_t room;  // bytes free besides the files
    bool run_files;
    int exit_code;
    const char* err;
  };
  const Case cases[] = {
      {"no room for the new index", index / 2, false, 101, "Runtime error 101: cannot write "},
      {"room for the index, not for the run files", index * 3 / 2, true, 90,
       "Error sorting file \"KELMORN.DAT\": not enough disk space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!Mount(files + KiB(c.room))) GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    std::vector<platform::testing::EnvChange> env;
    if (c.run_files) env.push_back({kTestSortMemoryVariable, kRunFileBudget});
    RunResult r = Run(Options(env), disk_);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    ExpectUntouched(disk_);
  }
  // With room for both, the run-file sort succeeds.
  ASSERT_TRUE(Mount(files + KiB(index * 5 / 2)));
  RunResult r = Run(Options({{kTestSortMemoryVariable, kRunFileBudget}}), disk_);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ReadBytes(disk_ / "KELMORN.DAT") == Complete());
  EXPECT_EQ(HiddenNames(disk_), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelmorn
