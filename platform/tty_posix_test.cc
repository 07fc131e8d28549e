/*
 * Checks the terminal layer: what a profile makes of the environment, how key bytes and the end of
 * input are told apart, and that a program gives its terminal back however it ends. The last needs
 * a process that really dies, so each such case forks a child with a pipe for its terminal. The
 * parent then compares the bytes that came through the pipe, and the wait status, with what the
 * case expects.
 */
#include "platform/tty_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dosfile.h"
#include "platform/fatal.h"

namespace platform {
namespace {

TEST(TerminalProfile, FromTheEnvironment) {
  struct Case {
    bool tty;
    const char* term;
    const char* no_color;
    bool utf8;
    bool usable, alternate;
    ColorMode color;
    GlyphSet glyphs;
  };
  // An empty no_color still turns colour off: tmux-256color with "" gives kMono, while a null
  // pointer leaves the choice to the terminal's name. The rows with usable false pin the other
  // fields too, which show the alternate screen and 16 colours there.
  const Case cases[] = {
      {true, "xterm-256color", nullptr, true, true, true, ColorMode::kColor16, GlyphSet::kUtf8},
      {true, "screen", nullptr, false, true, true, ColorMode::kColor16, GlyphSet::kAscii},
      {true, "tmux-256color", "", true, true, true, ColorMode::kMono, GlyphSet::kUtf8},
      {true, "linux", nullptr, true, true, false, ColorMode::kColor8, GlyphSet::kUtf8},
      {true, "vt100", nullptr, false, true, true, ColorMode::kMono, GlyphSet::kAscii},
      {true, "xterm-mono", nullptr, true, true, true, ColorMode::kMono, GlyphSet::kUtf8},
      {true, "dumb", nullptr, true, false, true, ColorMode::kColor16, GlyphSet::kUtf8},
      {true, "", nullptr, true, false, true, ColorMode::kColor16, GlyphSet::kUtf8},
      {true, nullptr, nullptr, true, false, true, ColorMode::kColor16, GlyphSet::kUtf8},
      {false, "xterm", nullptr, true, false, true, ColorMode::kColor16, GlyphSet::kUtf8},
  };
  for (const Case& c : cases) {
    TerminalProfile p = ProfileTerminal(c.tty, c.term, c.no_color, c.utf8);
    const char* name = c.term ? c.term : "(unset)";
    EXPECT_EQ(p.usable, c.usable) << name;
    EXPECT_EQ(p.alternate_screen, c.alternate) << name;
    EXPECT_EQ(p.color, c.color) << name;
    EXPECT_EQ(p.glyphs, c.glyphs) << name;
  }
}

TEST(ReadKey, BytesThenTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_TRUE(WriteAll(fds[1], "\r\xff"));
  // With the write end open, the third ReadKey would wait for more bytes; closed, it meets the end
  // of the pipe.
  close(fds[1]);
  EXPECT_EQ(ReadKey(fds[0]), 13);
  EXPECT_EQ(ReadKey(fds[0]), 255);
  EXPECT_EQ(ReadKey(fds[0]), kKeyEnd);
  close(fds[0]);
  EXPECT_EQ(ReadKey(fds[0]), kKeyEnd);  // a closed descriptor: an error is the end too
}

TEST(GiveBackTerminal, HarmlessWhenNotTaken) {
  GiveBackTerminal();
  GiveBackTerminal();
  EXPECT_FALSE(TakeResizeFlag());
}

// How a program with the terminal taken may end.
enum class Ending { kSignal, kExit, kRuntimeError, kIgnoredHangup };

// sig is read for kSignal and code for the other endings; the field a case does not use is 0.
struct EndCase {
  const char* name;
  Ending how;
  int sig;  // the signal raised, and the one the program must die of
  int code;
};

// Runs the ending in a child whose "terminal" is a pipe; gives what the
// child wrote there and its wait status.
std::string EndInChild(const EndCase& c, int* status) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Set before TakeTerminal, so that the terminal is taken with the hangup already ignored, as
    // under nohup.
    if (c.how == Ending::kIgnoredHangup) signal(SIGHUP, SIG_IGN);
    int in = open("/dev/null", O_RDONLY);
    TakeTerminal(in, fds[1], true);
    switch (c.how) {
      case Ending::kSignal:
        raise(c.sig);
        _exit(99);  // not reached: the signal ends the program
      case Ending::kExit:
        std::exit(c.code);
      case Ending::kRuntimeError:
        std::exit(FinishRun(Failure{c.code, "Write", "", "no space"}));
      case Ending::kIgnoredHangup:
        raise(SIGHUP);
        std::exit(c.code);
    }
    _exit(98);
  }
  // While the parent held its own write end, the read loop would never see the end of the pipe.
  // Reading goes before waitpid, since a child blocked on a full pipe could not end.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, n);
  close(fds[0]);
  waitpid(pid, status, 0);
  return out;
}

TEST(GiveBackTerminal, OnEveryEnd) {
  const EndCase cases[] = {
      {"Ctrl-C", Ending::kSignal, SIGINT, 0},
      {"SIGTERM", Ending::kSignal, SIGTERM, 0},
      {"SIGHUP", Ending::kSignal, SIGHUP, 0},
      {"SIGSEGV", Ending::kSignal, SIGSEGV, 0},
      {"SIGBUS", Ending::kSignal, SIGBUS, 0},
      {"SIGFPE", Ending::kSignal, SIGFPE, 0},
      {"SIGABRT", Ending::kSignal, SIGABRT, 0},
      {"SIGILL", Ending::kSignal, SIGILL, 0},
      {"exit", Ending::kExit, 0, 3},
      {"Runtime error", Ending::kRuntimeError, 0, 101},
      {"ignored SIGHUP", Ending::kIgnoredHangup, 0, 7},
  };
  // The alternate screen taken, autowrap and cursor off, cleared; and back.
  const std::string enter = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
  const std::string leave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
  for (const EndCase& c : cases) {
    int status = 0;
    std::string out = EndInChild(c, &status);
    // Compared whole, so a missing leave sequence and one written twice both fail.
    EXPECT_EQ(out, enter + leave) << c.name;
    if (c.how == Ending::kSignal) {
      // The child must die of the signal itself; an exit with a number made from it fails here.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.name << " status " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.code) << c.name << " status " << status;
    }
  }
}

}  // namespace
}  // namespace platform
