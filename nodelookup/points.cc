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
    out->files.push_back(std::move(file));
  }
  formats::MergedList merged = formats::MergePoints(list, given, options.point_zone);
  const std::size_t shown = std::min(merged.problems.size(), platform::kProblemsShown);
  for (std::size_t i = 0; i < shown; ++i) {
    const formats::PointlistProblem& p = merged.problems[i];
    std::fprintf(stderr, "%s: %s:%lld: %s\n", kProgramName, platform::EscapeInput(p.file).c_str(),
                 static_cast<long long>(p.line), p.message.c_str());
  }
  if (merged.problems.size() > shown)
    std::fprintf(stderr, "%s: ... and %zu more problems in the pointlists\n", kProgramName,
                 merged.problems.size() - shown);
  out->entries = std::move(merged.entries);
  return kExitOk;
}

}  // namespace nodelookup
