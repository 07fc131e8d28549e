#include "platform/stdfds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool OpenClosedStandardDescriptors() {
  bool ok = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: those below it are open.
    int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got == fd) continue;
    if (got >= 0) close(got);
    ok = false;
  }
  return ok;
}

}  // namespace platform
