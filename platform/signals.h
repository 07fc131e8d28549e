// The signals that end a process by default, handled alike for the whole run:
// one handler gives back what the run holds (it calls the restorers
// registered here, such as the terminal's modes and screen or the console
// colour), removes the temporary files of the clean-up registry, and then
// lets the signal end the process with its default action, so that the
// shell sees which signal it was; once the run has put an output in place,
// those that are no crash are held instead, and the run goes on to its own
// end (HoldEndingSignals). A signal the program was started to ignore stays
// ignored. The crash signals run on a stack of their own, so that a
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

// Holds the ending signals, but for the crash signals (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), from now until the process
// ends: one that comes is noted and the handler returns, so that the run
// goes on to its own end and exit code. An output put in place (replace.h)
// begins the hold just before its rename: from then on the run has changed
// something, and only its exit code may tell what (exit 0: every output is
// new), never a signal. A held signal is dropped, never raised again: a run
// that completes ends with 0, and one that fails after the hold began
// (another output that cannot be written) ends with its failure code, as it
// would have without the signal. The hold is the whole process's, whichever
// thread the signal comes to (a flag, not a signal mask), and not a forked
// child's. SIGKILL, which cannot be handled, still ends the run at once.
// Harmless when done before.
void HoldEndingSignals();

// The first signal held since the hold began, or 0.
int HeldSignal();

// Gives the calling thread a stack of its own for the crash signals, kept
// until the thread ends (a thread without one that overflows its stack is
// ended by the system with nothing given back). Harmless when the thread
// has one already.
void UseSignalStackOnThisThread();

}  // namespace platform

#endif  // PLATFORM_SIGNALS_H_
