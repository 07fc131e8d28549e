// Fuzz target: the pointlist reader and the merge. The input is a pointlist
// (its first byte chooses the zone given for bosses without one); every
// point must lie on a line of its own inside the bytes, with its fields in
// that line, a number from 1 up and an address no other point has. Merged
// with a small list, each point stands after its boss's entry, and no more
// points stand there than were read; read as the nodelist itself, the merge
// keeps every entry of the whole-list walk in its order. The list with LF
// line ends gives the same points.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "formats/endpoints.h"
#include "formats/pointlist.h"
#include "fuzz/fuzz_support.h"

namespace {

const char kList[] =
    ";A Fuzz Nodelist -- Day number 100 : 00000\r\n"
    "Zone,7,Z,Here,Zed_Example,-Unpublished-,300\r\n"
    "Host,9999,N,Here,Hal_Example,-Unpublished-,300\r\n"
    ",10,T,Here,Ten_Example,-Unpublished-,300\r\n"
    "Point,4,P,Here,Own_Example,-Unpublished-,300\r\n"
    ",20,W,Here,Twe_Example,-Unpublished-,300\r\n";

bool Inside(std::string_view v, std::string_view in) {
  return v.empty() || (v.data() >= in.data() && v.data() + v.size() <= in.data() + in.size());
}

formats::FidoAddress AddressOf(const formats::NodelistEntry& e) { return {e.zone, e.net, e.node, e.point}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint16_t zone = data[0] % 2 == 0 ? 0 : 7;
  const std::string list(reinterpret_cast<const char*>(data) + 1, size - 1);
  const formats::Pointlist read = formats::ReadPointlist(list, zone);
  std::set<formats::FidoAddress> seen;
  int64_t last_line = 0;
  for (const formats::ListedEntry& p : read.points) {
    const formats::NodelistEntry& e = p.entry;
    FUZZ_CHECK(e.point != 0 && e.zone != 0);
    FUZZ_CHECK(e.line > last_line);
    last_line = e.line;
    FUZZ_CHECK(seen.insert(AddressOf(e)).second);
    FUZZ_CHECK(Inside(p.text, list) && p.text.data() == list.data() + e.offset);
    FUZZ_CHECK(p.text.find_first_of("\r\n\x1a") == std::string_view::npos);
    for (std::string_view f : {e.keyword, e.number, e.system, e.location, e.sysop, e.phone, e.speed, e.flags})
      FUZZ_CHECK(Inside(f, p.text));
    FUZZ_CHECK(e.type == formats::kPointEntry || e.type == formats::kPvtEntry || e.type == formats::kHoldEntry ||
               e.type == formats::kDownEntry);
  }
  for (const formats::PointlistProblem& p : read.problems) FUZZ_CHECK(p.line >= 1 && p.file.empty());

  const formats::PointlistBytes given[] = {{"IN", list}};
  const formats::MergedList merged = formats::MergePoints(kList, given, zone);
  const formats::MergedList alone = formats::MergePoints(kList, {}, 0);
  FUZZ_CHECK(merged.entries.size() <= alone.entries.size() + read.points.size());
  formats::FidoAddress boss{};
  for (const formats::ListedEntry& l : merged.entries) {
    const formats::NodelistEntry& e = l.entry;
    if (e.point == 0) {
      boss = AddressOf(e);
      continue;
    }
    FUZZ_CHECK(e.zone == boss.zone && e.net == boss.net && e.node == boss.node);
  }
  for (const formats::PointlistProblem& p : merged.problems) FUZZ_CHECK(p.file == "IN");

  // The input as the nodelist: its own entries as the walk reads them.
  const formats::NodelistFile walked = formats::ReadNodelistEntries(list);
  const formats::MergedList own = formats::MergePoints(list, {}, 0);
  std::size_t k = 0;
  for (const formats::ListedEntry& l : own.entries) {
    if (l.entry.point != 0) continue;
    FUZZ_CHECK(k < walked.entries.size() && l.entry.offset == walked.entries[k].offset);
    ++k;
  }
  FUZZ_CHECK(k == walked.entries.size());

  // CR LF and lone CRs as LF: the same points.
  std::string lf;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '\r') {
      lf += '\n';
      if (i + 1 < list.size() && list[i + 1] == '\n') ++i;
    } else {
      lf += list[i];
    }
  }
  const formats::Pointlist again = formats::ReadPointlist(lf, zone);
  FUZZ_CHECK(again.points.size() == read.points.size() && again.problems.size() == read.problems.size());
  for (std::size_t i = 0; i < again.points.size(); ++i) {
    FUZZ_CHECK(AddressOf(again.points[i].entry) == AddressOf(read.points[i].entry));
    FUZZ_CHECK(again.points[i].text == read.points[i].text);
  }
  return 0;
}
