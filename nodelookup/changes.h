// --changes OLD NEW: what changed from one nodelist to another (any two
// lists of any network, read whole, no index): the entries new, gone and
// changed by address, each with what changed (formats/nodelist_changes.h),
// as text in 80 columns or as JSON Lines.
#ifndef NODELOOKUP_CHANGES_H_
#define NODELOOKUP_CHANGES_H_

#include "nodelookup/options.h"
#include "platform/fatal.h"

namespace nodelookup {

// Reads the two lists the operands name and writes the report to standard
// output; a list that cannot be read is told on standard error (exit 2).
platform::RunEnd RunChanges(const Options& options);

}  // namespace nodelookup

#endif  // NODELOOKUP_CHANGES_H_
