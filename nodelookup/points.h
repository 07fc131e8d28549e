// The pointlists nodelookup reads beside a list (--pointlist, --zone): each
// read whole and its points merged with the list's entries after their
// bosses (formats/pointlist.h), what the merge tells written on standard
// error, "nodelookup: FILE:LINE: why" (the first 20, then a count), the
// points kept or left out as the merge decides.
#ifndef NODELOOKUP_POINTS_H_
#define NODELOOKUP_POINTS_H_

#include <memory>
#include <string_view>
#include <vector>

#include "formats/pointlist.h"
#include "nodelookup/options.h"
#include "platform/fatal.h"
#include "platform/wholefile.h"

namespace nodelookup {

struct PointedList {
  std::vector<std::unique_ptr<platform::WholeFile>> files;  // the pointlists' bytes, which the entries view
  std::vector<formats::ListedEntry> entries;
};

// The list's entries with the points of options.pointlists (none read when
// none is given: the list's own entries and Point lines); a message on
// standard error and the exit code when a pointlist cannot be read.
platform::RunEnd ReadPointed(const Options& options, std::string_view list, PointedList* out);

}  // namespace nodelookup

#endif  // NODELOOKUP_POINTS_H_
