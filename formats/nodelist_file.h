// A whole raw nodelist walked into its entries: each zone, region, host, hub
// and node line with its address (the zone number of its ZONE line, its net
// and node), its kind, its line number and byte offset, its eight fields as
// views into the list's bytes (underscores kept) and, from the walk, its
// region and hub. Lines end at CR LF, a lone CR or a lone LF; a Ctrl-Z or
// the bytes' end ends the list (a missing Ctrl-Z is taken); a UTF-8 byte
// order mark at the start is passed over. An entry's kind and number come
// from its line's first 255 characters through formats/nodelist.h, as
// KELMORN's scan takes them, so that an index and the list agree; its other
// fields are the whole line's. Documented in docs/nodelist.md.
#ifndef FORMATS_NODELIST_FILE_H_
#define FORMATS_NODELIST_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/nodelist.h"
#include "platform/text.h"
#include "platform/textfile.h"

namespace formats {

struct NodelistEntry {
  int64_t line = 0;    // 1-based
  int64_t offset = 0;  // of the line's first byte in the list
  uint8_t type = 0;    // EntryType
  uint8_t ordinal = 0;  // the ZONE sections so far, as in KELMORN.DAT
  uint16_t zone = 0;    // the number on the ZONE line above, 0 before one
  uint16_t region = 0;  // the REGION line above (a zone's own number right under it)
  uint16_t net = 0;
  uint16_t hub = 0;  // the Hub above in this net, 0 before one
  uint16_t node = 0;
  uint16_t point = 0;  // 0 for the list's own entries; a point's number (formats/pointlist.h)
  // The fields as written: a field ends at the next comma or the line's
  // end; flags are all that follows the seventh comma.
  std::string_view keyword, number, system, location, sysop, phone, speed, flags;
};

struct NodelistFile {
  std::vector<NodelistEntry> entries;  // in the list's order
  int64_t lines = 0;                   // every line, comments included
  int64_t end = 0;                     // where the list ends (its Ctrl-Z or its end)
};

// Walks the list's bytes; the entries' views point into bytes, which must
// outlive them.
NodelistFile ReadNodelistEntries(std::string_view bytes);

// The same walk handing each entry to visit(const NodelistEntry&) as it is
// read, none kept (for outputs that write a whole list as they go); gives
// the list's lines and end, entries left empty.
template <typename Visit>
NodelistFile VisitNodelistEntries(std::string_view bytes, Visit&& visit);

// The same walk handing also every other line that is no comment to
// other(std::string_view line, int64_t number): the lines the walk takes
// for no entry, such as the Point lines of a list in point format under the
// entry of their boss (FTS-5002).
template <typename Visit, typename Other>
NodelistFile VisitNodelistLines(std::string_view bytes, Visit&& visit, Other&& other);

// A piece of the list for walks side by side: from a line start to the
// next piece's, with the walk as it stands at the piece's first line and
// the lines before it. The walk of the pieces in turn is the list's walk.
struct NodelistPiece {
  std::size_t from = 0, to = 0;  // byte offsets in the list
  NodelistWalk walk;
  int64_t lines_before = 0;
};

// The list cut into at most count pieces of about the same size, each
// beginning after a line feed (every such byte starts a line), the BOM
// passed over; walk and lines_before are still to be found (SummarizePiece).
std::vector<NodelistPiece> CutNodelist(std::string_view bytes, std::size_t count);

// What a piece does to the walk, found by reading only the lines that can
// move it (a Zone, Region, Host or Hub line: their first byte tells), and
// its lines; whether a Ctrl-Z ends the list in it.
struct PieceSummary {
  int64_t lines = 0;
  bool ends = false;   // a Ctrl-Z at a line start: no later piece counts
  uint8_t zones = 0;   // the ZONE lines, up to kMaxZoneOrdinal
  NodelistWalk walk;   // from a zero walk, with which of it was set:
  bool zone_number = false, region = false, net = false, hub = false;
};
PieceSummary SummarizePiece(std::string_view bytes, const NodelistPiece& piece);

// Sets each piece's walk and lines_before from the summaries in turn; drops
// the pieces after one a Ctrl-Z ends.
void ChainPieces(std::vector<NodelistPiece>& pieces, const std::vector<PieceSummary>& summaries);

// The walk of one piece (VisitNodelistLines on its lines alone), handing
// each entry to visit as the whole walk does; the piece's walk and
// lines_before must be set.
template <typename Visit>
void VisitPieceEntries(std::string_view bytes, const NodelistPiece& piece, Visit&& visit);

// The fields of an entry line as NodelistEntry holds them (keyword to
// flags), the others left alone; gives the commas found among the first
// seven.
int SplitEntryFields(std::string_view line, NodelistEntry* e);

// ---- Inline implementation.

template <typename Visit>
NodelistFile VisitNodelistEntries(std::string_view bytes, Visit&& visit) {
  return VisitNodelistLines(bytes, visit, [](std::string_view, int64_t) {});
}

namespace nodelist_detail {

// One line of the walk: the entry it is, handed to visit, or handed to
// other; comments pass.
template <typename Visit, typename Other>
inline void WalkOneLine(std::string_view line, int64_t number, int64_t offset, NodelistWalk& walk, NodelistEntry& e,
                        Visit& visit, Other& other) {
  if (IsCommentLine(line)) return;
  // The walk's keyword and number as SplitScanFields gives them (a field
  // counts when a comma follows it), from the fields split once where the
  // line is no longer than the part the scan reads.
  const int commas = SplitEntryFields(line, &e);
  std::string_view keyword, num;
  if (line.size() <= kNodelistLineKept) {
    if (commas >= 1) keyword = platform::TrimView(e.keyword);
    if (commas >= 2) num = platform::TrimView(e.number);
  } else {
    const ScanFields f = SplitScanFields(line.substr(0, kNodelistLineKept));
    keyword = f.keyword;
    num = f.number;
  }
  const uint8_t type = KeywordEntryType(keyword);
  if (WalkLine(walk, type, num)) {
    e.line = number;
    e.offset = offset;
    e.type = type;
    e.ordinal = walk.zone;
    e.zone = walk.zone_number;
    e.region = walk.region;
    e.net = walk.net;
    e.hub = walk.hub;
    e.node = walk.node;
    visit(static_cast<const NodelistEntry&>(e));
  } else {
    other(line, number);
  }
}

// The lines from p to end walked in turn; gives where the walk stopped (a
// Ctrl-Z at a line start, or end).
template <typename Visit, typename Other>
inline const char* WalkLines(const char* begin, const char* p, const char* end, NodelistWalk& walk, int64_t& lines,
                             Visit& visit, Other& other) {
  NodelistEntry e;
  while (p < end && *p != platform::kCtrlZ) {
    const char* stop = platform::FindLineStop(p, end, /*lf_ends_line=*/true);
    ++lines;
    WalkOneLine(std::string_view(p, static_cast<std::size_t>(stop - p)), lines, p - begin, walk, e, visit, other);
    p = stop;
    if (p < end && *p == '\r') {
      ++p;
      if (p < end && *p == '\n') ++p;
    } else if (p < end && *p == '\n') {
      ++p;
    }
  }
  return p;
}

}  // namespace nodelist_detail

template <typename Visit, typename Other>
NodelistFile VisitNodelistLines(std::string_view bytes, Visit&& visit, Other&& other) {
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  NodelistFile file;
  const char* const begin = bytes.data();
  const char* p = begin;
  if (bytes.starts_with(kByteOrderMark)) p += kByteOrderMark.size();
  NodelistWalk walk;
  p = nodelist_detail::WalkLines(begin, p, begin + bytes.size(), walk, file.lines, visit, other);
  file.end = p - begin;
  return file;
}

template <typename Visit>
void VisitPieceEntries(std::string_view bytes, const NodelistPiece& piece, Visit&& visit) {
  NodelistWalk walk = piece.walk;
  int64_t lines = piece.lines_before;
  auto other = [](std::string_view, int64_t) {};
  nodelist_detail::WalkLines(bytes.data(), bytes.data() + piece.from, bytes.data() + piece.to, walk, lines, visit,
                             other);
}

}  // namespace formats

#endif  // FORMATS_NODELIST_FILE_H_
