// statusdat's steps: show the nodelist directory of a Status.Dat, set it in
// an existing one (only the length byte and the directory's bytes of the
// first record change; the file is replaced whole), or make a new one. Each
// gives its exit code and the lines for standard output and standard error.
#ifndef STATUSDAT_STEPS_H_
#define STATUSDAT_STEPS_H_

#include <string>

#include "formats/locate.h"
#include "platform/failure.h"
#include "statusdat/cmdline.h"

namespace statusdat {

struct Outcome {
  int code = 0;
  std::string out;  // lines for standard output
  std::string err;  // lines for standard error
  platform::Failure failure;  // a failed file operation: the run ends with it, nothing else shown
};

// Runs a kShow, kSet or kCreate command line; where is the search for
// Status.Dat when the command line names no file.
Outcome RunCommand(const CommandLine& c, const formats::StatusSearch& where);

}  // namespace statusdat

#endif  // STATUSDAT_STEPS_H_
