// The nodelist read whole, without an index: which list, the entries an
// ADDRESS pattern, --find and --flag select, the lookups and searches on it,
// and --route, the way netmail to an entry takes (its hub, its host, its
// region, its zone coordinator).
#ifndef NODELOOKUP_SEARCH_H_
#define NODELOOKUP_SEARCH_H_

#include <string>
#include <string_view>
#include <vector>

#include "formats/nodelist_file.h"
#include "nodelookup/address.h"
#include "nodelookup/options.h"
#include "nodelookup/points.h"
#include "platform/dosfile.h"
#include "platform/fatal.h"
#include "platform/wholefile.h"

namespace nodelookup {

// A list of a megabyte or more mapped rather than read (its pages the page
// cache's own, no copy made); unmapped when it goes.
struct MappedList {
  platform::MappedFile map;
  MappedList() = default;
  MappedList(const MappedList&) = delete;
  MappedList& operator=(const MappedList&) = delete;
  ~MappedList() { platform::Unmap(map); }
  std::string_view text() const { return {reinterpret_cast<const char*>(map.data), map.size}; }
};

// Maps the list at path when it is a regular file of kMapFromBytes or
// more; false (nothing mapped) otherwise, and then it is read as ever.
inline constexpr std::size_t kMapFromBytes = std::size_t{1} << 20;
bool MapLargeList(const std::string& path, MappedList* list);

// The list's bytes; its entries are walked from them as each answer needs
// (formats::VisitNodelistEntries), none kept that is not asked for. With
// --pointlist, the entries merged with the points instead.
struct WholeList {
  std::string path;
  platform::WholeFile bytes;  // read,
  MappedList mapped;          // or mapped
  std::string_view text;      // the one or the other
  bool pointed = false;
  PointedList points;
};

// Hands each entry of the list to visit(const formats::NodelistEntry&), in
// the list's order, the points after their boss's entry where pointlists
// were read.
template <typename Visit>
void VisitEntries(const WholeList& list, Visit&& visit) {
  if (!list.pointed) {
    formats::VisitNodelistEntries(list.text, visit);
    return;
  }
  for (const formats::ListedEntry& e : list.points.entries) visit(e.entry);
}

// True when a lookup reads the list named with --nodelist itself: no
// --index is given and the list is no NODELIST.nnn whose day an index found
// (as the lookups find it) holds.
bool ReadsListItself(const Options& options);

// Reads the list (--nodelist, else the one of the index's day) and the
// pointlists; a message on standard error and the exit code when one cannot
// be read.
platform::RunEnd ReadWholeList(const Options& options, WholeList* list);

// What selects an entry: ADDRESS patterns (any of them; all entries without
// one), --find and every --flag.
struct Filter {
  std::vector<Address> patterns;
  std::string find;  // upper-cased, underscores as blanks; "" for none
  std::vector<FlagWant> flags;
};

// The filter of the options; false with a message on standard error when
// an operand is no address.
bool MakeFilter(const Options& options, Filter* filter);

bool InPattern(const Address& a, const formats::NodelistEntry& e);
bool Selected(const Filter& filter, const formats::NodelistEntry& e);

// The lookups and searches on the list read whole.
int RunListLookups(const Options& options, const WholeList& list);

// --route.
int RunRoute(const Options& options, const WholeList& list);

}  // namespace nodelookup

#endif  // NODELOOKUP_SEARCH_H_
