/*
 * Reads the pointlists in the order given, merges them all with the list in one call, and tells
 * the merge's problems, which do not fail the run. A file that cannot be read ends the run before
 * the merge.
 */
#include "nodelookup/points.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace nodelookup {

platform::RunEnd ReadPointed(const Options& options, std::string_view list, PointedList* out) {
  std::vector<formats::PointlistBytes> given;
  for (const std::string& name : options.pointlists) {
    auto file = std::make_unique<platform::WholeFile>();
    const platform::WholeFileResult read = platform::ReadWholeFile(name, platform::kNoSizeLimit, file.get());
    if (read.fault == platform::WholeFileFault::kOpen) {
      std::fprintf(stderr, "%s: cannot open %s: %s\n", kProgramName, platform::EscapeInput(name).c_str(),
                   read.failure.reason.c_str());
      return kExitError;
    }
    if (read.fault != platform::WholeFileFault::kNone) return read.failure;
    given.push_back({name, file->bytes()});
    // The view taken above stays good: the move hands over the pointer, and the WholeFile itself
    // stays where it is.
    out->files.push_back(std::move(file));
  }
  formats::MergedList merged = formats::MergePoints(list, given, options.point_zone);
  for (const std::string& line : formats::ProblemLines(merged.problems))
    std::fprintf(stderr, "%s: %s\n", kProgramName, line.c_str());
  out->entries = std::move(merged.entries);
  return kExitOk;
}

}  // namespace nodelookup
