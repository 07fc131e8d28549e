// The standard descriptors at the start of a run. A program started with
// standard input, output or error closed (as some job wrappers do) would
// hand that number to the first file it opens, and its console lines would
// be written into that file; so each closed one is opened on /dev/null
// before anything else is opened.
#ifndef PLATFORM_STDFDS_H_
#define PLATFORM_STDFDS_H_

namespace platform {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (input
// read-only, the others write-only). Gives false when one could not be.
bool OpenClosedStandardDescriptors();

}  // namespace platform

#endif  // PLATFORM_STDFDS_H_
