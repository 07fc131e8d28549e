// Fuzz target: the change report of a difference file from its commands
// (formats/nodelist_changes_diff.h). The input is an old list, a NUL byte,
// the bytes that make the script (two a command: C, D or A by the first,
// a count of 1 to 16 by the second) and, after another NUL byte, the lines
// the A commands add in turn; the old list's lines left at the end are
// copied. Applied to the old list, the script's report from its commands,
// where it gives one, is the full comparison's: the counts, and with the
// lines of duplicates wanted also the text and the JSON.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodediff.h"
#include "formats/nodelist_changes.h"
#include "formats/nodelist_changes_diff.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end + 1 - pos));
    pos = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  if (cut == std::string_view::npos) return 0;
  std::string_view rest = input.substr(cut + 1);
  const std::size_t cut2 = rest.find('\0');
  const std::string_view script = rest.substr(0, cut2);
  const std::string_view pool_raw = cut2 == std::string_view::npos ? std::string_view() : rest.substr(cut2 + 1);
  std::string old_store, pool_store;
  const std::string_view old_list = formats::NormalizeLines(input.substr(0, cut), &old_store);
  const std::vector<std::string_view> old_lines = LinesOf(old_list);
  const std::vector<std::string_view> pool = LinesOf(formats::NormalizeLines(pool_raw, &pool_store));
  if (old_lines.empty()) return 0;

  std::string diff(old_lines[0]);
  std::size_t at = 0, next_added = 0;
  for (std::size_t i = 0; i + 1 < script.size(); i += 2) {
    const int op = static_cast<unsigned char>(script[i]) % 3;
    std::size_t count = 1 + static_cast<unsigned char>(script[i + 1]) % 16;
    if (op == 2) {
      if (pool.empty()) continue;
      diff += "A" + std::to_string(count) + "\r\n";
      for (std::size_t k = 0; k < count; ++k) diff += pool[next_added++ % pool.size()];
      continue;
    }
    count = std::min(count, old_lines.size() - at);
    if (count == 0) continue;
    diff += (op == 0 ? "C" : "D") + std::to_string(count) + "\r\n";
    at += count;
  }
  if (at < old_lines.size()) diff += "C" + std::to_string(old_lines.size() - at) + "\r\n";

  const formats::DiffResult r = formats::ApplyNodediff(old_list, diff);
  FUZZ_CHECK(r.fault == formats::DiffFault::kNone);
  const std::string new_list = formats::Join(r.list);
  const formats::NodelistChanges full = formats::CompareNodelists(old_list, new_list);
  const std::optional<formats::NodelistChanges> counts =
      formats::CompareAppliedNodediff(old_list, diff, r.runs, false);
  if (counts) {
    FUZZ_CHECK(formats::ChangeCounts(*counts) == formats::ChangeCounts(full));
    FUZZ_CHECK(counts->changes.size() == full.changes.size());
  }
  const std::optional<formats::NodelistChanges> lines = formats::CompareAppliedNodediff(old_list, diff, r.runs, true);
  if (lines) {
    FUZZ_CHECK(counts.has_value());
    FUZZ_CHECK(formats::ChangeLines(*lines, "OLD", "NEW") == formats::ChangeLines(full, "OLD", "NEW"));
    FUZZ_CHECK(formats::ChangeJsonLines(*lines, "OLD", "NEW") == formats::ChangeJsonLines(full, "OLD", "NEW"));
  }
  return 0;
}
