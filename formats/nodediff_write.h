// Writing nodelist difference files: the commands that turn one list into
// another (the format is in formats/nodediff.h), found fast on lists of any
// size. Every line is hashed; lines that stand once in each list and in the
// same order in both anchor the script; runs of equal lines are extended
// from each anchor; what is left between two anchors is compared line by
// line with a bounded O(ND) search, and a stretch that needs too many edits
// for it is dropped and added whole. Copied lines are compared byte for
// byte, so that the script is right whatever the hashes say.
#ifndef FORMATS_NODEDIFF_WRITE_H_
#define FORMATS_NODEDIFF_WRITE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace formats {

// The largest count of one command; a longer run is written as several.
inline constexpr std::size_t kMaxDiffCount = 32767;

// A difference file made, and what its commands do.
struct MadeDiff {
  std::string text;  // lines ended CR LF, no Ctrl-Z
  std::size_t copied = 0, dropped = 0, added = 0;  // lines of each kind
  std::size_t commands = 0;                        // command lines
};

// The difference file from old_list to new_list, both in the in-memory form
// (every line ended CR LF, no Ctrl-Z: see NormalizeLines): its first line is
// old_list's first line, then the commands. Up to threads threads hash,
// pair and compare the lines; the script is the same on any number. Lists
// of 4 GiB and more are dropped and added whole.
MadeDiff MakeNodediff(std::string_view old_list, std::string_view new_list, int threads = 1);

}  // namespace formats

#endif  // FORMATS_NODEDIFF_WRITE_H_
