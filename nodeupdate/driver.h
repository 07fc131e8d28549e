// nodeupdate's run from its command line to its exit code: the options, the
// nodelist directory (--dir, else the one Status.Dat names), the process
// readied (standard descriptors, signals, temporary names) and the
// directory's lock taken, then the update.
#ifndef NODEUPDATE_DRIVER_H_
#define NODEUPDATE_DRIVER_H_

namespace nodeupdate {

int RunNodeupdate(int argc, char** argv);

}  // namespace nodeupdate

#endif  // NODEUPDATE_DRIVER_H_
