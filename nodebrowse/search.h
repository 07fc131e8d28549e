// The search of nodebrowse: the entries whose system, sysop or location
// holds a text, without regard to case, found over the list's folded search
// text (browse_list.h) in steps of bounded work, so that a key is answered
// within one frame on any list: a step finds the matches a window shows
// and the rest are found between keys. A text that extends the one before
// looks only among its matches.
#ifndef NODEBROWSE_SEARCH_H_
#define NODEBROWSE_SEARCH_H_

#include <cstdint>
#include <string>
#include <vector>

#include "nodebrowse/browse_list.h"

namespace nodebrowse {

struct Search {
  std::string query;   // as typed
  std::string folded;  // as compared
  std::vector<uint32_t> matches;  // entries, in the list's order
  uint32_t scanned = 0;  // entries looked at so far
  bool complete = true;  // every entry looked at
  // Where the matches of an earlier text are still being narrowed: its
  // matches from narrow_next on are looked at before the rest of the list.
  std::vector<uint32_t> narrowing;
  std::size_t narrow_next = 0;
  int cursor = 0;  // the match chosen
};

// Sets the text; the matches start again (or, for a text that holds the
// one before, from its matches).
void SetQuery(Search& s, const std::string& query);

// Looks on until at least want matches are known, the search is complete,
// or about budget_bytes of search text have been looked through.
void SearchStep(const BrowseList& list, Search& s, std::size_t want, std::size_t budget_bytes);

// Runs the search to its end.
void SearchAll(const BrowseList& list, Search& s);

}  // namespace nodebrowse

#endif  // NODEBROWSE_SEARCH_H_
