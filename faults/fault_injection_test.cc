// Fault injection, end to end: a small KELMORN run, a small STRCOMP run and
// small nodeupdate runs, once to count their file operations in the scratch directory, then once
// for every one of them with that operation failing (fault_shim.cc, through
// LD_PRELOAD), with EIO and with ENOSPC. Each faulted run must end with its
// documented exit code and message (or succeed where the failure is one the
// program gets over), leave every output either as it was before the run or
// complete and new (new only where the run says it succeeded), and leave no
// file of its own behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "nodeupdate/test_lists.h"
#include "strcomp/datafile.h"
#include "platform/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::EnvChange;
using platform::testing::ReadBytes;
using platform::testing::RunOptions;
using platform::testing::RunProgram;
using platform::testing::RunResult;
using platform::testing::ScratchDir;

const fs::path kExamples = fs::path(AMBREL_SOURCE_DIR) / "examples";

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

// Every path under dir (relative, sorted): what a run must not add to.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

struct FaultedRun {
  RunResult result;
  std::string fault;  // "k op what" of the operation that failed, "" for none
};

// Runs argv in dir with the k-th file operation under dir failing with err
// (k 0: none); *count, when given, receives the number of operations.
FaultedRun RunWithFault(const std::vector<std::string>& argv, const fs::path& dir, long k, int err,
                        long* count = nullptr, const std::vector<EnvChange>& more_env = {}) {
  ScratchDir notes("ambrel_faults");
  RunOptions options;
  options.env = {{"LD_PRELOAD", std::string(FAULT_SHIM)},
                 {"FAULT_DIR", dir.string()},
                 {"FAULT_FAIL_AT", std::to_string(k)},
                 {"FAULT_ERRNO", std::to_string(err)},
                 {"FAULT_COUNT_FILE", (notes / "count").string()},
                 {"FAULT_LOG", (notes / "log").string()},
                 {"TERM", std::nullopt}};
  options.env.insert(options.env.end(), more_env.begin(), more_env.end());
  if (Sanitized()) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.env.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"});
  }
  FaultedRun run;
  run.result = RunProgram(argv, dir, options);
  run.fault = ReadBytes(notes / "log");
  if (!run.fault.empty() && run.fault.back() == '\n') run.fault.pop_back();
  if (count) *count = std::atol(ReadBytes(notes / "count").c_str());
  return run;
}

// The name of a file whose removal was the operation that failed: a file
// that then stays is no fault of the program's.
std::string UnremovableName(const std::string& fault) {
  const std::string unlink = " unlink ";
  std::size_t at = fault.find(unlink);
  return at == std::string::npos ? "" : fs::path(fault.substr(at + unlink.size())).filename().string();
}

// The tree after a run: the one before, with nothing added or taken away
// (but for a file whose removal failed).
void ExpectSameTree(const std::vector<std::string>& before, const fs::path& dir, const std::string& fault) {
  std::vector<std::string> after = Tree(dir);
  std::string left = UnremovableName(fault);
  after.erase(std::remove(after.begin(), after.end(), left), after.end());
  std::vector<std::string> expected = before;
  expected.erase(std::remove(expected.begin(), expected.end(), left), expected.end());
  EXPECT_EQ(after, expected);
  // The next run starts without it.
  if (!left.empty()) fs::remove(dir / left);
}

// A documented message of a failed run, and the exit codes it comes with.
struct Message {
  std::string text;
  std::set<int> codes;
};

// The DOS error numbers a failed operation may give: a disk read or write
// error for EIO (as the operation read or wrote), a write error for a full
// disk; never "file not found", "path not found" or "access denied", since
// every file of the run is there and may be used.
std::set<int> DiskErrorCodes(int err) {
  if (err == ENOSPC) return {101};
  return {100, 101};
}

// A failed run writes a documented message, with the reason of the
// failure; a "Runtime error N" line has the exit code N, the number of the
// failure.
void ExpectDocumentedEnd(const RunResult& r, int errno_given, const std::vector<Message>& messages) {
  const std::string& err = r.err;
  // Every file of the run is there: a failure is never told as a missing one.
  EXPECT_EQ(err.find("No such file"), std::string::npos) << err;
  EXPECT_EQ(err.find("file not found"), std::string::npos) << err;
  if (err.find("Runtime error ") != std::string::npos) {
    EXPECT_NE(err.find("Runtime error " + std::to_string(r.exit_code) + ": "), std::string::npos) << err;
    EXPECT_TRUE(DiskErrorCodes(errno_given).count(r.exit_code)) << "exit code " << r.exit_code << " with " << err;
    EXPECT_NE(err.find(std::strerror(errno_given)), std::string::npos) << err;
    return;
  }
  for (const Message& m : messages) {
    if (err.find(m.text) == std::string::npos) continue;
    EXPECT_TRUE(m.codes.count(r.exit_code)) << "exit code " << r.exit_code << " with " << err;
    return;
  }
  ADD_FAILURE() << "exit code " << r.exit_code << " without a documented message: " << err;
}

constexpr int kErrnos[] = {EIO, ENOSPC};

// The messages a KELMORN run whose file operation failed with err may end
// with, each box with the DOS error number of the failed operation: the
// nodelist, for one, is there, and its box tells the failure by its exit
// code (100 for a disk read error), never 2.
std::vector<Message> KelmornMessages(int err) {
  const std::set<int> disk = DiskErrorCodes(err);
  return {
      // The usage screen: a Status.Dat that cannot be read gives the
      // default nodelist directory, which holds none here.
      {"ERROR - ", {1}},
      {"Error reading cost file", disk},
      {"\" not found.", disk},
      {"Error opening file \"KELMORN.DAT\"", disk},
      {"Error sorting file", {90}},
  };
}

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(FAULT_SHIM)) GTEST_SKIP() << "no fault library";
    // Whether preloading works here at all (under the sanitizers it may not).
    ScratchDir probe;
    long count = -1;
    FaultedRun run = RunWithFault({STRCOMP_BIN, "--version"}, probe.root, 0, EIO, &count);
    if (run.result.exit_code != 0 || count != 0)
      GTEST_SKIP() << "the fault library cannot be preloaded into the programs here: " << run.result.err;
  }
};

TEST_F(FaultInjection, EveryFileOperationOfAKelmornRun) {
  ScratchDir scratch;
  const fs::path board = scratch.root;
  fs::copy(kExamples / "board" / "Status.Dat", board);
  fs::copy(kExamples / "board" / "PARSELST.CFG", board);
  fs::copy(kExamples / "board" / "nodelist", board / "nodelist", fs::copy_options::recursive);
  const std::vector<std::string> argv = {KELMORN_BIN, "PARSELST.CFG"};
  const fs::path index = board / "KELMORN.DAT";

  // The index of one net as the previous one, the whole list's as the new.
  ASSERT_EQ(RunProgram({KELMORN_BIN, "PARSELST.CFG", "/NET=120"}, board).exit_code, 0);
  const std::string previous = ReadBytes(index);
  ASSERT_EQ(RunProgram(argv, board).exit_code, 0);
  const std::string fresh = ReadBytes(index);
  ASSERT_NE(previous, fresh);

  platform::testing::WriteBytes(index, previous);
  long operations = 0;
  FaultedRun counted = RunWithFault(argv, board, 0, EIO, &operations);
  ASSERT_EQ(counted.result.exit_code, 0) << counted.result.err;
  ASSERT_EQ(ReadBytes(index), fresh);
  ASSERT_GT(operations, 20);
  std::cout << "KELMORN: " << operations << " file operations, each failed in turn\n";

  for (int err : kErrnos) {
    const std::vector<Message> messages = KelmornMessages(err);
    for (long k = 1; k <= operations; ++k) {
      platform::testing::WriteBytes(index, previous);
      const std::vector<std::string> before = Tree(board);
      FaultedRun run = RunWithFault(argv, board, k, err);
      SCOPED_TRACE("errno " + std::to_string(err) + ", operation " + run.fault + ": exit " +
                   std::to_string(run.result.exit_code) + ", " + run.result.err);
      ASSERT_FALSE(run.fault.empty());
      if (run.result.exit_code == 0) {
        EXPECT_EQ(ReadBytes(index), fresh);
      } else {
        EXPECT_EQ(ReadBytes(index), previous);
        ExpectDocumentedEnd(run.result, err, messages);
      }
      ExpectSameTree(before, board, run.fault);
    }
  }
}

// The "Runtime error" line of a run's standard error, or "".
std::string RuntimeErrorLine(const std::string& err) {
  std::size_t at = err.find("Runtime error ");
  return at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at);
}

// A nodelist of a few megabytes is scanned in chunks on several threads: a
// failure on any of them ends the run as the same failure does on one
// thread, by the same line and exit code, the previous index left whole and
// no temporary file left behind.
TEST_F(FaultInjection, ScanFailuresOnEveryThreadCount) {
  ScratchDir scratch;
  const fs::path board = scratch.root;
  fs::copy(kExamples / "board" / "Status.Dat", board);
  fs::copy(kExamples / "board" / "PARSELST.CFG", board);
  fs::create_directory(board / "nodelist");
  std::string body = ReadBytes(kExamples / "board" / "nodelist" / "NODELIST.045");
  if (!body.empty() && body.back() == '\x1a') body.pop_back();
  std::string nodelist;
  while (nodelist.size() < (std::size_t{5} << 19)) nodelist += body;  // two chunks and a half
  platform::testing::WriteBytes(board / "nodelist" / "NODELIST.045", nodelist);
  const std::vector<std::string> argv = {KELMORN_BIN, "PARSELST.CFG"};
  const fs::path index = board / "KELMORN.DAT";
  const std::string previous = "the index of an earlier run";

  // The threads make their operations in any order, so each kind of
  // operation is failed in turn on its own: the k-th lseek is an lseek in
  // every run, whichever thread makes it.
  const char* const kinds[] = {"open", "openat", "creat", "mkostemp", "read", "pread", "write", "writev", "pwrite",
                               "lseek", "close", "fstat", "fstatat", "stat", "lstat", "opendir",
                               "flock", "ftruncate", "fchmod", "fchown", "fsync", "statvfs", "readlink",
                               "rename", "renameat", "renameat2", "link", "unlink", "unlinkat"};
  std::map<std::string, std::set<std::string>> lines;  // by threads: the Runtime error lines seen
  for (const std::string threads : {"1", "4"}) {
    long all = 0, by_kind = 0;  // the operations of a run, and of each kind summed up
    platform::testing::WriteBytes(index, previous);
    ASSERT_EQ(RunWithFault(argv, board, 0, EIO, &all, {{"KELMORN_THREADS", threads}}).result.exit_code, 0);
    for (const char* kind : kinds) {
      const std::vector<EnvChange> env = {{"KELMORN_THREADS", threads}, {"FAULT_OP", kind}};
      platform::testing::WriteBytes(index, previous);
      long operations = 0;
      FaultedRun counted = RunWithFault(argv, board, 0, EIO, &operations, env);
      ASSERT_EQ(counted.result.exit_code, 0) << counted.result.err;
      by_kind += operations;
      const std::string fresh = ReadBytes(index);
      for (long k = 1; k <= operations; ++k) {
        platform::testing::WriteBytes(index, previous);
        const std::vector<std::string> before = Tree(board);
        FaultedRun run = RunWithFault(argv, board, k, EIO, nullptr, env);
        SCOPED_TRACE("threads " + threads + ", operation " + run.fault + ": exit " +
                     std::to_string(run.result.exit_code) + ", " + run.result.err);
        if (run.result.exit_code == 0) {
          EXPECT_EQ(ReadBytes(index), fresh);
        } else {
          EXPECT_EQ(ReadBytes(index), previous);
          ExpectDocumentedEnd(run.result, EIO, KelmornMessages(EIO));
          // Those naming a temporary file differ by its name.
          const std::string line = RuntimeErrorLine(run.result.err);
          if (line.find(".KELMORN-") == std::string::npos) lines[threads].insert(line);
        }
        ExpectSameTree(before, board, run.fault);
      }
    }
    EXPECT_EQ(by_kind, all) << "an operation of a kind not in the list";
  }
  EXPECT_TRUE(lines["1"].count("Runtime error 100: cannot read nodelist/NODELIST.045: Input/output error"));
  EXPECT_EQ(lines["1"], lines["4"]);
}

// A data file large enough to be written on a thread of its own: a write
// that fails there ends the run as a write at once would have, with the
// console lines up to the hand-over of the buffer that failed and none of
// those that came while it was being written. Each definition of CHAT_BELL
// gives 1 KiB, and the unknown name after it a Skipped line.
TEST_F(FaultInjection, AFailedWriteOnTheDataFilesThreadStopsTheLinesWhereItWasGiven) {
  ScratchDir scratch;
  const fs::path dir = scratch.root;
  constexpr int kUnits = 5000;
  constexpr std::size_t kUnit = 1024;
  static_assert(strcomp::kPendingLimit % kUnit == 0);
  constexpr int kUnitsABuffer = static_cast<int>(strcomp::kPendingLimit / kUnit);
  std::string text;
  for (int i = 1; i <= kUnits; ++i) {
    text += "*CHAT_BELL\r\n";
    for (int line = 0; line < 16; ++line) text += std::string(62, static_cast<char>('a' + line)) + "\r\n";
    text += "*\r\n*UNKNOWN_" + std::to_string(i) + "\r\n";
  }
  platform::testing::WriteBytes(dir / "MSTRMSG.TXT", text);
  platform::testing::WriteBytes(dir / "MSTRDEF.TXT", "");
  const std::vector<std::string> argv = {STRCOMP_BIN};
  auto skipped = [](const std::string& out) {
    int n = 0;
    for (std::size_t at = 0; (at = out.find("  Skipped unknown string definition: \"UNKNOWN_", at)) != std::string::npos;
         ++at, ++n) {
      EXPECT_EQ(out.compare(at + 46, std::to_string(n + 1).size() + 1, std::to_string(n + 1) + "\""), 0) << out.substr(at, 60);
    }
    return n;
  };
  FaultedRun whole = RunWithFault(argv, dir, 0, EIO, nullptr, {{"FAULT_OP", "write"}});
  ASSERT_EQ(whole.result.exit_code, 0) << whole.result.err;
  ASSERT_EQ(skipped(whole.result.out), kUnits);
  // Write 1 is the empty directory; write k (2, 3, ...) the buffer given over
  // when the (k - 1)th was full.
  for (long k = 2; k <= 4; ++k) {
    fs::remove(dir / "MSTRMSG.DAT");
    FaultedRun run = RunWithFault(argv, dir, k, ENOSPC, nullptr, {{"FAULT_OP", "write"}});
    SCOPED_TRACE("write " + std::to_string(k) + ": " + run.fault + ", " + run.result.err);
    EXPECT_EQ(run.result.exit_code, 101);
    EXPECT_NE(run.result.err.find("Runtime error 101: cannot write"), std::string::npos);
    EXPECT_EQ(skipped(run.result.out), (k - 1) * kUnitsABuffer);
    EXPECT_EQ(run.result.out.find("Undefined strings"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "MSTRMSG.DAT"));
  }
}

TEST_F(FaultInjection, EveryFileOperationOfAStrcompRun) {
  ScratchDir scratch;
  const fs::path dir = scratch.root;
  for (const auto& e : fs::directory_iterator(kExamples / "strcomp")) fs::copy(e.path(), dir);
  const std::vector<std::string> argv = {STRCOMP_BIN};

  ASSERT_EQ(RunProgram(argv, dir).exit_code, 0);
  std::vector<fs::path> outputs;
  std::vector<std::string> fresh, previous;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".DAT") outputs.push_back(e.path());
  std::sort(outputs.begin(), outputs.end());
  ASSERT_EQ(outputs.size(), 4u);
  for (const fs::path& p : outputs) {
    fresh.push_back(ReadBytes(p));
    previous.push_back("the data file of an earlier compile: " + p.filename().string());
  }
  auto put_previous = [&] {
    for (std::size_t i = 0; i < outputs.size(); ++i) platform::testing::WriteBytes(outputs[i], previous[i]);
  };

  put_previous();
  long operations = 0;
  FaultedRun counted = RunWithFault(argv, dir, 0, EIO, &operations);
  ASSERT_EQ(counted.result.exit_code, 0) << counted.result.err;
  for (std::size_t i = 0; i < outputs.size(); ++i) ASSERT_EQ(ReadBytes(outputs[i]), fresh[i]);
  ASSERT_GT(operations, 20);
  std::cout << "STRCOMP: " << operations << " file operations, each failed in turn\n";

  const std::vector<Message> messages = {};
  for (int err : kErrnos) {
    for (long k = 1; k <= operations; ++k) {
      put_previous();
      const std::vector<std::string> before = Tree(dir);
      FaultedRun run = RunWithFault(argv, dir, k, err);
      SCOPED_TRACE("errno " + std::to_string(err) + ", operation " + run.fault + ": exit " +
                   std::to_string(run.result.exit_code) + ", " + run.result.err);
      ASSERT_FALSE(run.fault.empty());
      // Groups are compiled in turn: those done before the failure are new,
      // the one it stopped and those after are as they were.
      for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string now = ReadBytes(outputs[i]);
        if (run.result.exit_code == 0) {
          EXPECT_EQ(now, fresh[i]) << outputs[i];
        } else {
          EXPECT_TRUE(now == previous[i] || now == fresh[i]) << outputs[i];
        }
      }
      if (run.result.exit_code != 0) ExpectDocumentedEnd(run.result, err, messages);
      ExpectSameTree(before, dir, run.fault);
    }
  }
}

// The files of a nodelist directory by name, "absent" ones left out.
using Files = std::map<std::string, std::string>;

Files ReadFiles(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = ReadBytes(e.path());
  return files;
}

// A file's bytes, or nothing when it is absent.
std::optional<std::string> FileState(const Files& files, const std::string& name) {
  auto at = files.find(name);
  if (at == files.end()) return std::nullopt;
  return at->second;
}

void PutFiles(const fs::path& dir, const Files& files) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  for (const auto& [name, bytes] : files) platform::testing::WriteBytes(dir / name, bytes);
}

// A nodeupdate run of the table: the nodelist directory before it, and the
// options.
struct NodeupdateRun {
  std::string what;
  Files files;
  std::vector<std::string> options;
};

// Two weeks of a small list: day 1 and day 8, one node changed between.
std::string SmallList(int day) {
  return nodeupdate::testing::MakeList(
      day, {"Zone,1,Test_Zone,Ann_Arbor_MI,Zone_Coordinator,1-313-555-0100,9600,CM",
            "Host,120,Test_Net,Detroit_MI,Host_Person,1-313-555-0120,9600,CM",
            ",5,Node_Of_Day_" + std::to_string(day) + ",Detroit_MI,Sam,1-313-555-0125,9600",
            ",7,Steady_Node,Detroit_MI,Pat,1-313-555-0127,9600"});
}

std::vector<NodeupdateRun> NodeupdateRuns() {
  const std::string old_list = SmallList(1), diff = nodeupdate::testing::MakeDiff(old_list, SmallList(8));
  const std::string zip = nodeupdate::testing::MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODEDIFF.008", diff}});
  return {
      {"a difference file", {{"NODELIST.001", old_list}, {"NODEDIFF.008", diff}}, {}},
      {"an archived difference file", {{"NODELIST.001", old_list}, {"NODEDIFF.Z08", zip}}, {}},
      // The newest list is read and checked although there is nothing to apply.
      {"nothing to apply", {{"NODELIST.001", old_list}, {"NODELIST.008", SmallList(8)}}, {}},
      // The old list and the old week's difference file go.
      {"--keep 1",
       {{"NODELIST.001", old_list}, {"NODEDIFF.001", "of the week before"}, {"NODEDIFF.008", diff}},
       {"--keep", "1"}},
  };
}

// The ends a nodeupdate run whose file operation failed may have besides a
// "Runtime error" line: none. Every file of the run is there and may be
// used, so a failure is never told as a list that does not fit, a gap, a
// damaged archive or no nodelist.
const std::vector<Message> kNodeupdateMessages = {};

TEST_F(FaultInjection, EveryFileOperationOfNodeupdateRuns) {
  for (const NodeupdateRun& case_ : NodeupdateRuns()) {
    SCOPED_TRACE(case_.what);
    ScratchDir scratch;
    const fs::path dir = scratch.root;
    std::vector<std::string> argv = {NODEUPDATE_BIN, "--dir", "."};
    argv.insert(argv.end(), case_.options.begin(), case_.options.end());

    PutFiles(dir, case_.files);
    long operations = 0;
    FaultedRun counted = RunWithFault(argv, dir, 0, EIO, &operations);
    ASSERT_EQ(counted.result.exit_code, 0) << counted.result.err;
    const Files fresh = ReadFiles(dir);
    ASSERT_EQ(fresh.at("NODELIST.008"), SmallList(8));
    ASSERT_GT(operations, 10);
    std::cout << "nodeupdate, " << case_.what << ": " << operations << " file operations, each failed in turn\n";
    std::set<std::string> names;  // of the files before and after the run
    for (const Files* files : {&case_.files, &fresh})
      for (const auto& [name, bytes] : *files) names.insert(name);

    for (int err : kErrnos) {
      for (long k = 1; k <= operations; ++k) {
        PutFiles(dir, case_.files);
        FaultedRun run = RunWithFault(argv, dir, k, err);
        SCOPED_TRACE("errno " + std::to_string(err) + ", operation " + run.fault + ": exit " +
                     std::to_string(run.result.exit_code) + ", " + run.result.err);
        ASSERT_FALSE(run.fault.empty());
        Files now = ReadFiles(dir);
        now.erase(UnremovableName(run.fault));
        if (run.result.exit_code == 0) {
          EXPECT_EQ(now, fresh);
          continue;
        }
        ExpectDocumentedEnd(run.result, err, kNodeupdateMessages);
        // Each file as it was or as the whole run leaves it; nothing else
        // (no temporary, no lock file). A file goes only once the new list
        // is there.
        bool any_gone = false;
        for (const std::string& name : names) {
          const std::optional<std::string> state = FileState(now, name), was = FileState(case_.files, name);
          EXPECT_TRUE(state == was || state == FileState(fresh, name)) << name;
          any_gone = any_gone || (was && !state);
        }
        if (any_gone) {
          EXPECT_EQ(now.count("NODELIST.008"), 1u);
        }
        for (const auto& [name, bytes] : now) EXPECT_TRUE(names.count(name)) << "left behind: " << name;
      }
    }
  }
}

}  // namespace
