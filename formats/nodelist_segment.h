// Segments: the branch of a nodelist that one coordinator publishes, cut out
// as a file in nodelist form, and merged back. A Zone, Region or Host line
// opens a branch that runs to the next line of the same or a higher tier; a
// Hub line opens one that runs to the next Hub, Host, Region or Zone line
// (FTS-5000). A segment's first line is a comment of its own,
//   ;A Nodelist segment for Net 2:240 -- Day number 003 : 12345
// (the day that of the list it was cut from, left out where the list's
// first line names none), its CRC taken over the lines after it as a
// list's is. Lists and segments are in the in-memory form of
// formats/nodediff.h (lines ended CR LF, no Ctrl-Z). Documented in
// docs/nodelist.md.
#ifndef FORMATS_NODELIST_SEGMENT_H_
#define FORMATS_NODELIST_SEGMENT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats {

enum class Tier { kZone, kRegion, kNet, kHub };

// A branch as named: "2:" a zone, "2:24" a region (or the net of that
// number where no region has it), "2:240/0" a net, "2:240/5" a hub.
struct BranchAddress {
  Tier tier = Tier::kZone;
  bool region_or_net = false;  // "Z:N": a region first, else a net
  uint16_t zone = 0, net = 0, node = 0;  // net: the region's number for a region
};

// The address read from text, or nothing when it is none of the forms.
std::optional<BranchAddress> ParseBranchAddress(std::string_view text);

// "Zone 2", "Region 2:24", "Net 2:240", "Hub 2:240/5".
std::string BranchName(const BranchAddress& a);

// A branch found in a list: its byte range, lines from the entry that opens
// it up to the next line of the same or a higher tier (or the end).
struct Branch {
  BranchAddress address;  // region_or_net resolved
  std::size_t begin = 0, end = 0;
  std::size_t first_line = 0, lines = 0;  // 1-based line of its entry; its number of lines
};

// The branch of list that address names, or nothing.
std::optional<Branch> FindBranch(std::string_view list, const BranchAddress& address);

// The segment file of the branch: its header line and the branch's lines
// (no Ctrl-Z). day 0 leaves the day out of the header.
std::string MakeSegment(std::string_view list, const Branch& branch, int day);

// A segment file read back: what branch it holds and its lines.
struct Segment {
  std::string fault;  // why it is no segment; "" when it is one
  BranchAddress address;
  std::string_view body;  // its lines after the header
};

// Reads a segment in the in-memory form: its header must carry the CRC of
// its lines and the address of its branch ("... for Net 2:240 ..."), its
// first line after the header must be the entry that opens that branch,
// and no later line may open a branch of the same or a higher tier.
Segment ReadSegment(std::string_view segment);

// The list with branch replaced by body, the CRC in its first line
// recomputed (a first line without one is kept as it is).
std::string MergeSegment(std::string_view list, const Branch& branch, std::string_view body);

// The first line with the CRC after its last ":" set to crc.
std::string WithHeaderCrc(std::string_view first_line, uint16_t crc);

}  // namespace formats

#endif  // FORMATS_NODELIST_SEGMENT_H_
