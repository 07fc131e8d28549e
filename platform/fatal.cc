#include "platform/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/tempfiles.h"

namespace platform {

namespace {
void (*g_cleanup)() = nullptr;
void (*g_exit_hook)(int) = nullptr;
}

void SetExitCleanup(void (*cleanup)()) { g_cleanup = cleanup; }

void (*ExitCleanup())() { return g_cleanup; }

void RunExitCleanup() {
  void (*cleanup)() = g_cleanup;
  g_cleanup = nullptr;
  if (cleanup) cleanup();
}

void ExitRun(int code) {
  if (g_exit_hook) g_exit_hook(code);
  std::exit(code);
}

void SetExitRunHook(void (*hook)(int code)) { g_exit_hook = hook; }

void RuntimeError(int code, const std::string& what, const std::string& reason) {
  RunExitCleanup();
  RemoveAllTempFiles();
  std::fflush(stdout);
  if (reason.empty())
    std::fprintf(stderr, "Runtime error %d: %s\n", code, what.c_str());
  else
    std::fprintf(stderr, "Runtime error %d: %s: %s\n", code, what.c_str(), reason.c_str());
  std::fflush(stderr);
  ExitRun(code);
}

void RuntimeErrorErrno(int err, IoOp op, const std::string& what) { RuntimeError(FailureFromErrno(err, op, what)); }

RunFailure FailureFromErrno(int err, IoOp op, const std::string& what) {
  return {DosErrorFromErrno(err, op), what, std::strerror(err)};
}

std::string ReasonFor(int code, int err, IoOp op) {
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

void RuntimeErrorCode(int code, IoOp op, const std::string& what) {
  const int err = errno;
  RuntimeError(code, what, ReasonFor(code, err, op));
}

void RuntimeError(const RunFailure& failure) { RuntimeError(failure.code, failure.what, failure.reason); }

}  // namespace platform
