// The DOS error numbers a failed file operation is reported with (and that
// a "Runtime error " exit uses as its exit code), the nearest one for a
// POSIX errno value, and their DOS names.
#ifndef PLATFORM_DOSERROR_H_
#define PLATFORM_DOSERROR_H_

#include <string>

namespace platform {

// DOS-style error numbers used as exit codes.
enum DosError : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kDiskReadError = 100,
  kDiskWriteError = 101,
};

enum class IoOp { kOpen, kCreate, kRead, kWrite, kSeek, kClose, kOther };

// The nearest DOS error number for an errno value met during op.
int DosErrorFromErrno(int err, IoOp op);

// The DOS name of an error number ("access denied" for 5), or "error N".
std::string DosErrorText(int code);

}  // namespace platform

#endif  // PLATFORM_DOSERROR_H_
