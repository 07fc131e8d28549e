/*
 * Drives a replacing output against real files, links, devices and pipes, and checks what is left
 * on disk afterwards. A test lays out the target, calls CreateReplacing, usually writes a few
 * bytes, then ends with CommitReplacing or AbandonReplacing and compares contents, names and the
 * registry of temporaries. A Failure tests true when something went wrong, so EXPECT_FALSE around
 * a call means that it succeeded. The signal test works in forked children, since there the signal
 * may end the process.
 */
#include "platform/replace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/doserror.h"
#include "platform/signals.h"
#include "platform/tempfiles.h"
#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ReplaceTest : public ::testing::Test {
 protected:
  // Clears what a test that stopped early, at a failed ASSERT between create and commit, still has
  // registered. It runs before scratch_ is destroyed.
  void TearDown() override { RemoveAllTempFiles(); }
  std::string P(const std::string& rel) { return (dir_ / rel).string(); }
  // Starts the output for name, writes text and commits it.
  void Replace(const std::string& name, const std::string& text) {
    ReplacingFile out;
    // A failed ASSERT returns from this helper only; the calling test goes on and fails at its own
    // checks of the contents.
    ASSERT_EQ(CreateReplacing(P(name), &out).code, 0);
    EXPECT_FALSE(WriteFile(out.file, text.data(), text.size()));
    EXPECT_FALSE(CommitReplacing(out));
  }
  mode_t Mode(const std::string& rel) {
    struct stat st {};
    // lstat reports a link itself, not what it points to. A name that is missing leaves st all
    // zero, so the mode comes back as 0.
    lstat(P(rel).c_str(), &st);
    return st.st_mode;
  }
  testing::ScratchDir scratch_{"replace_test"};
  // Must stay declared after scratch_: members are initialised in order of declaration, and this
  // one copies its root.
  fs::path dir_ = scratch_.root;
};

TEST_F(ReplaceTest, TheOldFileStaysWholeUntilTheNewOneIsComplete) {
  scratch_.Write("OUT.DAT", "old contents");
  ReplacingFile out;
  ASSERT_EQ(CreateReplacing(P("OUT.DAT"), &out).code, 0);
  EXPECT_FALSE(out.through);
  EXPECT_FALSE(WriteFile(out.file, "new", 3));
  // The three bytes are already written, yet the target's name still leads to the old contents,
  // because they went to the temporary.
  EXPECT_EQ(scratch_.Read("OUT.DAT"), "old contents");
  EXPECT_EQ(testing::TempFilesIn(dir_).size(), 1u) << "the new file waits under a name of its own beside it";
  EXPECT_FALSE(CommitReplacing(out));
  EXPECT_EQ(scratch_.Read("OUT.DAT"), "new");
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"OUT.DAT"});
  EXPECT_EQ(RegisteredTempFiles(), 0u);
}

// Put in place with an old file there and without one: the name holds the
// new contents, another name of the old file (a hard link) still the old
// ones, and nothing else is left.
TEST_F(ReplaceTest, TheOldFileGoesOnlyFromItsName) {
  scratch_.Write("OUT.DAT", "old contents");
  // Both names share one inode. Had the commit rewritten the file in place, KEPT.DAT would read
  // "new" as well; a rename moves only the name OUT.DAT to the new inode.
  fs::create_hard_link(dir_ / "OUT.DAT", dir_ / "KEPT.DAT");
  Replace("OUT.DAT", "new");
  EXPECT_EQ(scratch_.Read("OUT.DAT"), "new");
  EXPECT_EQ(scratch_.Read("KEPT.DAT"), "old contents");
  EXPECT_EQ(scratch_.Names(), (std::vector<std::string>{"KEPT.DAT", "OUT.DAT"}));
  Replace("FRESH.DAT", "first");
  EXPECT_EQ(scratch_.Read("FRESH.DAT"), "first");
  EXPECT_EQ(scratch_.Names(), (std::vector<std::string>{"FRESH.DAT", "KEPT.DAT", "OUT.DAT"}));
  EXPECT_EQ(RegisteredTempFiles(), 0u);
}

TEST_F(ReplaceTest, AnAbandonedOutputLeavesTheOldFileAndNothingElse) {
  for (bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "an old file" : "no old file");
    if (existed) scratch_.Write("OUT.DAT", "old contents");
    ReplacingFile out;
    ASSERT_EQ(CreateReplacing(P("OUT.DAT"), &out).code, 0);
    EXPECT_FALSE(WriteFile(out.file, "new", 3));
    AbandonReplacing(out);
    // With no old file, the abandoned output must not leave even an empty OUT.DAT behind.
    EXPECT_EQ(scratch_.Names(), existed ? std::vector<std::string>{"OUT.DAT"} : std::vector<std::string>{});
    if (existed) {
      EXPECT_EQ(scratch_.Read("OUT.DAT"), "old contents");
    }
    // Clears the way for the pass without an old file. On that second pass there is nothing to
    // remove, which fs::remove reports as false and not as an error.
    fs::remove(dir_ / "OUT.DAT");
  }
}

TEST_F(ReplaceTest, TheNewFileTakesTheOldOnesPermissions) {
  scratch_.Write("OUT.DAT", "old");
  // 0640 is a mode that a plain create under the common mask 022 would not give (0666 & ~022 is
  // 0644), so a match shows that the bits were carried over.
  fs::permissions(dir_ / "OUT.DAT", fs::perms(0640));
  Replace("OUT.DAT", "new");
  EXPECT_EQ(Mode("OUT.DAT") & 07777, 0640u);
  // A file made new gets what a plain create gives.
  mode_t mask = umask(022);
  // The mask can be read only by setting it, so 022 stands for a moment and the old value goes
  // back before the file is made.
  umask(mask);
  Replace("NEW.DAT", "new");
  EXPECT_EQ(Mode("NEW.DAT") & 07777, 0666u & ~mask);
}

TEST_F(ReplaceTest, AFileUnderAnotherCaseIsTheOneReplaced) {
  scratch_.Write("out.dat", "old");
  Replace("OUT.DAT", "new");
  // The directory entry keeps its lower-case spelling, and no second file appears under the name
  // as it was asked for.
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"out.dat"});
  EXPECT_EQ(scratch_.Read("out.dat"), "new");
}

TEST_F(ReplaceTest, ALinkToARegularFileReplacesThatFileAndStays) {
  scratch_.Write("real/TARGET.DAT", "old");
  fs::create_symlink("real/TARGET.DAT", dir_ / "OUT.DAT");
  ReplacingFile out;
  ASSERT_EQ(CreateReplacing(P("OUT.DAT"), &out).code, 0);
  // A rename works only within one file system, so the temporary has to lie beside the real target
  // and not beside the link.
  EXPECT_EQ(testing::TempFilesIn(dir_ / "real").size(), 1u) << "the new file is made in the target's directory";
  EXPECT_FALSE(WriteFile(out.file, "new", 3));
  EXPECT_FALSE(CommitReplacing(out));
  // A rename onto the link's own name would have turned OUT.DAT into a regular file and left
  // real/TARGET.DAT with its old contents.
  EXPECT_TRUE(fs::is_symlink(dir_ / "OUT.DAT"));
  EXPECT_EQ(scratch_.Read("real/TARGET.DAT"), "new");
  EXPECT_TRUE(testing::TempFilesIn(dir_ / "real").empty());
}

// A link to nothing would have the new file made wherever it points: the
// name is refused (5) with the reason, nothing is made, the link stays.
TEST_F(ReplaceTest, ALinkToNothingIsRefused) {
  fs::create_directories(dir_ / "outside");
  scratch_.Write("outside/file", "a regular file");
  struct Case {
    const char* name;
    std::string link;      // what OUT.DAT points to
    std::string then;      // what outside/next points to, when it is there
    std::string refusal;
  };
  // In the chain, OUT.DAT leads to outside/next, whose text "victim" counts from the directory
  // outside, hence the full path of outside/victim in the reason. In the loop, ../OUT.DAT counted
  // from outside is the first link again. The control byte 0x1b must come out as the four
  // characters \x1b, so that the message cannot act on a terminal.
  const Case cases[] = {
      {"a relative link", "outside/victim", "", "it is a symbolic link to outside/victim, which does not exist"},
      {"an absolute link", P("outside/victim"), "",
       "it is a symbolic link to " + P("outside/victim") + ", which does not exist"},
      {"into a missing directory", "missing/dir/victim", "",
       "it is a symbolic link to missing/dir/victim, which does not exist"},
      {"under a regular file", "outside/file/victim", "",
       "it is a symbolic link to outside/file/victim, which does not exist"},
      {"a chain", "outside/next", "victim",
       "it is a symbolic link to outside/next (and on to " + P("outside/victim") + "), which does not exist"},
      {"a loop", "outside/next", "../OUT.DAT", "it is a symbolic link to outside/next, which leads round in a loop"},
      {"itself", "OUT.DAT", "", "it is a symbolic link to OUT.DAT, which leads round in a loop"},
      {"with control bytes", "outside/\x1b[2J", "",
       "it is a symbolic link to outside/\\x1b[2J, which does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_symlink(c.link, dir_ / "OUT.DAT");
    if (!c.then.empty()) fs::create_symlink(c.then, dir_ / "outside" / "next");
    // Taken after the links are made, so that a difference later can only come from the two calls
    // under test.
    const std::vector<std::string> before = scratch_.Names();
    ReplacingFile out;
    EXPECT_EQ(CreateReplacing(P("OUT.DAT"), &out).code, kAccessDenied);
    EXPECT_EQ(out.refusal, c.refusal);
    EXPECT_EQ(out.file.fd, -1);
    // The check made ahead of a run must give the same code and the same reason as the create
    // itself.
    const Failure refused = RefuseLinkToNothing(P("OUT.DAT"));
    EXPECT_EQ(refused.code, kAccessDenied);
    EXPECT_EQ(RuntimeErrorLine(refused), "Runtime error 5: cannot create " + P("OUT.DAT") + ": " + c.refusal);
    EXPECT_EQ(scratch_.Names(), before) << "something was made";
    EXPECT_FALSE(fs::exists(dir_ / "outside" / "victim"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "OUT.DAT"));
    EXPECT_EQ(RegisteredTempFiles(), 0u);
    fs::remove(dir_ / "OUT.DAT");
    // Only the chain and the loop made this second link; for the other cases the call finds
    // nothing and does no harm. fs::remove takes away a link itself, never its target.
    fs::remove(dir_ / "outside" / "next");
  }
  // A name that is no link, or a link to a file, passes the check.
  EXPECT_FALSE(RefuseLinkToNothing(P("NEW.DAT")));
  fs::create_symlink("outside/file", dir_ / "OUT.DAT");
  EXPECT_FALSE(RefuseLinkToNothing(P("OUT.DAT")));
}

// A signal before the output is in place ends the run, the old file whole;
// once it is in place, the signal is held and the run ends by itself.
TEST_F(ReplaceTest, PuttingTheOutputInPlaceHoldsTheEndingSignals) {
  for (bool committed : {false, true}) {
    SCOPED_TRACE(committed ? "after the rename" : "before it");
    scratch_.Write("OUT.DAT", "old");
    // The handlers are installed in the child alone, and the hold is kept by process number, so
    // neither carries over between the test process and the two passes.
    pid_t pid = fork();
    if (pid == 0) {
      HandleEndingSignals();
      ReplacingFile out;
      if (CreateReplacing(P("OUT.DAT"), &out).failed()) _exit(98);
      EXPECT_FALSE(WriteFile(out.file, "new", 3));
      if (committed && CommitReplacing(out)) _exit(96);
      // Before the commit the handler removes the temporary and raises the signal again with its
      // default action, so the next line is not reached. After the commit it only notes SIGTERM
      // and returns, and the child exits with 0.
      raise(SIGTERM);
      // _exit runs no destructors or exit handlers, so the child leaves the parent's fixture
      // alone. The codes tell the failures apart: 98 for the create, 96 for the commit, 97 for a
      // signal that was not held.
      _exit(HeldSignal() == SIGTERM ? 0 : 97);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (committed) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      EXPECT_EQ(scratch_.Read("OUT.DAT"), "new");
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
      EXPECT_EQ(scratch_.Read("OUT.DAT"), "old");
    }
    // Holds on both passes: the temporary was removed by the handler on the first and became
    // OUT.DAT on the second.
    EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"OUT.DAT"});
  }
}

// Never a rename over a device: it would replace the machine's device.
TEST_F(ReplaceTest, ALinkToADeviceOrAFifoIsWrittenThrough) {
  ASSERT_EQ(mkfifo(P("pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir_ / "NULL.DAT");
  fs::create_symlink(dir_ / "pipe", dir_ / "PIPE.DAT");
  for (const char* name : {"NULL.DAT", "PIPE.DAT"}) {
    SCOPED_TRACE(name);
    ReplacingFile out;
    // Nothing reads from the FIFO here, so a blocking open for writing alone would wait at this
    // point for a reader.
    ASSERT_EQ(CreateReplacing(P(name), &out).code, 0);
    EXPECT_TRUE(out.through);
    EXPECT_TRUE(testing::TempFilesIn(dir_).empty());
    EXPECT_FALSE(CommitReplacing(out));
    EXPECT_TRUE(fs::is_symlink(dir_ / name));
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(S_ISFIFO(Mode("pipe")));
}

// /dev/stdout on a pipe leads through /proc/self/fd/N to "pipe:[N]", no
// path at all, and is still no link to nothing: written through.
TEST_F(ReplaceTest, StandardOutputOnAPipeIsWrittenThrough) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string name = "/proc/self/fd/" + std::to_string(fds[1]);
  if (!fs::is_symlink(name)) GTEST_SKIP() << "no /proc/self/fd here";
  EXPECT_FALSE(RefuseLinkToNothing(name));
  ReplacingFile out;
  ASSERT_EQ(CreateReplacing(name, &out).code, 0) << out.refusal;
  EXPECT_TRUE(out.through);
  EXPECT_FALSE(WriteFile(out.file, "abc", 3));
  EXPECT_FALSE(CommitReplacing(out));
  // One byte more than is read, and zeroed, so that the three bytes end as a string.
  char got[4] = {};
  EXPECT_EQ(read(fds[0], got, 3), 3);
  EXPECT_STREQ(got, "abc");
  close(fds[0]);
  close(fds[1]);
}

TEST_F(ReplaceTest, AFullDeviceWrittenThroughIsADiskWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  fs::create_symlink("/dev/full", dir_ / "FULL.DAT");
  ReplacingFile out;
  ASSERT_FALSE(CreateReplacing(P("FULL.DAT"), &out));
  ASSERT_TRUE(out.through);
  // /dev/full opens like any device and fails each write for want of space, so the error shows at
  // the write and not at the create.
  EXPECT_EQ(WriteFile(out.file, "x", 1).code, kDiskWriteError);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(ReplaceTest, RefusedTargetsStayAsTheyAre) {
  scratch_.Write("RO.DAT", "read-only");
  fs::permissions(dir_ / "RO.DAT", fs::perms(0444));
  fs::create_directory(dir_ / "DIR.DAT");
  ReplacingFile out;
  // A rename asks for write permission on the directory, not on the file it replaces, so the
  // system would let a read-only target go; the refusal has to come from CreateReplacing.
  EXPECT_EQ(CreateReplacing(P("RO.DAT"), &out).code, kAccessDenied);
  EXPECT_EQ(CreateReplacing(P("DIR.DAT"), &out).code, kAccessDenied);
  EXPECT_EQ(CreateReplacing(P("missing/OUT.DAT"), &out).code, kPathNotFound);
  EXPECT_EQ(scratch_.Read("RO.DAT"), "read-only");
  // None of the three refusals left a temporary, and the missing directory was not made.
  EXPECT_EQ(scratch_.Names(), (std::vector<std::string>{"DIR.DAT", "RO.DAT"}));
}

}  // namespace
}  // namespace platform
