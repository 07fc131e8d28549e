/*
 * Builds failure values from an errno or an already known DOS number and turns them into message
 * text, with RuntimeErrorLine extending what FailureWhat gives.
 */
#include "platform/failure.h"

#include <cstring>
#include <utility>

#include "platform/fatal.h"
#include "platform/text.h"

namespace platform {

Failure FailureFromErrno(int err, IoOp op, std::string action, std::string path) {
  // The system's text is copied into a std::string here, so a later strerror call cannot change
  // it.
  return {DosErrorFromErrno(err, op), std::move(action), std::move(path), std::strerror(err)};
}

Failure FailureFromCode(int code, int err, IoOp op, std::string action, std::string path) {
  return {code, std::move(action), std::move(path), ReasonFor(code, err, op)};
}

std::string FailureWhat(const Failure& f) {
  if (f.path.empty()) return f.action;
  if (f.action.empty()) return EscapeInput(f.path);
  return f.action + " " + EscapeInput(f.path);
}

std::string RuntimeErrorLine(const Failure& f) {
  std::string line = "Runtime error " + std::to_string(f.code) + ": " + FailureWhat(f);
  if (!f.reason.empty()) line += ": " + f.reason;
  return line;
}

}  // namespace platform
