#include "formats/nodelist_file.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/textfile.h"

namespace formats {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text up to the next comma, and line moved past that comma (empty when
// none is left).
std::string_view NextField(std::string_view& line) {
  const std::size_t comma = line.find(',');
  const std::string_view field = line.substr(0, comma);
  line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  return field;
}

}  // namespace

void SplitEntryFields(std::string_view line, NodelistEntry* e) {
  e->keyword = NextField(line);
  e->number = NextField(line);
  e->system = NextField(line);
  e->location = NextField(line);
  e->sysop = NextField(line);
  e->phone = NextField(line);
  e->speed = NextField(line);
  e->flags = line;
}

NodelistFile ReadNodelistEntries(std::string_view bytes) {
  NodelistFile file;
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* p = begin;
  if (bytes.starts_with(kByteOrderMark)) p += kByteOrderMark.size();
  NodelistWalk walk;
  // About one entry in every 60 bytes of a real list.
  file.entries.reserve(bytes.size() / 64 + 1);
  while (p < end && *p != platform::kCtrlZ) {
    const char* stop = platform::FindLineStop(p, end, /*lf_ends_line=*/true);
    const std::string_view line(p, static_cast<std::size_t>(stop - p));
    ++file.lines;
    if (!IsCommentLine(line)) {
      const ScanFields f = SplitScanFields(line.substr(0, std::min(line.size(), kNodelistLineKept)));
      const uint8_t type = KeywordEntryType(f.keyword);
      if (WalkLine(walk, type, f.number)) {
        NodelistEntry& e = file.entries.emplace_back();
        e.line = file.lines;
        e.offset = p - begin;
        e.type = type;
        e.ordinal = walk.zone;
        e.zone = walk.zone_number;
        e.region = walk.region;
        e.net = walk.net;
        e.hub = walk.hub;
        e.node = walk.node;
        SplitEntryFields(line, &e);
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
