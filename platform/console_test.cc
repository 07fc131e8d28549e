/*
 * Checks the colour sequences and when they are given back, by comparing the exact bytes that
 * reach a terminal. Most tests run their body in a child process, since they end it, signal it or
 * change its environment, and then look at its output and, where it matters, its exit status.
 */
#include "platform/console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "platform/fatal.h"
#include "platform/test_support.h"

namespace platform {
namespace {

TEST(Console, AnsiForegroundFollowsThePcPalette) {
  // The PC palette and ANSI number their colours differently: 1 is blue here but 34 there, and 4
  // is red but 31. From 8 on the bright codes, 90 to 97, are used.
  struct Case {
    int color;
    const char* seq;
  } cases[] = {
      {0, "\x1b[30m"}, {1, "\x1b[34m"}, {4, "\x1b[31m"}, {6, "\x1b[33m"}, {7, "\x1b[37m"},
      {8, "\x1b[90m"}, {12, "\x1b[91m"}, {kColorYellow, "\x1b[93m"}, {15, "\x1b[97m"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiForeground(c.color), c.seq) << c.color;
}

TEST(Console, NoAnsiWhenNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(ConsoleUsesAnsi(fds[1]));
  close(fds[0]);
  close(fds[1]);
}

using testing::PtyRun;

// Runs body in a child whose standard streams are a raw pseudo-terminal.
PtyRun OnTerminal(bool no_color, const std::function<void()>& body) {
  // The colour tests need NO_COLOR to be absent, as even an empty value turns colour off.
  return testing::RunOnPty(body, {{"NO_COLOR", no_color ? std::optional<std::string>("1") : std::nullopt}});
}

TEST(Console, ColorSetAndGivenBackOnNormalEnd) {
  PtyRun run = OnTerminal(false, [] {
    SetTextColor(kColorYellow);
    ConsoleLine("hello");
    RunExitCleanup();
    RestoreTextColor();  // a second give-back writes nothing
  });
  EXPECT_EQ(run.bytes, "\x1b[93mhello\n\x1b[39m");
}

TEST(Console, GivenBackBeforeTheRuntimeErrorLine) {
  PtyRun run = OnTerminal(false, [] {
    SetTextColor(kColorYellow);
    ConsoleLine("working");
    // The expected bytes also fix the order: the colour must be back before the error line is
    // written, or that line would be yellow.
    std::exit(FinishRun(Failure{kDiskWriteError, "cannot write", "X.DAT", "No space left on device"}));
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 101);
  EXPECT_EQ(run.bytes, "\x1b[93mworking\n\x1b[39mRuntime error 101: cannot write X.DAT: No space left on device\n");
}

TEST(Console, GivenBackWhenTerminatedBySignal) {
  PtyRun run = OnTerminal(false, [] {
    SetTextColor(kColorYellow);
    ConsoleLine("working");
    // A process ended by a signal does not flush stdio, so without this "working" would be lost.
    std::fflush(stdout);
    raise(SIGTERM);
  });
  // The child must still die of SIGTERM itself, not exit with a code, after the colour is given
  // back.
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGTERM);
  EXPECT_EQ(run.bytes, "\x1b[93mworking\n\x1b[39m");
}

TEST(Console, PlainTextWithNoColor) {
  PtyRun run = OnTerminal(true, [] {
    SetTextColor(kColorYellow);
    ConsoleLine("plain");
    RunExitCleanup();
  });
  EXPECT_EQ(run.bytes, "plain\n");
}

TEST(Console, LinesMayHoldAnyBytes) {
  // The length is given because a string built from the literal alone would stop at the zero byte.
  PtyRun run = OnTerminal(true, [] { ConsoleLine(std::string("a\0b", 3)); });
  EXPECT_EQ(run.bytes, std::string("a\0b\n", 4));
}

}  // namespace
}  // namespace platform
