// Pointlists (FTS-5002): the points (Z:N/F.P) of nodes, listed beside the
// nodelist. Two forms are read, mixed in one file if need be: the Boss form,
// a line "Boss,Z:N/F" followed by its points in nodelist form (field 1
// empty, Pvt, Hold, Down or Point, field 2 the point's number); and the
// Point form, a file in nodelist form whose node entries, under their Zone,
// Region or Host lines, are the bosses of the "Point,P,..." lines under
// them. What real lists do beyond the standard is taken: fields after a
// Boss line's address, a ".0" behind it, a boss without a zone (the zone
// given to the reader; without one the line is reported), the same point
// twice (the first kept, the rest reported once). Lines end and the list
// ends as a nodelist's do (formats/nodelist_file.h). Each point is an entry
// in the nodelist's own form, its fields split as a nodelist line's, its
// point number set; MergePoints puts the points of a set of pointlists after
// their bosses among a nodelist's entries. Documented in docs/pointlist.md.
#ifndef FORMATS_POINTLIST_H_
#define FORMATS_POINTLIST_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodelist_file.h"

namespace formats {

// The kind of a point entry (beside EntryType's codes); a point whose line
// says Pvt, Hold or Down takes that kind instead.
inline constexpr uint8_t kPointEntry = kEntryTypeCount;

// An entry with its whole line (no line end). For a point, entry.point is
// its number, zone, net and node are its boss's, and line and offset are in
// the file it came from.
struct ListedEntry {
  NodelistEntry entry;
  std::string_view text;
};

// A line of a pointlist that is taken in part or not at all.
struct PointlistProblem {
  std::string file;  // the pointlist's name (MergePoints), "" from ReadPointlist
  int64_t line = 0;  // 1-based
  std::string message;
};

struct Pointlist {
  // In the file's order, each address once; ordinal, region and hub 0 (the
  // boss's own are known from the nodelist alone).
  std::vector<ListedEntry> points;
  std::vector<PointlistProblem> problems;
};

// Reads a pointlist's bytes (the entries view them). zone: the zone of boss
// addresses written without one, 0 for none.
Pointlist ReadPointlist(std::string_view bytes, uint16_t zone);

// A pointlist given to MergePoints: its name in the problems, its bytes.
struct PointlistBytes {
  std::string_view name;
  std::string_view bytes;
};

struct MergedList {
  std::vector<ListedEntry> entries;
  std::vector<PointlistProblem> problems;
};

// Every entry of the nodelist in its order, its own Point lines under the
// node above them, and after each node's own points those of the
// pointlists, list by list, each in its file's order, taking its boss's
// ordinal, region and hub. A point already listed (by the nodelist or an
// earlier pointlist) is reported once and left out; so are the points of a
// boss that is not in the nodelist, one problem for each such boss. The
// problems come list by list, each list's in the order of its lines. The
// entries view the nodelist's and the pointlists' bytes.
MergedList MergePoints(std::string_view nodelist, std::span<const PointlistBytes> pointlists, uint16_t zone);

// The lines that tell a merge's problems, each without the program's name:
// "FILE:LINE: why" (the file's name escaped), the first
// platform::kProblemsShown, then "... and N more problems in the pointlists".
std::vector<std::string> ProblemLines(const std::vector<PointlistProblem>& problems);

}  // namespace formats

#endif  // FORMATS_POINTLIST_H_
