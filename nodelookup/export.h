// nodelookup --export: every entry of the list read whole (or those the
// ADDRESS patterns, --find and --flag select), with every field, the parsed
// flags and, with --cost COSTFILE, the cost KELMORN would give it, written
// to standard output as CSV (RFC 4180, a header row) or as JSON Lines.
#ifndef NODELOOKUP_EXPORT_H_
#define NODELOOKUP_EXPORT_H_

#include "nodelookup/options.h"
#include "platform/fatal.h"

namespace nodelookup {

platform::RunEnd RunExport(const Options& options);

}  // namespace nodelookup

#endif  // NODELOOKUP_EXPORT_H_
