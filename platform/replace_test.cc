#include "platform/replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/doserror.h"
#include "platform/tempfiles.h"
#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ReplaceTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveAllTempFiles(); }
  std::string P(const std::string& rel) { return (dir_ / rel).string(); }
  // Starts the output for name, writes text and commits it.
  void Replace(const std::string& name, const std::string& text) {
    ReplacingFile out;
    ASSERT_EQ(CreateReplacing(P(name), &out), 0);
    WriteOrDie(out.file, text.data(), text.size());
    CommitReplacingOrDie(out);
  }
  mode_t Mode(const std::string& rel) {
    struct stat st {};
    lstat(P(rel).c_str(), &st);
    return st.st_mode;
  }
  testing::ScratchDir scratch_{"replace_test"};
  fs::path dir_ = scratch_.root;
};

TEST_F(ReplaceTest, TheOldFileStaysWholeUntilTheNewOneIsComplete) {
  scratch_.Write("OUT.DAT", "old contents");
  ReplacingFile out;
  ASSERT_EQ(CreateReplacing(P("OUT.DAT"), &out), 0);
  EXPECT_FALSE(out.through);
  WriteOrDie(out.file, "new", 3);
  EXPECT_EQ(scratch_.Read("OUT.DAT"), "old contents");
  EXPECT_EQ(testing::TempFilesIn(dir_).size(), 1u) << "the new file waits under a name of its own beside it";
  CommitReplacingOrDie(out);
  EXPECT_EQ(scratch_.Read("OUT.DAT"), "new");
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"OUT.DAT"});
  EXPECT_EQ(RegisteredTempFiles(), 0u);
}

TEST_F(ReplaceTest, AnAbandonedOutputLeavesTheOldFileAndNothingElse) {
  for (bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "an old file" : "no old file");
    if (existed) scratch_.Write("OUT.DAT", "old contents");
    ReplacingFile out;
    ASSERT_EQ(CreateReplacing(P("OUT.DAT"), &out), 0);
    WriteOrDie(out.file, "new", 3);
    AbandonReplacing(out);
    EXPECT_EQ(scratch_.Names(), existed ? std::vector<std::string>{"OUT.DAT"} : std::vector<std::string>{});
    if (existed) {
      EXPECT_EQ(scratch_.Read("OUT.DAT"), "old contents");
    }
    fs::remove(dir_ / "OUT.DAT");
  }
}

TEST_F(ReplaceTest, TheNewFileTakesTheOldOnesPermissions) {
  scratch_.Write("OUT.DAT", "old");
  fs::permissions(dir_ / "OUT.DAT", fs::perms(0640));
  Replace("OUT.DAT", "new");
  EXPECT_EQ(Mode("OUT.DAT") & 07777, 0640u);
  // A file made new gets what a plain create gives.
  mode_t mask = umask(022);
  umask(mask);
  Replace("NEW.DAT", "new");
  EXPECT_EQ(Mode("NEW.DAT") & 07777, 0666u & ~mask);
}

TEST_F(ReplaceTest, AFileUnderAnotherCaseIsTheOneReplaced) {
  scratch_.Write("out.dat", "old");
  Replace("OUT.DAT", "new");
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"out.dat"});
  EXPECT_EQ(scratch_.Read("out.dat"), "new");
}

TEST_F(ReplaceTest, ALinkToARegularFileReplacesThatFileAndStays) {
  scratch_.Write("real/TARGET.DAT", "old");
  fs::create_symlink("real/TARGET.DAT", dir_ / "OUT.DAT");
  ReplacingFile out;
  ASSERT_EQ(CreateReplacing(P("OUT.DAT"), &out), 0);
  EXPECT_EQ(testing::TempFilesIn(dir_ / "real").size(), 1u) << "the new file is made in the target's directory";
  WriteOrDie(out.file, "new", 3);
  CommitReplacingOrDie(out);
  EXPECT_TRUE(fs::is_symlink(dir_ / "OUT.DAT"));
  EXPECT_EQ(scratch_.Read("real/TARGET.DAT"), "new");
  EXPECT_TRUE(testing::TempFilesIn(dir_ / "real").empty());
}

// Never a rename over a device: it would replace the machine's device.
TEST_F(ReplaceTest, ALinkToADeviceOrAFifoIsWrittenThrough) {
  ASSERT_EQ(mkfifo(P("pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir_ / "NULL.DAT");
  fs::create_symlink(dir_ / "pipe", dir_ / "PIPE.DAT");
  for (const char* name : {"NULL.DAT", "PIPE.DAT"}) {
    SCOPED_TRACE(name);
    ReplacingFile out;
    ASSERT_EQ(CreateReplacing(P(name), &out), 0);
    EXPECT_TRUE(out.through);
    EXPECT_TRUE(testing::TempFilesIn(dir_).empty());
    CommitReplacingOrDie(out);
    EXPECT_TRUE(fs::is_symlink(dir_ / name));
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(S_ISFIFO(Mode("pipe")));
}

TEST_F(ReplaceTest, AFullDeviceWrittenThroughIsADiskWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  fs::create_symlink("/dev/full", dir_ / "FULL.DAT");
  EXPECT_EXIT(
      {
        ReplacingFile out;
        if (CreateReplacing(P("FULL.DAT"), &out) != 0 || !out.through) std::exit(99);
        WriteOrDie(out.file, "x", 1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(101), "Runtime error 101");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(ReplaceTest, RefusedTargetsStayAsTheyAre) {
  scratch_.Write("RO.DAT", "read-only");
  fs::permissions(dir_ / "RO.DAT", fs::perms(0444));
  fs::create_directory(dir_ / "DIR.DAT");
  ReplacingFile out;
  EXPECT_EQ(CreateReplacing(P("RO.DAT"), &out), kAccessDenied);
  EXPECT_EQ(CreateReplacing(P("DIR.DAT"), &out), kAccessDenied);
  EXPECT_EQ(CreateReplacing(P("missing/OUT.DAT"), &out), kPathNotFound);
  EXPECT_EQ(scratch_.Read("RO.DAT"), "read-only");
  EXPECT_EQ(scratch_.Names(), (std::vector<std::string>{"DIR.DAT", "RO.DAT"}));
}

}  // namespace
}  // namespace platform
