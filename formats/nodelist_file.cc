/*
 * Splits nodelist lines into entries, and prepares a list for being walked in pieces. CutNodelist
 * divides the bytes at line ends, SummarizePiece walks one piece as if nothing came before it and
 * notes what it sets, and ChainPieces adds the summaries up to give each piece its starting state.
 * A summary needs nothing from the other pieces; the chaining needs the summaries in the pieces'
 * order.
 */
#include "formats/nodelist_file.h"

#include <algorithm>
#include <cstring>

namespace formats {

// Returns the number of commas found, at most seven. The field after the last one found takes the
// rest of the line and later fields are empty: ",11,Ann" returns 2, with an empty keyword, number
// "11" and system "Ann".
int SplitEntryFields(std::string_view line, NodelistEntry* e) {
  std::size_t comma[7];
  const int found = nodelist_detail::FindCommas(line, comma, 7);
  std::string_view* const fields[] = {&e->keyword, &e->number, &e->system,
                                      &e->location, &e->sysop,  &e->phone, &e->speed};
  std::size_t begin = 0;
  for (int k = 0; k < 7; ++k) {
    if (k < found) {
      *fields[k] = line.substr(begin, comma[k] - begin);
      begin = comma[k] + 1;
    } else {
      *fields[k] = k == found ? line.substr(begin) : std::string_view();
      begin = line.size();
    }
  }
  e->flags = found == 7 ? line.substr(begin) : std::string_view();
  return found;
}

NodelistFile ReadNodelistEntries(std::string_view bytes) {
  std::vector<NodelistEntry> entries;
  // About one entry in every 64 bytes of a real list.
  entries.reserve(bytes.size() / 64 + 1);
  NodelistFile file = VisitNodelistEntries(bytes, [&](const NodelistEntry& e) { entries.push_back(e); });
  file.entries = std::move(entries);
  return file;
}

}  // namespace formats

namespace formats {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// True when a line may be a Zone, Region, Host or Hub line: its first byte
// above a blank is one of their first letters, or from 128 up (which the
// national table may upper-case).
bool MayMoveWalk(const char* p, const char* stop) {
  while (p < stop && static_cast<unsigned char>(*p) <= 32) ++p;
  if (p == stop) return false;
  const unsigned char c = static_cast<unsigned char>(*p);
  return c >= 128 || c == 'Z' || c == 'z' || c == 'R' || c == 'r' || c == 'H' || c == 'h';
}

}  // namespace

std::vector<NodelistPiece> CutNodelist(std::string_view bytes, std::size_t count) {
  const std::size_t start = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  std::vector<NodelistPiece> pieces;
  std::size_t from = start;
  for (std::size_t k = 1; k < count; ++k) {
    // Dividing first keeps the product within the size. 100 bytes in 4 pieces give targets 25, 50
    // and 75, each moved on past the next LF. A target that an earlier cut has already passed is
    // skipped, so fewer pieces may result.
    const std::size_t target = start + (bytes.size() - start) / count * k;
    if (target <= from) continue;
    const void* lf = std::memchr(bytes.data() + target, '\n', bytes.size() - target);
    if (lf == nullptr) break;
    const std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    // A cut at the very end would leave an empty last piece.
    if (cut >= bytes.size()) break;
    pieces.push_back({from, cut, {}, 0});
    from = cut;
  }
  pieces.push_back({from, bytes.size(), {}, 0});
  return pieces;
}

PieceSummary SummarizePiece(std::string_view bytes, const NodelistPiece& piece) {
  PieceSummary s;
  const char* const begin = bytes.data();
  const char* p = begin + piece.from;
  const char* const end = begin + piece.to;
  NodelistEntry e;
  auto visit = [&](const NodelistEntry& entry) {
    // A zone line settles region, net and hub too, a region or host line net and hub: the cases
    // fall through to mark them.
    switch (entry.type) {
      case kZoneEntry:
        s.zone_number = true;
        [[fallthrough]];
      case kRegionEntry:
        s.region = true;
        [[fallthrough]];
      case kHostEntry:
        s.net = true;
        [[fallthrough]];
      case kHubEntry:
        s.hub = true;
        break;
      default:
        break;
    }
  };
  auto other = [](std::string_view, int64_t) {};
  while (p < end && *p != platform::kCtrlZ) {
    const char* stop = platform::FindLineStop(p, end, /*lf_ends_line=*/true);
    ++s.lines;
    if (MayMoveWalk(p, stop))
      nodelist_detail::WalkOneLine(std::string_view(p, static_cast<std::size_t>(stop - p)), s.lines, 0, s.walk, e,
                                   visit, other);
    p = stop;
    if (p < end && *p == '\r') {
      ++p;
      if (p < end && *p == '\n') ++p;
    } else if (p < end && *p == '\n') {
      ++p;
    }
  }
  s.ends = p < end;
  s.zones = s.walk.zone;
  return s;
}

void ChainPieces(std::vector<NodelistPiece>& pieces, const std::vector<PieceSummary>& summaries) {
  NodelistWalk walk;
  int64_t lines = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Stored before this piece's own lines are added: after pieces of 40 and 35 lines, the third
    // has 75 before it.
    pieces[i].walk = walk;
    pieces[i].lines_before = lines;
    const PieceSummary& s = summaries[i];
    if (s.ends) {
      pieces.resize(i + 1);
      return;
    }
    lines += s.lines;
    // Summed as int and capped before the cast, so that the narrow type does not wrap.
    walk.zone = static_cast<uint8_t>(std::min<int>(walk.zone + s.zones, kMaxZoneOrdinal));
    if (s.zone_number) walk.zone_number = s.walk.zone_number;
    if (s.region) walk.region = s.walk.region;
    if (s.net) walk.net = s.walk.net;
    if (s.hub) walk.hub = s.walk.hub;
    walk.node = s.walk.node;
  }
}

}  // namespace formats
