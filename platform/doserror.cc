/*
 * Maps errno values to DOS error numbers and those numbers to text. An errno with a clear DOS
 * counterpart is decided first, whatever the operation; only the rest depend on what was being
 * done.
 */
#include "platform/doserror.h"

#include <cerrno>
#include <string>

namespace platform {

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
  // EIO and unlisted values arrive here. EIO gives 100 on an open but 101 on a create, while
  // EINVAL gives 5 on either; for reads, writes and closes the errno no longer matters.
  switch (op) {
    case IoOp::kRead:
      return kDiskReadError;
    case IoOp::kWrite:
    case IoOp::kClose:
      return kDiskWriteError;
    case IoOp::kOpen:
      return err == EIO ? kDiskReadError : kAccessDenied;
    case IoOp::kCreate:
      return err == EIO ? kDiskWriteError : kAccessDenied;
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

}  // namespace platform
