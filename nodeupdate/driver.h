// nodeupdate's run from its command line to its exit code: the options, the
// nodelist directory (--dir, else the one Status.Dat names), the process
// readied (standard descriptors, signals, temporary names) and the
// directory's lock taken, then the update.
#ifndef NODEUPDATE_DRIVER_H_
#define NODEUPDATE_DRIVER_H_

#include "platform/fatal.h"

namespace nodeupdate {

// The exit code, or the failure that ends the run (for main to end it with).
platform::RunEnd RunNodeupdate(int argc, char** argv);

}  // namespace nodeupdate

#endif  // NODEUPDATE_DRIVER_H_
