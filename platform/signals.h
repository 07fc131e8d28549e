// The signals that end a process by default, handled alike for the whole run:
// one handler gives back what the run holds (it calls the restorers
// registered here, such as the terminal's modes and screen or the console
// colour), removes the temporary files of the clean-up registry, and then
// lets the signal end the process with its default action, so that the
// shell sees which signal it was. A signal the program was started to ignore
// stays ignored. The crash signals run on a stack of their own, so that a
// stack overflow is handled too: the main thread's is set up with the
// handler, and every other thread of the run sets up its own at its start.
#ifndef PLATFORM_SIGNALS_H_
#define PLATFORM_SIGNALS_H_

#include <span>

namespace platform {

// Every signal whose default action ends the process (SIGKILL aside, which
// cannot be handled): SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT,
// SIGBUS, SIGFPE, SIGSEGV, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
// SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS and the others of the system,
// the real-time signals included.
std::span<const int> EndingSignals();

// Installs the handler for every ending signal; harmless when done before.
void HandleEndingSignals();

// Registers an async-signal-safe function that the handler calls before it
// removes the temporary files (in the order registered, each at most once;
// a function registered twice is kept once). Up to 8.
void AddSignalRestorer(void (*restore)());

// Gives the calling thread a stack of its own for the crash signals, kept
// until the thread ends (a thread without one that overflows its stack is
// ended by the system with nothing given back). Harmless when the thread
// has one already.
void UseSignalStackOnThisThread();

}  // namespace platform

#endif  // PLATFORM_SIGNALS_H_
