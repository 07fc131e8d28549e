#include "platform/console.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/fatal.h"
#include "platform/signals.h"

namespace platform {

namespace {

// PC palette order (black, blue, green, cyan, red, magenta, brown, grey) to
// ANSI colour numbers; the bright half adds 60.
constexpr int kAnsiBase[8] = {30, 34, 32, 36, 31, 35, 33, 37};

volatile sig_atomic_t g_colour_set = 0;

// The give-back inside a signal handler: one write, nothing buffered.
void RestoreColourOnSignal() {
  if (!g_colour_set) return;
  g_colour_set = 0;
  ssize_t ignored = write(STDOUT_FILENO, kAnsiNormalForeground.data(), kAnsiNormalForeground.size());
  (void)ignored;
}

}  // namespace

std::string AnsiForeground(int color) {
  int c = color & 15;
  int code = kAnsiBase[c & 7] + (c >= 8 ? 60 : 0);
  return "\x1b[" + std::to_string(code) + "m";
}

bool ConsoleUsesAnsi(int fd) { return isatty(fd) && std::getenv("NO_COLOR") == nullptr; }

void SetTextColor(int color) {
  if (!ConsoleUsesAnsi(STDOUT_FILENO)) return;
  std::string seq = AnsiForeground(color);
  std::fwrite(seq.data(), 1, seq.size(), stdout);
  std::fflush(stdout);
  if (!g_colour_set) {
    g_colour_set = 1;
    SetExitCleanup(RestoreTextColor);
    HandleEndingSignals();
    AddSignalRestorer(RestoreColourOnSignal);
  }
}

void RestoreTextColor() {
  if (!g_colour_set) return;
  g_colour_set = 0;
  std::fwrite(kAnsiNormalForeground.data(), 1, kAnsiNormalForeground.size(), stdout);
  std::fflush(stdout);
}

void ConsoleLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void FlushConsoleOrDie() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  const char* what = "cannot write to standard output";
  if (errno != 0) RuntimeErrorErrno(errno, IoOp::kWrite, what);
  RuntimeError(kDiskWriteError, what);
}

}  // namespace platform
