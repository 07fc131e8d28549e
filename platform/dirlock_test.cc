/*
 * Runs the directory lock against real files in scratch directories, with forked children as the
 * second contender. A child hands its LockResult back as its exit code, so the parent compares
 * integers. The tests lean on scope: a DirLock leaving its block lets go of the lock, and the
 * directory listing afterwards shows whether the lock file went or stayed. Each lock is declared
 * after its ScratchDir and so is released before the directory object goes.
 */
#include "platform/dirlock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The result of LockDirectory in another process (a lock of this process's
// own would not stand in its way), as the exit code of that process.
int LockInChild(const fs::path& dir, int wait_ms) {
  // The child inherits the parent's descriptors, but a flock belongs to the open file they share:
  // the child's exit closes only its copies, and a lock the parent holds stays held.
  pid_t pid = fork();
  if (pid == 0) {
    DirLock lock;
    int result = static_cast<int>(LockDirectory(dir.string(), ".TEST.LCK", wait_ms, &lock));
    // _exit runs no destructors, so without this call a lock file the child took would stay behind
    // and the checks for an empty directory would fail.
    lock.Unlock();
    _exit(result);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // -1 equals no LockResult, so a child ended by a signal cannot pass for an answer.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DirLock, OneHolderAtATimeAndTheFileGoesWithTheLock) {
  testing::ScratchDir dir("dirlock_test");
  {
    DirLock lock;
    ASSERT_EQ(LockDirectory(dir.root.string(), ".TEST.LCK", 0, &lock), LockResult::kLocked);
    EXPECT_TRUE(fs::exists(dir / ".TEST.LCK"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LockInChild(dir.root, 300), static_cast<int>(LockResult::kBusy));
    auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound is exact: start is taken before the fork, and kBusy is returned only once
    // the child's own 300 ms deadline has passed. The upper one leaves slack for a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(300)) << "the second run did not wait";
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
  }
  EXPECT_FALSE(fs::exists(dir / ".TEST.LCK")) << "the lock file stayed";
  EXPECT_EQ(LockInChild(dir.root, 0), static_cast<int>(LockResult::kLocked));
  EXPECT_TRUE(dir.Names().empty());
}

TEST(DirLock, ALockFileLeftByAKilledRunIsSimplyLockedAgain) {
  testing::ScratchDir dir("dirlock_test");
  dir.Write(".TEST.LCK", "");
  // The exclusive open fails with EEXIST and the existing file is opened instead. A writing run
  // removes the file on release even though it did not make it.
  EXPECT_EQ(LockInChild(dir.root, 0), static_cast<int>(LockResult::kLocked));
  EXPECT_TRUE(dir.Names().empty());
}

// A run that only looks makes no lock file and leaves one it finds, but
// waits for a holder like any run.
TEST(DirLock, ALookOnlyLockMakesAndRemovesNothing) {
  testing::ScratchDir dir("dirlock_test");
  {
    DirLock lock;
    EXPECT_EQ(LockDirectory(dir.root.string(), ".TEST.LCK", 0, &lock, LockUse::kLookOnly), LockResult::kNoLockFile);
    EXPECT_EQ(lock.fd, -1);
  }
  EXPECT_TRUE(dir.Names().empty());
  dir.Write(".TEST.LCK", "");
  {
    DirLock lock;
    EXPECT_EQ(LockDirectory(dir.root.string(), ".TEST.LCK", 0, &lock, LockUse::kLookOnly), LockResult::kLocked);
    EXPECT_EQ(LockInChild(dir.root, 0), static_cast<int>(LockResult::kBusy));
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{".TEST.LCK"});
  DirLock held;
  ASSERT_EQ(LockDirectory(dir.root.string(), ".TEST.LCK", 0, &held), LockResult::kLocked);
  pid_t pid = fork();
  if (pid == 0) {
    DirLock lock;
    // Leaving by _exit also skips the child's copy of held, whose destructor would remove the lock
    // file the parent still relies on.
    _exit(static_cast<int>(LockDirectory(dir.root.string(), ".TEST.LCK", 0, &lock, LockUse::kLookOnly)));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(LockResult::kBusy));
}

TEST(DirLock, TheDirectoryIsFoundWithoutRegardToCase) {
  testing::ScratchDir dir("dirlock_test");
  fs::create_directory(dir / "nodelist");
  DirLock lock;
  ASSERT_EQ(LockDirectory((dir / "NODELIST").string(), ".TEST.LCK", 0, &lock), LockResult::kLocked);
  EXPECT_TRUE(fs::exists(dir / "nodelist" / ".TEST.LCK"));
  // A third spelling must meet the same lock, which shows that both resolve to one directory on
  // disk.
  EXPECT_EQ(LockInChild(dir / "NodeList", 0), static_cast<int>(LockResult::kBusy));
}

// A lock file name that is a symbolic link, to nothing or to a file, is
// never opened through it: the run is refused, and nothing appears where
// the link points.
TEST(DirLock, ALinkAtTheLockFileNameIsRefused) {
  testing::ScratchDir dir("dirlock_test");
  dir.Write("outside/file", "a file of the user's");
  for (const char* to : {"outside/victim", "outside/file"}) {
    SCOPED_TRACE(to);
    fs::create_symlink(to, dir / ".TEST.LCK");
    EXPECT_EQ(LockInChild(dir.root, 0), static_cast<int>(LockResult::kLink));
    {
      DirLock lock;
      // Starts as true so that the check below proves the call itself clears it.
      bool busy = true;
      const Failure f = TakeDirectoryLock(dir.root.string(), ".TEST.LCK", 0, &lock, LockUse::kWrite, &busy);
      EXPECT_FALSE(busy);
      EXPECT_EQ(f.code, kAccessDenied);
      EXPECT_EQ(RuntimeErrorLine(f), "Runtime error 5: cannot lock " + (dir.root / ".TEST.LCK").string() +
                                         ": it is a symbolic link (a lock file is never opened through one)");
    }
    EXPECT_TRUE(fs::is_symlink(dir / ".TEST.LCK"));
    // The link has to go before the next round, since create_symlink fails on a name that exists.
    fs::remove(dir / ".TEST.LCK");
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"outside"});
  EXPECT_FALSE(fs::exists(dir / "outside" / "victim"));
  EXPECT_EQ(dir.Read("outside/file"), "a file of the user's");
}

TEST(DirLock, NoLockWhereNoFileCanBeMade) {
  DirLock lock;
  EXPECT_EQ(LockDirectory("/nonexistent/dir", ".TEST.LCK", 0, &lock), LockResult::kNoLockFile);
  EXPECT_EQ(lock.fd, -1);
}

}  // namespace
}  // namespace platform
