// One run of nodebrowse: the list found and read, the terminal checked, the
// screen taken, keys answered until q, and the terminal given back.
#ifndef NODEBROWSE_RUN_H_
#define NODEBROWSE_RUN_H_

#include "nodebrowse/options.h"

namespace nodebrowse {

// The exit code: kExitOk, kExitError or kExitNoTerminal; every message on
// standard error, written before the screen is taken or after it is given
// back.
int RunBrowser(const Options& options);

}  // namespace nodebrowse

#endif  // NODEBROWSE_RUN_H_
