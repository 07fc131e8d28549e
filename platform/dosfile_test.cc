/*
 * Runs the DOS file calls against real files in a scratch directory, and against device files for
 * failures that an ordinary disk does not give. Most tests create an entry under one spelling and
 * ask for it under another, so a pass depends on the lookup that ignores case. A Failure converts
 * to true when the call failed, so EXPECT_FALSE around a call means success, while .code is
 * compared where the DOS number matters. The tests share no files: each fixture object builds its
 * own tree before its test body runs.
 */
#include "platform/dosfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/doserror.h"
#include "platform/failure.h"
#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class DosFileTest : public ::testing::Test {
 protected:
  // Mixed-case directory names, so that a path such as SUB/deeper can be found only by ignoring
  // case.
  void SetUp() override { fs::create_directories(dir_ / "Sub" / "Deeper"); }
  void Write(const fs::path& p, const std::string& s) { testing::WriteBytes(p, s); }
  std::string P(const std::string& rel) { return (dir_ / rel).string(); }
  // Must stay above dir_: members are initialized in declaration order, and dir_ copies
  // scratch_.root.
  testing::ScratchDir scratch_{"dosfile_test"};
  fs::path dir_ = scratch_.root;
};

// Pieces written as one: empty ones among them, more bytes than one write
// of a pipe takes; a full device fails as WriteFile does.
TEST_F(DosFileTest, GatheredPiecesAreWrittenInOrder) {
  std::string big(300000, 'b');
  std::string a = "first,", c = ",last";
  struct iovec pieces[] = {{a.data(), a.size()}, {nullptr, 0}, {big.data(), big.size()}, {c.data(), c.size()}};
  DosFile f;
  ASSERT_EQ(CreateFile(P("OUT.DAT"), &f).code, 0);
  EXPECT_FALSE(WriteFileGather(f, pieces, 4));
  EXPECT_FALSE(CloseFile(f));
  // 6 + 0 + 300000 + 5 bytes, in array order; the null piece of length 0 adds nothing.
  EXPECT_EQ(scratch_.Read("OUT.DAT"), a + big + c);
  DosFile full;
  // Opening for update is not limited to regular files, so the device is accepted here and the
  // failure comes only from the write, with ENOSPC.
  ASSERT_EQ(OpenForUpdate("/dev/full", &full).code, 0);
  Failure fail = WriteFileGather(full, pieces, 4);
  EXPECT_TRUE(fail.failed());
  EXPECT_EQ(fail.code, WriteFile(full, a.data(), a.size()).code);
  CloseQuiet(full);
}

TEST_F(DosFileTest, MatchesNamesWithoutRegardToCase) {
  Write(dir_ / "Sub" / "Deeper" / "MstrMsg.Txt", "x");
  std::string real;
  ASSERT_TRUE(ResolvePath(P("SUB/deeper/MSTRMSG.TXT"), EntryKind::kFile, &real));
  // The answer carries the spelling found on disk in every component, not the one asked for.
  EXPECT_EQ(real, P("Sub/Deeper/MstrMsg.Txt"));
  EXPECT_TRUE(FileExists(P("sub\\DEEPER\\mstrmsg.txt")));
  // One letter short of the real name: a prefix is no match.
  EXPECT_FALSE(FileExists(P("sub/deeper/mstrmsg.tx")));
  EXPECT_TRUE(DirExists(P("SUB\\DEEPER")));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(DosFileTest, DirectoryIsNeverAFile) {
  fs::create_directory(dir_ / "MSTRMSG.TXT");
  EXPECT_FALSE(FileExists(P("mstrmsg.txt")));
  DosFile f;
  // Only failure is required here, not a particular number.
  EXPECT_NE(OpenForRead(P("MSTRMSG.TXT"), &f).code, 0);
  // Creating a file of that name does not pick the directory.
  EXPECT_EQ(NameForCreate(P("mstrmsg.txt")), P("mstrmsg.txt"));
}

TEST_F(DosFileTest, CreateReplacesFileUnderOtherCase) {
  Write(dir_ / "mstrmsg.dat", "old contents");
  DosFile f;
  ASSERT_EQ(CreateFile(P("MSTRMSG.DAT"), &f).code, 0);
  EXPECT_FALSE(WriteFile(f, "new", 3));
  EXPECT_FALSE(CloseFile(f));
  EXPECT_FALSE(fs::exists(dir_ / "MSTRMSG.DAT") && fs::equivalent(dir_ / "MSTRMSG.DAT", dir_ / "Sub"));
  int count = 0;
  // Sub is a directory and adds 0, so a count of 2 would mean that both spellings exist side by
  // side.
  for (auto& e : fs::directory_iterator(dir_)) count += e.is_regular_file();
  EXPECT_EQ(count, 1);
  // Read back through the old lower-case name, which the create call must have kept.
  std::ifstream in(dir_ / "mstrmsg.dat");
  std::string s;
  in >> s;
  EXPECT_EQ(s, "new");
}

TEST_F(DosFileTest, CreateUsesGivenNameWhenNoneExists) {
  DosFile f;
  ASSERT_EQ(CreateFile(P("sub/NEW.DAT"), &f).code, 0);
  EXPECT_FALSE(CloseFile(f));
  EXPECT_TRUE(fs::exists(dir_ / "Sub" / "NEW.DAT"));
  // A missing directory is told as path not found; CreateFile does not make directories.
  EXPECT_EQ(CreateFile(P("nowhere/NEW.DAT"), &f).code, kPathNotFound);
}

TEST_F(DosFileTest, CreateNeverMakesAFileThroughALinkToNothing) {
  // The target is relative to the link's own directory, where no VICTIM.DAT exists, so the link
  // dangles.
  fs::create_symlink("VICTIM.DAT", dir_ / "LINK.DAT");
  DosFile f;
  EXPECT_EQ(CreateFile(P("LINK.DAT"), &f).code, kAccessDenied);
  EXPECT_FALSE(fs::exists(dir_ / "VICTIM.DAT"));
  // exists follows links but is_symlink looks at the link itself, so this shows that the link was
  // not replaced by a file.
  EXPECT_TRUE(fs::is_symlink(dir_ / "LINK.DAT"));
}

TEST_F(DosFileTest, ReadOnlyFileIsNotOpenedForWriting) {
  Write(dir_ / "RO.DAT", "keep");
  // 0444 clears all three write bits, which is the condition for the DOS read-only attribute.
  chmod(P("RO.DAT").c_str(), 0444);
  DosFile f;
  EXPECT_EQ(CreateFile(P("ro.dat"), &f).code, kAccessDenied);
  EXPECT_EQ(OpenForUpdate(P("RO.DAT"), &f).code, kAccessDenied);
  ASSERT_EQ(OpenForRead(P("RO.DAT"), &f).code, 0);
  EXPECT_EQ(f.size_at_open, 4);  // measured by the open itself
  char buf[8];
  std::size_t got = 0;
  // Asking for 8 bytes of a 4-byte file succeeds; the shortage shows only in got.
  EXPECT_FALSE(ReadFile(f, buf, sizeof buf, &got));
  EXPECT_EQ(got, 4u);
  EXPECT_FALSE(CloseFile(f));
}

TEST_F(DosFileTest, OpenErrors) {
  DosFile f;
  EXPECT_EQ(OpenForRead(P("missing.txt"), &f).code, kFileNotFound);
  EXPECT_EQ(OpenForRead(P("nodir/missing.txt"), &f).code, kPathNotFound);
}

// Only regular files are read: a FIFO (which would block the open), a device
// (/dev/zero would read forever) or a directory counts as absent, and no
// open blocks.
TEST_F(DosFileTest, OnlyRegularFilesAreRead) {
  // Mode 0600 lets the owner read, so the refusal must come from the kind of entry and not from
  // its permissions.
  ASSERT_EQ(mkfifo(P("pipe.txt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "zero.txt");
  fs::create_directory(dir_ / "dir.txt");
  Write(dir_ / "plain.txt", "x");
  // PIPE.TXT reaches the same FIFO through the lookup without case, and zero.txt shows that a link
  // is judged by its target.
  for (const char* name : {"pipe.txt", "PIPE.TXT", "zero.txt", "dir.txt"}) {
    SCOPED_TRACE(name);
    DosFile f;
    EXPECT_EQ(OpenForRead(P(name), &f).code, kFileNotFound);
    EXPECT_EQ(f.fd, -1);
    EXPECT_FALSE(FileExists(P(name)));
  }
  EXPECT_TRUE(FileExists(P("PLAIN.TXT")));
  DosFile f;
  ASSERT_EQ(OpenForRead(P("PLAIN.TXT"), &f).code, 0);
  EXPECT_FALSE(CloseFile(f));
}

TEST_F(DosFileTest, ReadUpToReadsToTheEndOrGivesTheFailure) {
  Write(dir_ / "five", "12345");
  DosFile f;
  ASSERT_EQ(OpenForRead(P("five"), &f).code, 0);
  char buf[8] = {};
  // The five bytes come as 3, then 2 of the 5 asked for, then 0 at the end of the file.
  EXPECT_EQ(ReadUpTo(f.fd, buf, 3), 3);
  EXPECT_EQ(ReadUpTo(f.fd, buf + 3, sizeof buf - 3), 2);  // short only at the end
  EXPECT_EQ(std::string(buf, 5), "12345");
  EXPECT_EQ(ReadUpTo(f.fd, buf, sizeof buf), 0);
  CloseQuiet(f);
  EXPECT_EQ(ReadUpTo(-1, buf, sizeof buf), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(DosFile, ShortWriteIsDiskWriteError) {
  DosFile f;
  // Creating over an existing device succeeds; only the write that follows meets the full disk.
  ASSERT_FALSE(CreateFile("/dev/full", &f));
  char buf[16] = {};
  const Failure w = WriteFile(f, buf, sizeof buf);
  EXPECT_EQ(w.code, kDiskWriteError);
  EXPECT_EQ(RuntimeErrorLine(w), "Runtime error 101: cannot write /dev/full: " + std::string(std::strerror(ENOSPC)));
}

// An open file closes itself when it goes, and moves without closing.
TEST_F(DosFileTest, AnOpenFileClosesItselfAndMoves) {
  Write(dir_ / "A.DAT", "a");
  // Kept outside the block, because the number is still needed after both owners are gone.
  int fd = -1;
  {
    DosFile f;
    ASSERT_FALSE(OpenForRead(P("A.DAT"), &f));
    fd = f.fd;
    DosFile moved = std::move(f);
    // The moved-from object must hold -1, otherwise both destructors would close the same
    // descriptor.
    EXPECT_EQ(f.fd, -1);
    EXPECT_EQ(moved.fd, fd);
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
  }
  // Nothing is opened after the block, so the number cannot have been reused and EBADF proves the
  // close.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace platform
