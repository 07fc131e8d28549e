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
  std::string line = std::string(kTestStopVariable) + " " + point + "\n";
  WriteAll(STDERR_FILENO, line);
  poll(nullptr, 0, kHoldMs);  // returns early when a signal is handled
  sigaction(SIGCONT, &old, nullptr);
}

}  // namespace platform
