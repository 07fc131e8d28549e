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

int DosErrorFromErrno(int err, IoOp op) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    default:
      break;
  }
  switch (op) {
    case IoOp::kRead:
      return kDiskReadError;
    case IoOp::kWrite:
    case IoOp::kClose:
      return kDiskWriteError;
    case IoOp::kOpen:
    case IoOp::kCreate:
      return kAccessDenied;
    default:
      return err == EIO ? kDiskReadError : kAccessDenied;
  }
}

std::string DosErrorText(int code) {
  switch (code) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied";
    case kInvalidHandle:
      return "invalid handle";
    case kDiskReadError:
      return "disk read error";
    case kDiskWriteError:
      return "disk write error";
    default:
      return "error " + std::to_string(code);
  }
}

void SetExitCleanup(void (*cleanup)()) { g_cleanup = cleanup; }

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

void RuntimeErrorErrno(int err, IoOp op, const std::string& what) {
  RuntimeError(DosErrorFromErrno(err, op), what, std::strerror(err));
}

}  // namespace platform
