/*
 * Picks a thread count: a valid environment setting wins, else the smaller of the hardware and
 * affinity counts.
 */
#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace platform {

int UsableProcessors() {
  // hardware_concurrency may return 0 when the count is unknown.
  int n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#if defined(CPU_COUNT)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    n = std::min(n, CPU_COUNT(&allowed));
#endif
  return n;
}

int WorkThreadsFrom(const char* name, int max) {
  if (const char* env = std::getenv(name)) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    // "8x", "" and "0" fall through; strtol saturates on overflow, so min with max must precede
    // the narrowing.
    if (end != env && *end == '\0' && n >= 1) return static_cast<int>(std::min<long>(n, max));
  }
  return UsableProcessors();
}

}  // namespace platform
