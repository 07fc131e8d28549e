// Fuzz target: the whole-list reader. The input is a raw nodelist; its
// entries must stand at line starts in the list's order, their fields lie
// inside their lines, and they must be the entry lines that --verify's walk
// (the reading of KELMORN's scan) finds, with the same zone ordinal, net,
// node and kind. The list with LF line ends gives the same entries, and so
// does the list cut into pieces walked in turn (for any number of pieces).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodelist_file.h"
#include "fuzz/fuzz_support.h"
#include "nodelookup/verify.h"

namespace {

// A view that lies inside [from, to) of the bytes (an empty one may stand
// anywhere).
bool Inside(std::string_view v, const char* from, const char* to) {
  return v.empty() || (v.data() >= from && v.data() + v.size() <= to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  const formats::NodelistFile file = formats::ReadNodelistEntries(list);
  FUZZ_CHECK(file.end >= 0 && static_cast<std::size_t>(file.end) <= list.size());
  int64_t last_line = 0, last_offset = -1;
  for (const formats::NodelistEntry& e : file.entries) {
    FUZZ_CHECK(e.line > last_line && e.line <= file.lines);
    FUZZ_CHECK(e.offset > last_offset && e.offset < file.end);
    last_line = e.line;
    last_offset = e.offset;
    const char before = e.offset == 0 ? '\n' : list[static_cast<std::size_t>(e.offset) - 1];
    FUZZ_CHECK(before == '\r' || before == '\n' || (e.offset == 3 && list.starts_with("\xEF\xBB\xBF")));
    const char* from = list.data() + e.offset;
    const char* to = from;
    while (to < list.data() + list.size() && *to != '\r' && *to != '\n' && *to != '\x1a') ++to;
    for (std::string_view f : {e.keyword, e.number, e.system, e.location, e.sysop, e.phone, e.speed, e.flags})
      FUZZ_CHECK(Inside(f, from, to));
    FUZZ_CHECK(e.type <= formats::kDownEntry);
  }
  // Cut into pieces, each walked from the state the pieces before it give.
  for (std::size_t count : {std::size_t{2}, std::size_t{3}, std::size_t{7}, size / 4 + 1}) {
    std::vector<formats::NodelistPiece> pieces = formats::CutNodelist(list, count);
    std::vector<formats::PieceSummary> summaries;
    for (const formats::NodelistPiece& p : pieces) summaries.push_back(formats::SummarizePiece(list, p));
    formats::ChainPieces(pieces, summaries);
    std::size_t k = 0;
    for (const formats::NodelistPiece& p : pieces)
      formats::VisitPieceEntries(list, p, [&](const formats::NodelistEntry& e) {
        FUZZ_CHECK(k < file.entries.size());
        const formats::NodelistEntry& w = file.entries[k++];
        FUZZ_CHECK(e.line == w.line && e.offset == w.offset && e.type == w.type && e.ordinal == w.ordinal &&
                   e.zone == w.zone && e.region == w.region && e.net == w.net && e.hub == w.hub && e.node == w.node);
      });
    FUZZ_CHECK(k == file.entries.size());
  }
  if (list.starts_with("\xEF\xBB\xBF")) return 0;  // the walk of --verify takes no byte order mark

  const nodelookup::ListWalk walk = nodelookup::WalkNodelist(list);
  std::size_t i = 0;
  for (const nodelookup::ListLine& l : walk.lines) {
    if (!l.entry) continue;
    FUZZ_CHECK(i < file.entries.size());
    const formats::NodelistEntry& e = file.entries[i++];
    FUZZ_CHECK(e.offset == l.offset && e.line == l.number);
    FUZZ_CHECK(e.ordinal == l.expect.Zone && e.net == l.expect.Net && e.node == l.expect.Node &&
               e.type == l.expect.Type);
  }
  FUZZ_CHECK(i == file.entries.size());
  FUZZ_CHECK(walk.end == file.end);

  // CR LF and lone CRs as LF: the same entries, line by line.
  std::string lf;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (list[k] == '\r') {
      lf += '\n';
      if (k + 1 < list.size() && list[k + 1] == '\n') ++k;
    } else {
      lf += list[k];
    }
  }
  const formats::NodelistFile again = formats::ReadNodelistEntries(lf);
  FUZZ_CHECK(again.entries.size() == file.entries.size() && again.lines == file.lines);
  for (std::size_t k = 0; k < again.entries.size(); ++k) {
    FUZZ_CHECK(again.entries[k].line == file.entries[k].line && again.entries[k].zone == file.entries[k].zone &&
               again.entries[k].flags == file.entries[k].flags && again.entries[k].sysop == file.entries[k].sysop);
  }
  return 0;
}
