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

// The fields of an entry line as NodelistEntry holds them (keyword to
// flags), the others left alone; gives the commas found among the first
// seven.
int SplitEntryFields(std::string_view line, NodelistEntry* e);

// ---- Inline implementation.

template <typename Visit>
NodelistFile VisitNodelistEntries(std::string_view bytes, Visit&& visit) {
  return VisitNodelistLines(bytes, visit, [](std::string_view, int64_t) {});
}

template <typename Visit, typename Other>
NodelistFile VisitNodelistLines(std::string_view bytes, Visit&& visit, Other&& other) {
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  NodelistFile file;
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* p = begin;
  if (bytes.starts_with(kByteOrderMark)) p += kByteOrderMark.size();
  NodelistWalk walk;
  NodelistEntry e;
  while (p < end && *p != platform::kCtrlZ) {
    const char* stop = platform::FindLineStop(p, end, /*lf_ends_line=*/true);
    const std::string_view line(p, static_cast<std::size_t>(stop - p));
    ++file.lines;
    if (!IsCommentLine(line)) {
      // The walk's keyword and number as SplitScanFields gives them (a field
      // counts when a comma follows it), from the fields split once where the
      // line is no longer than the part the scan reads.
      const int commas = SplitEntryFields(line, &e);
      std::string_view keyword, number;
      if (line.size() <= kNodelistLineKept) {
        if (commas >= 1) keyword = platform::TrimView(e.keyword);
        if (commas >= 2) number = platform::TrimView(e.number);
      } else {
        const ScanFields f = SplitScanFields(line.substr(0, kNodelistLineKept));
        keyword = f.keyword;
        number = f.number;
      }
      const uint8_t type = KeywordEntryType(keyword);
      if (WalkLine(walk, type, number)) {
        e.line = file.lines;
        e.offset = p - begin;
        e.type = type;
        e.ordinal = walk.zone;
        e.zone = walk.zone_number;
        e.region = walk.region;
        e.net = walk.net;
        e.hub = walk.hub;
        e.node = walk.node;
        visit(static_cast<const NodelistEntry&>(e));
      } else {
        other(line, file.lines);
      }
    }
    p = stop;
    if (p < end && *p == '\r') {
      ++p;
      if (p < end && *p == '\n') ++p;
    } else if (p < end && *p == '\n') {
      ++p;
    }
  }
  file.end = p - begin;
  return file;
}

}  // namespace formats

#endif  // FORMATS_NODELIST_FILE_H_
