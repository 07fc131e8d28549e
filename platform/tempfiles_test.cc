/*
 * Checks the temporary file registry against real files in a scratch directory, forking children
 * where the end of a process is what matters. The registry is one table for the whole process, so
 * the fixture empties it after each test and the exact counts can start from none. Stale files are
 * written by hand, because their names must carry the numbers of chosen processes.
 */
#include "platform/tempfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fatal.h"
#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class TempFilesTest : public ::testing::Test {
 protected:
  // Runs before scratch_ is destroyed, and also when a failed ASSERT has left a test early with
  // files still registered.
  void TearDown() override { RemoveAllTempFiles(); }
  testing::ScratchDir scratch_{"tempfiles_test"};
  fs::path dir_ = scratch_.root;
};

TEST_F(TempFilesTest, NamesAreTheProgramsOwnAndMadeExclusively) {
  std::string a, b;
  int fa = CreateTempFile(dir_.string(), "STEMP1-", &a);
  int fb = CreateTempFile(dir_.string(), "STEMP1-", &b);
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  EXPECT_NE(a, b);
  std::string name = fs::path(a).filename().string();
  std::string start = TempPrefix() + std::to_string(getpid()) + "-STEMP1-";
  EXPECT_EQ(name.rfind(start, 0), 0u) << name;
  // mkostemp replaces the six X's with six characters, so the length is fixed.
  EXPECT_EQ(name.size(), start.size() + 6);
  struct stat st;
  ASSERT_EQ(fstat(fa, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(RegisteredTempFiles(), 2u);
  close(fa);
  close(fb);
  RemoveTempFile(a);
  EXPECT_FALSE(fs::exists(a));
  ForgetTempFile(b);
  RemoveAllTempFiles();
  EXPECT_TRUE(fs::exists(b)) << "a forgotten file is not the registry's any more";
  EXPECT_EQ(RegisteredTempFiles(), 0u);
}

TEST_F(TempFilesTest, TheRegistryHasRoomForAFixedNumber) {
  // From an empty registry this puts fillers in 1023 of the 1024 slots; they are forgotten when
  // slots goes out of scope.
  testing::TempSlotsLeft slots(1);
  std::string a, b;
  int fd = CreateTempFile(dir_.string(), "", &a);
  EXPECT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(CreateTempFile(dir_.string(), "", &b), -1);
  EXPECT_EQ(testing::TempFilesIn(dir_).size(), 1u) << "a file that cannot be registered is not made";
}

// However the run ends, what is registered goes.
TEST_F(TempFilesTest, RemovedAtExitAndOnARuntimeError) {
  for (bool runtime_error : {false, true}) {
    SCOPED_TRACE(runtime_error ? "Runtime error" : "exit");
    pid_t pid = fork();
    if (pid == 0) {
      std::string path;
      // _exit skips the removal at exit, and 99 matches neither expected code.
      if (CreateTempFile(dir_.string(), "X-", &path) < 0) _exit(99);
      if (runtime_error) std::exit(FinishRun(Failure{kDiskWriteError, "cannot write", "", ""}));
      std::exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), runtime_error ? 101 : 3);
    EXPECT_TRUE(testing::TempFilesIn(dir_).empty());
  }
}

// A run killed outright leaves its files; the next run removes those whose
// process has ended, and nothing else.
TEST_F(TempFilesTest, StaleFilesOfEndedRunsGo) {
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  // Until it is reaped, an ended child still answers kill(pid, 0), and its file would count as
  // live.
  waitpid(dead, nullptr, 0);
  const std::string prefix = TempPrefix();
  const std::string stale = prefix + std::to_string(dead) + "-STEMP1-abcdef";
  const std::string live = prefix + std::to_string(getppid()) + "-STEMP1-abcdef";
  const std::string own = prefix + std::to_string(getpid()) + "-STEMP1-abcdef";
  for (const std::string& name : {stale, live, own, prefix + "x-1", prefix + "-1", std::string("STEMP1"),
                                  std::string("user.tmp")})
    testing::WriteBytes(dir_ / name, "x");
  // This name carries the ended process's number too, but only regular files are listed.
  fs::create_directory(dir_ / (prefix + std::to_string(dead) + "-dir"));
  EXPECT_EQ(StaleTempFiles(dir_.string()), std::vector<std::string>{stale});
  // Seven files and the directory: listing alone removes nothing.
  EXPECT_EQ(scratch_.Names().size(), 8u);
  EXPECT_EQ(RemoveStaleTempFiles(dir_.string()), 1);
  EXPECT_FALSE(fs::exists(dir_ / stale));
  EXPECT_EQ(scratch_.Names().size(), 7u);
}

}  // namespace
}  // namespace platform
