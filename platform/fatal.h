// The one exit for file failures that a program does not test on the spot:
// "Runtime error N: what: reason" on standard error, exit code N, after the
// registered clean-up (giving the terminal back) has run and the temporary
// files of the clean-up registry are removed.
#ifndef PLATFORM_FATAL_H_
#define PLATFORM_FATAL_H_

#include <string>

namespace platform {

// DOS-style error numbers used as exit codes.
enum DosError : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kDiskReadError = 100,
  kDiskWriteError = 101,
};

enum class IoOp { kOpen, kCreate, kRead, kWrite, kSeek, kClose, kOther };

// The nearest DOS error number for an errno value met during op.
int DosErrorFromErrno(int err, IoOp op);

// The DOS name of an error number ("access denied" for 5), or "error N".
std::string DosErrorText(int code);

// Registers a function that Fatal-style exits call before writing their line
// (at most one; a later call replaces it). Used to restore the terminal.
void SetExitCleanup(void (*cleanup)());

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

}  // namespace platform

#endif  // PLATFORM_FATAL_H_
