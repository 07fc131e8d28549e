// A failed file operation as a value: its DOS error number (the exit code of
// the run it ends), the operation in words, the file and the system's reason.
// The file services, the text files, the replaced outputs, the directory lock
// and every reader of formats/ give one back instead of ending the process;
// it travels up to the program's main, which alone ends the run with it
// ("Runtime error N: cannot write ./KELMORN.DAT: No space left on device").
#ifndef PLATFORM_FAILURE_H_
#define PLATFORM_FAILURE_H_

#include <string>

#include "platform/doserror.h"

namespace platform {

struct [[nodiscard]] Failure {
  int code = 0;         // the DOS error number; 0: the operation succeeded
  std::string action;   // "cannot create", "cannot seek in", "cannot lock"
  std::string path;     // the file or directory, as the message names it; may be ""
  std::string reason;   // the system's text, "No space left on device"; may be ""

  bool failed() const { return code != 0; }
  explicit operator bool() const { return failed(); }
};

// No failure.
inline Failure Ok() { return {}; }

// A failure of op whose errno is err: the DOS number nearest to it and the
// system's text for it.
Failure FailureFromErrno(int err, IoOp op, std::string action, std::string path);

// A failure an Open or Create function gave as code, errno still telling
// why (a disk error is not told as a missing file).
Failure FailureFromCode(int code, int err, IoOp op, std::string action, std::string path);

// "cannot create ./KELMORN.DAT": the action and the path (escaped as input
// quoted in a message) joined.
std::string FailureWhat(const Failure& f);

// The line a program ends with: "Runtime error N: WHAT[: REASON]".
std::string RuntimeErrorLine(const Failure& f);

}  // namespace platform

#endif  // PLATFORM_FAILURE_H_
