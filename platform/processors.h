// How many threads a run shares its work among: the processors this
// process may run on (held to a taskset or a container's share), or the
// number a program's environment variable gives (KELMORN_THREADS,
// NODELOOKUP_THREADS).
#ifndef PLATFORM_PROCESSORS_H_
#define PLATFORM_PROCESSORS_H_

namespace platform {

// At least 1.
int UsableProcessors();

// The whole number from 1 up in the environment variable name, held to at
// most max; UsableProcessors() when it is not set or not such a number.
int WorkThreadsFrom(const char* name, int max);

}  // namespace platform

#endif  // PLATFORM_PROCESSORS_H_
