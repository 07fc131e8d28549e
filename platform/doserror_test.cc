/*
 * Checks the errno mapping from a table of errno, operation and expected number. The EIO rows vary
 * the operation to show that it decides the result, while the ENOSPC rows show one that it does
 * not change.
 */
#include "platform/doserror.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace platform {
namespace {

TEST(DosError, NumberOfAnErrnoAsTheOperationGoes) {
  struct Case {
    int err;
    IoOp op;
    int code;
  } cases[] = {
      {ENOENT, IoOp::kOpen, kFileNotFound},
      {ENOTDIR, IoOp::kOpen, kPathNotFound},
      {EACCES, IoOp::kOpen, kAccessDenied},
      {EMFILE, IoOp::kOpen, kTooManyOpenFiles},
      // A disk error is no missing file and no denied access.
      {EIO, IoOp::kOpen, kDiskReadError},
      {EIO, IoOp::kRead, kDiskReadError},
      {EIO, IoOp::kSeek, kDiskReadError},
      {EIO, IoOp::kCreate, kDiskWriteError},
      {EIO, IoOp::kWrite, kDiskWriteError},
      {EIO, IoOp::kClose, kDiskWriteError},
      {ENOSPC, IoOp::kOpen, kDiskWriteError},
      {ENOSPC, IoOp::kWrite, kDiskWriteError},
  };
  // The errno and operation are printed on a mismatch, since one line checks the whole table.
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err, c.op), c.code) << c.err << " " << static_cast<int>(c.op);
}

}  // namespace
}  // namespace platform
