#include "platform/stdfds.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// With standard output (and the others) closed, the first file opened must
// not become descriptor 1: the console lines would go into it.
TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
  for (int closed : {0, 1, 2}) {
    SCOPED_TRACE(closed);
    pid_t pid = fork();
    if (pid == 0) {
      close(closed);
      if (!OpenClosedStandardDescriptors()) _exit(10);
      int fd = open("/dev/null", O_RDONLY);
      if (fd <= 2) _exit(11);
      struct stat st, null;
      if (fstat(closed, &st) != 0 || stat("/dev/null", &null) != 0 || st.st_rdev != null.st_rdev) _exit(12);
      int mode = fcntl(closed, F_GETFL) & O_ACCMODE;
      _exit(mode == (closed == 0 ? O_RDONLY : O_WRONLY) ? 0 : 13);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

}  // namespace
}  // namespace platform
