/*
 * Writes lines and colour to standard output and gives the normal colour back once, by whichever
 * comes first: the exit clean-up, an ending signal or a direct call. The paths share one flag, set
 * after a colour has been written and cleared by the give-back.
 */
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

// Of a type that a signal handler and the code it interrupts may both access.
volatile sig_atomic_t g_color_set = 0;

// The give-back inside a signal handler: one write, nothing buffered.
void RestoreColorOnSignal() {
  if (!g_color_set) return;
  g_color_set = 0;
  ssize_t ignored = write(STDOUT_FILENO, kAnsiNormalForeground.data(), kAnsiNormalForeground.size());
  (void)ignored;
}

}  // namespace

std::string AnsiForeground(int color) {
  // Only the low four bits count, so 16 gives the same sequence as 0.
  return "\x1b[" + std::to_string(AnsiForegroundCode(color & 15)) + "m";
}

bool ConsoleUsesAnsi(int fd) { return isatty(fd) && std::getenv("NO_COLOR") == nullptr; }

void SetTextColor(int color) {
  if (!ConsoleUsesAnsi(STDOUT_FILENO)) return;
  std::string seq = AnsiForeground(color);
  std::fwrite(seq.data(), 1, seq.size(), stdout);
  std::fflush(stdout);
  if (!g_color_set) {
    g_color_set = 1;
    SetExitCleanup(RestoreTextColor);
    HandleEndingSignals();
    AddSignalRestorer(RestoreColorOnSignal);
  }
}

void RestoreTextColor() {
  if (!g_color_set) return;
  g_color_set = 0;
  std::fwrite(kAnsiNormalForeground.data(), 1, kAnsiNormalForeground.size(), stdout);
  std::fflush(stdout);
}

void ConsoleLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

Failure FlushConsole() {
  // Cleared first, so that an old errno is not taken for the reason; a write that failed earlier
  // shows only in ferror and is reported without one.
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return Ok();
  const char* what = "cannot write to standard output";
  if (errno != 0) return FailureFromErrno(errno, IoOp::kWrite, what, "");
  return {kDiskWriteError, what, "", ""};
}

}  // namespace platform
