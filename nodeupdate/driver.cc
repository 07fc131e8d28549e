#include "nodeupdate/driver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <span>

#include "formats/locate.h"
#include "nodeupdate/cmdline.h"
#include "nodeupdate/exitcodes.h"
#include "nodeupdate/listfile.h"
#include "nodeupdate/update.h"
#include "platform/dosfile.h"
#include "platform/dosfind.h"

namespace nodeupdate {
namespace {

constexpr int kLockWaitMs = 5000;

// Takes the directory's lock, waiting up to kLockWaitMs for another run.
bool LockDirectory(const std::string& dir) {
  std::string path = platform::JoinDir(dir, kLockFileName);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) return true;  // a read-only directory: nothing will be written there
  auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    poll(nullptr, 0, 20);
  }
  return true;
}

}  // namespace

int RunNodeupdate(int argc, char** argv) {
  CommandLine cl = ParseCommandLine(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
  switch (cl.command) {
    case Command::kHelp:
      std::fputs(HelpText().c_str(), stdout);
      return kExitCurrent;
    case Command::kVersion:
      std::printf("%s\n", VersionLine().c_str());
      return kExitCurrent;
    case Command::kRefuse:
      std::fprintf(stderr, "%s\n%s\n", cl.error.c_str(), UsageLine().c_str());
      return kRefusedExitCode;
    case Command::kUpdate:
      break;
  }
  UpdateOptions o;
  o.check = cl.check;
  o.keep = cl.keep;
  if (cl.dir.empty()) {
    o.dir = formats::ReadNodelistDir(formats::ProgramStatusSearch());
  } else if (!platform::ResolvePath(cl.dir, platform::EntryKind::kDirectory, &o.dir)) {
    std::fprintf(stderr, "nodeupdate: the directory %s does not exist\n", cl.dir.c_str());
    return kExitNoNodelist;
  }
  if (!o.check && !LockDirectory(o.dir)) {
    std::fprintf(stderr, "nodeupdate: another nodeupdate run is working in %s (%s)\n", o.dir.c_str(), kLockFileName);
    return kExitLocked;
  }
  return RunUpdate(o, stdout, stderr);
}

}  // namespace nodeupdate
