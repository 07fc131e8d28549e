// The one ending for file failures that a program does not test on the spot:
// a program's main hands the way its run ended to FinishRun, which for a
// failure runs the registered clean-up (giving the terminal back), removes
// the temporary files of the clean-up registry, writes "Runtime error N:
// what: reason" on standard error and gives N as the exit code. Nothing else
// ends the process.
#ifndef PLATFORM_FATAL_H_
#define PLATFORM_FATAL_H_

#include <string>
#include <utility>

#include "platform/doserror.h"
#include "platform/failure.h"

namespace platform {

// Registers a function that FinishRun calls before writing its line (at most
// one; a later call replaces it). Used to restore the terminal.
void SetExitCleanup(void (*cleanup)());
// The function registered now, or nullptr.
void (*ExitCleanup())();

// Runs the registered clean-up once (also safe to call from normal exits).
void RunExitCleanup();

// How a run ended: with an exit code of its own, or with a failure it did
// not test on the spot (the exit code is then the failure's DOS number).
struct [[nodiscard]] RunEnd {
  int code = 0;
  Failure failure;
  RunEnd(int exit_code = 0) : code(exit_code) {}  // a plain exit code is an ending
  RunEnd(Failure f) : code(f.code), failure(std::move(f)) {}  // and so is a failure
};

// The exit code for main to return. For a failure: the clean-up, the
// temporaries removed, standard output flushed, the "Runtime error" line on
// standard error; an ending with no failure only gives its code.
int FinishRun(const RunEnd& end);

// The reason told for a failure given as the DOS error number code: the
// system's wording of err where err gives that number for op (a disk error
// is not told as a missing file), otherwise the wording of the errno that
// stands for the number.
std::string ReasonFor(int code, int err, IoOp op);

}  // namespace platform

#endif  // PLATFORM_FATAL_H_
