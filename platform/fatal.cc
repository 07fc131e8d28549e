/*
 * Turns the way a run ended into an exit code and, for a failure, tidies up and reports it. One
 * process-wide pointer holds the clean-up.
 */
#include "platform/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/tempfiles.h"

namespace platform {

namespace {
void (*g_cleanup)() = nullptr;
}

void SetExitCleanup(void (*cleanup)()) { g_cleanup = cleanup; }

void (*ExitCleanup())() { return g_cleanup; }

void RunExitCleanup() {
  void (*cleanup)() = g_cleanup;
  // Cleared before the call, so a second run, even from inside the clean-up, does nothing.
  g_cleanup = nullptr;
  if (cleanup) cleanup();
}

int FinishRun(const RunEnd& end) {
  if (!end.failure.failed()) return end.code;
  // The clean-up comes before the line is written, so the message reaches a terminal already
  // restored.
  RunExitCleanup();
  RemoveAllTempFiles();
  std::fflush(stdout);
  const std::string line = RuntimeErrorLine(end.failure) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return end.failure.code;
}

std::string ReasonFor(int code, int err, IoOp op) {
  // An errno that does not map back to code is ignored.
  if (err != 0 && DosErrorFromErrno(err, op) == code) return std::strerror(err);
  switch (code) {
    case kFileNotFound:
    case kPathNotFound:
      return std::strerror(ENOENT);
    case kTooManyOpenFiles:
      return std::strerror(EMFILE);
    case kAccessDenied:
      return std::strerror(EACCES);
    case kDiskReadError:
      return std::strerror(EIO);
    case kDiskWriteError:
      return std::strerror(ENOSPC);
    default:
      return "error " + std::to_string(code);
  }
}

}  // namespace platform
