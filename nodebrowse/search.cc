/*
 * Finds the entries that hold a query by scanning one long folded text, in which text_start says
 * where each entry begins. SetQuery only prepares the state; SearchStep moves it on, each call
 * resuming where the last one stopped. Matches stay in list order because narrowed candidates are
 * used up before the scan resumes.
 */
#include "nodebrowse/search.h"

#include <algorithm>
#include <string_view>

namespace nodebrowse {

namespace {

bool EntryHolds(const BrowseList& list, uint32_t entry, std::string_view folded) {
  const std::string_view text(list.text.data() + list.text_start[entry],
                              list.text_start[entry + 1] - list.text_start[entry]);
  return text.find(folded) != std::string_view::npos;
}

// The entry whose search text holds the byte at pos.
uint32_t EntryAt(const BrowseList& list, std::size_t pos) {
  // The first start beyond pos belongs to the next entry, hence the minus 1: with starts 0, 10,
  // 25, position 10 gives 2 - 1 = 1 and position 9 gives 0.
  auto it = std::upper_bound(list.text_start.begin(), list.text_start.end(), static_cast<uint32_t>(pos));
  return static_cast<uint32_t>(it - list.text_start.begin() - 1);
}

}  // namespace

void SetQuery(Search& s, const std::string& query) {
  const std::string folded = FoldText(query);
  // When the new text contains the old, as "abc" contains "bc", an entry without the old cannot
  // hold the new, so scanned can stay where it was.
  const bool narrows = !s.folded.empty() && folded.find(s.folded) != std::string::npos;
  std::vector<uint32_t> earlier;
  if (narrows) {
    // The earlier text's matches not yet narrowed, then those it found.
    earlier.assign(s.narrowing.begin() + static_cast<std::ptrdiff_t>(s.narrow_next), s.narrowing.end());
    earlier.insert(earlier.begin(), s.matches.begin(), s.matches.end());
  }
  const uint32_t scanned = narrows ? s.scanned : 0;
  s.query = query;
  s.folded = folded;
  s.matches.clear();
  s.cursor = 0;
  s.narrowing = std::move(earlier);
  s.narrow_next = 0;
  s.scanned = scanned;
  s.complete = folded.empty();
  if (folded.empty()) s.narrowing.clear();
}

void SearchStep(const BrowseList& list, Search& s, std::size_t want, std::size_t budget_bytes) {
  if (s.complete) return;
  std::size_t spent = 0;
  // First the matches of the earlier text, in their order (all lie before
  // the entries not yet scanned).
  while (s.narrow_next < s.narrowing.size() && s.matches.size() < want && spent < budget_bytes) {
    const uint32_t e = s.narrowing[s.narrow_next++];
    spent += list.text_start[e + 1] - list.text_start[e];
    if (EntryHolds(list, e, s.folded)) s.matches.push_back(e);
  }
  // Scanning on with candidates left would put later entries ahead of them.
  if (s.narrow_next < s.narrowing.size()) return;
  const uint32_t count = static_cast<uint32_t>(list.entries.size());
  const std::string_view text(list.text);
  while (s.scanned < count && s.matches.size() < want && spent < budget_bytes) {
    // A piece of whole entries, so that no match is cut.
    const std::size_t from = list.text_start[s.scanned];
    const std::size_t left = budget_bytes - spent;
    // At least 4096 bytes are taken even when less budget is left, so spent may overrun it.
    std::size_t to_byte = std::min(text.size(), from + std::max<std::size_t>(left, 4096));
    uint32_t to = EntryAt(list, to_byte == text.size() ? to_byte - 1 : to_byte) + 1;
    to = std::min(to, count);
    const std::string_view piece = text.substr(from, list.text_start[to] - from);
    std::size_t at = 0;
    while (s.matches.size() < want) {
      const std::size_t hit = piece.find(s.folded, at);
      if (hit == std::string_view::npos) break;
      const uint32_t e = EntryAt(list, from + hit);
      s.matches.push_back(e);
      // Going on at the next entry keeps one with several hits from being listed twice.
      at = list.text_start[e + 1] - from;
      if (at >= piece.size()) break;
    }
    // Enough matches in mid-piece: after a hit in entry 7, scanned becomes 8 and the next call
    // starts there.
    if (s.matches.size() >= want && at < piece.size()) {
      s.scanned = EntryAt(list, from + at);
      spent += at;
      break;
    }
    s.scanned = to;
    spent += piece.size();
  }
  s.complete = s.scanned >= count && s.narrow_next >= s.narrowing.size();
}

// Half of SIZE_MAX lets SearchStep add the budget to a text position without wrapping.
void SearchAll(const BrowseList& list, Search& s) {
  while (!s.complete) SearchStep(list, s, SIZE_MAX, SIZE_MAX / 2);
}

}  // namespace nodebrowse
