/*
 * Runs the whole-file reader against real files in a scratch directory: full and empty files, the
 * size limit, refused opens and failures after the open. The first three tests go through
 * ReadWholeFile; the last two hand ReadOpenFile a DosFile directly, to control its position or to
 * make a chosen call fail. Open and read failures are checked down to their code and text.
 */
#include "platform/wholefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/doserror.h"
#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
 protected:
  std::string P(const std::string& rel) { return (dir_ / rel).string(); }
  // Declared before dir_, which is initialised from its root.
  testing::ScratchDir scratch_{"wholefile_test"};
  fs::path dir_ = scratch_.root;
};

TEST_F(WholeFileTest, ReadsTheFileWholeUnderAnyCase) {
  // The length is given because the text holds a 0 byte: 6 + 2 + 1 + 1 = 10.
  const std::string bytes("ZONE,2\r\n\0\x1a", 10);
  testing::WriteBytes(dir_ / "NodeList.123", bytes);
  WholeFile w;
  WholeFileResult r = ReadWholeFile(P("NODELIST.123"), kNoSizeLimit, &w);
  EXPECT_EQ(r.fault, WholeFileFault::kNone);
  EXPECT_EQ(w.bytes(), bytes);
  testing::WriteBytes(dir_ / "EMPTY", "");
  // w still holds the ten bytes read before, so a size of 0 shows that it was reset.
  EXPECT_EQ(ReadWholeFile(P("empty"), kNoSizeLimit, &w).fault, WholeFileFault::kNone);
  EXPECT_EQ(w.size, 0u);
}

TEST_F(WholeFileTest, LimitIsTheLargestSizeRead) {
  testing::WriteBytes(dir_ / "F", "12345");
  WholeFile w;
  EXPECT_EQ(ReadWholeFile(P("F"), 5, &w).fault, WholeFileFault::kNone);
  EXPECT_EQ(w.bytes(), "12345");
  EXPECT_EQ(ReadWholeFile(P("F"), 4, &w).fault, WholeFileFault::kTooLarge);
  EXPECT_EQ(w.size, 0u);
}

TEST_F(WholeFileTest, OpenFailuresCarryTheNumberAndReason) {
  fs::create_directory(dir_ / "DIR");
  // Nothing writes to this FIFO, so an open that waited for a writer would hang the test.
  ASSERT_EQ(mkfifo(P("FIFO").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int code;
    const char* reason;
  } cases[] = {
      {"ABSENT", kFileNotFound, "No such file or directory"},
      {"NODIR/F", kPathNotFound, "No such file or directory"},
      {"DIR", kFileNotFound, "not a regular file"},
      {"FIFO", kFileNotFound, "not a regular file"},  // never blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WholeFile w;
    WholeFileResult r = ReadWholeFile(P(c.name), kNoSizeLimit, &w);
    EXPECT_EQ(r.fault, WholeFileFault::kOpen);
    EXPECT_EQ(r.failure.code, c.code);
    EXPECT_EQ(r.failure.reason, c.reason);
  }
}

TEST_F(WholeFileTest, ReadsAnOpenFileFromItsStart) {
  testing::WriteBytes(dir_ / "F", "abcdef");
  DosFile f;
  ASSERT_EQ(OpenForRead(P("F"), &f).code, 0);
  char c;
  // Moves the position to 1; the whole read must still start at 0 and leave the position at 1.
  ASSERT_EQ(read(f.fd, &c, 1), 1);
  WholeFile w;
  EXPECT_EQ(ReadOpenFile(f, kNoSizeLimit, &w).fault, WholeFileFault::kNone);
  EXPECT_EQ(w.bytes(), "abcdef");
  EXPECT_EQ(lseek(f.fd, 0, SEEK_CUR), 1);
  CloseQuiet(f);
}

TEST_F(WholeFileTest, FailuresAfterTheOpenAreRuntimeErrorsToTell) {
  fs::create_directory(dir_ / "DIR");
  DosFile dir;
  // Opened directly, as OpenForRead refuses a directory. It can be measured, but reading it fails
  // with EISDIR; the default descriptor in closed fails earlier, at the measuring.
  dir.fd = open(P("DIR").c_str(), O_RDONLY | O_DIRECTORY);
  dir.path = P("DIR");
  ASSERT_GE(dir.fd, 0);
  DosFile closed;
  closed.path = P("GONE");
  struct Case {
    const DosFile& f;
    int err;
    int code;
    std::string what;
  } cases[] = {
      {dir, EISDIR, kAccessDenied, "cannot read " + P("DIR")},
      {closed, EBADF, kInvalidHandle, "cannot measure " + P("GONE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WholeFile w;
    WholeFileResult r = ReadOpenFile(c.f, kNoSizeLimit, &w);
    EXPECT_EQ(r.fault, WholeFileFault::kRead);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.failure.code, c.code);
    EXPECT_EQ(FailureWhat(r.failure), c.what);
    EXPECT_EQ(w.size, 0u);
  }
  CloseQuiet(dir);
}

}  // namespace
}  // namespace platform
