/*
 * Checks the finished line for failures made from an errno, from a DOS number and by hand, and
 * that a successful value tests false.
 */
#include "platform/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace platform {
namespace {

TEST(Failure, TheRuntimeErrorLine) {
  // The third case passes errno 0, so its reason comes from the number alone. The fourth has no
  // path and no reason and must leave no stray colon. The last expects the Esc byte as four
  // visible characters.
  const struct {
    Failure f;
    std::string line;
  } cases[] = {
      {FailureFromErrno(ENOSPC, IoOp::kWrite, "cannot write", "./KELMORN.DAT"),
       "Runtime error 101: cannot write ./KELMORN.DAT: No space left on device"},
      {FailureFromErrno(EIO, IoOp::kRead, "cannot read", "NODELIST.003"),
       "Runtime error 100: cannot read NODELIST.003: Input/output error"},
      {FailureFromCode(kFileNotFound, 0, IoOp::kOpen, "cannot open", "MSTRDEF.TXT"),
       "Runtime error 2: cannot open MSTRDEF.TXT: No such file or directory"},
      {{kDiskWriteError, "cannot write to standard output", "", ""},
       "Runtime error 101: cannot write to standard output"},
      {{kAccessDenied, "cannot create", "a\x1b[2Jb", "Permission denied"},
       "Runtime error 5: cannot create a\\x1b[2Jb: Permission denied"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.f.failed());
    EXPECT_EQ(RuntimeErrorLine(c.f), c.line);
  }
  EXPECT_FALSE(Ok().failed());
  EXPECT_FALSE(static_cast<bool>(Ok()));
}

}  // namespace
}  // namespace platform
