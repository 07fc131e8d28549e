#include "platform/testhook.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dosfile.h"

namespace platform {

namespace {
constexpr int kHoldMs = 30000;
}

void TestStopPoint(const char* point) {
  static const char* wanted = std::getenv(kTestStopVariable);
  if (wanted == nullptr || std::strcmp(wanted, point) != 0) return;
  wanted = nullptr;
  // SIGCONT, caught for the hold, lets the run go on.
  struct sigaction go_on {}, old {};
  go_on.sa_handler = [](int) {};
  sigemptyset(&go_on.sa_mask);
  sigaction(SIGCONT, &go_on, &old);
  // Every signal is blocked from before the line is written until the wait
  // starts, so that one sent as soon as the line is read still ends the
  // wait early rather than being handled before it begins.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  std::string line = std::string(kTestStopVariable) + " " + point + "\n";
  WriteAll(STDERR_FILENO, line);
  const timespec longest{kHoldMs / 1000, 0};
  ppoll(nullptr, 0, &longest, &before);  // returns early when a signal is handled
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGCONT, &old, nullptr);
}

}  // namespace platform
