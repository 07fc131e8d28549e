// The one exit for file failures that a program does not test on the spot:
// "Runtime error N: what: reason" on standard error, exit code N, after the
// registered clean-up (giving the terminal back) has run and the temporary
// files of the clean-up registry are removed.
#ifndef PLATFORM_FATAL_H_
#define PLATFORM_FATAL_H_

#include <string>

#include "platform/doserror.h"

namespace platform {

// Registers a function that Fatal-style exits call before writing their line
// (at most one; a later call replaces it). Used to restore the terminal.
void SetExitCleanup(void (*cleanup)());
// The function registered now, or nullptr.
void (*ExitCleanup())();

// Runs the registered clean-up once (also safe to call from normal exits).
void RunExitCleanup();

// Ends the process with exit code `code`: the last step of RuntimeError and
// of a program's own error exits. A fuzz target puts a function that throws
// in its place, so that a run that fails unwinds back to the target; the
// programs never replace it.
[[noreturn]] void ExitRun(int code);
void SetExitRunHook(void (*hook)(int code));

// Writes "Runtime error <code>: <what>[: <reason>]" and exits with code.
[[noreturn]] void RuntimeError(int code, const std::string& what, const std::string& reason = "");

// RuntimeError for a failed call whose errno is err.
[[noreturn]] void RuntimeErrorErrno(int err, IoOp op, const std::string& what);

// The reason told for a failure given as the DOS error number code: the
// system's wording of err where err gives that number for op (a disk error
// is not told as a missing file), otherwise the wording of the errno that
// stands for the number.
std::string ReasonFor(int code, int err, IoOp op);

// RuntimeError for a failure an Open or Create function gave as code, with
// errno still telling why.
[[noreturn]] void RuntimeErrorCode(int code, IoOp op, const std::string& what);

// A failure kept to end the run with later, on the thread that may end it
// (a scanning thread records one; the calling thread ends the run by it).
struct RunFailure {
  int code = 0;  // the DOS error number; 0: none
  std::string what;
  std::string reason;
};
RunFailure FailureFromErrno(int err, IoOp op, const std::string& what);
[[noreturn]] void RuntimeError(const RunFailure& failure);

}  // namespace platform

#endif  // PLATFORM_FATAL_H_
