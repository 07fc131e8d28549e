// The nodelist as nodebrowse holds it: every entry read once, then indexed
// so that every key is answered at once on any list: the zone sections,
// each with its nets (a ZONE, REGION or HOST line and the node-level
// entries under it, in the list's order), a map from an address's zone and
// net to its section, and the text a search looks through (system, sysop
// and location of every entry, folded to upper case, underscores as
// blanks). The points of the pointlists read beside the list (and the
// list's own Point lines) are entries too, each right after its boss and
// the boss's other points (formats/pointlist.h).
#ifndef NODEBROWSE_BROWSE_LIST_H_
#define NODEBROWSE_BROWSE_LIST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/address.h"
#include "formats/nodelist_file.h"
#include "formats/pointlist.h"
#include "platform/wholefile.h"

namespace nodebrowse {

inline constexpr uint32_t kNoEntry = UINT32_MAX;

// A ZONE, REGION or HOST line (head) and the node-level entries that follow
// it up to the next such line: a net, or a zone's or region's own nodes.
struct Section {
  uint32_t head = kNoEntry;  // kNoEntry for entries before any such line
  uint32_t first = 0;        // node-level entries first to end - 1
  uint32_t end = 0;
  uint32_t points = 0;  // the entries of first to end - 1 that are points
};

// A ZONE section of the list: its sections and counts.
struct Zone {
  uint32_t head = kNoEntry;
  uint32_t first_section = 0;
  uint32_t end_section = 0;
  uint32_t nets = 0;     // HOST lines
  uint32_t entries = 0;  // every entry of the zone, its ZONE line included, no point
};

// A pointlist read beside the list.
struct PointlistFile {
  std::string path;
  platform::WholeFile bytes;
};

struct BrowseList {
  std::string path;
  platform::WholeFile bytes;
  std::vector<PointlistFile> pointlists;  // whose bytes the points view
  std::vector<formats::NodelistEntry> entries;  // in the list's order
  // Where each entry was read: 0 the list, k the pointlist k - 1; empty
  // when every entry is the list's.
  std::vector<uint16_t> source;
  std::vector<Section> sections;
  std::vector<Zone> zones;
  std::vector<uint32_t> section_of;  // each entry's section
  std::unordered_map<uint64_t, uint32_t> net_sections;  // zone number and net: first section
  std::unordered_map<uint16_t, uint32_t> zone_numbers;  // zone number: first zone
  // The search text: entry i's folded system, sysop and location, each
  // ended with a unit separator, the three ended with a line feed, from
  // text_start[i] (one more start at the end).
  std::string text;
  std::vector<uint32_t> text_start;
};

// Reads the list and the pointlists whole and merges them into entries
// (MergeEntries); false with *error set when one cannot be read or the list
// holds no entry. What the merge tells goes to *problems.
bool ReadBrowseList(const std::string& path, const std::vector<std::string>& pointlists, uint16_t zone,
                    BrowseList* list, std::vector<formats::PointlistProblem>* problems, std::string* error);

// The entries of list->bytes with the points of list->pointlists after
// their bosses (zone: that of bosses written without one, 0 for none), and
// list->source; gives what the merge tells.
std::vector<formats::PointlistProblem> MergeEntries(BrowseList* list, uint16_t zone);

// The lines that tell the problems on standard error (formats/pointlist.h).
using formats::ProblemLines;

// Builds the sections, zones, maps and the search text from list->entries.
void IndexList(BrowseList* list);

// A text as a search compares it: upper case (a-z and the national
// letters), an underscore a blank.
std::string FoldText(std::string_view text);

// The section of a zone number and net, the zone of a zone number, the
// entry of an address (FindNode a node, FindPoint a point, point 0 the
// node); nothing when the list has none.
std::optional<uint32_t> FindSection(const BrowseList& list, uint16_t zone, uint16_t net);
std::optional<uint32_t> FindZone(const BrowseList& list, uint16_t zone);
std::optional<uint32_t> FindNode(const BrowseList& list, uint16_t zone, uint16_t net, uint16_t node);
std::optional<uint32_t> FindPoint(const BrowseList& list, uint16_t zone, uint16_t net, uint16_t node,
                                  uint16_t point);

// The boss of a point (the entry before its run of points), kNoEntry for
// the list's own entries.
uint32_t BossOf(const BrowseList& list, uint32_t entry);

// The file an entry was read from: the list's or a pointlist's path.
const std::string& SourcePath(const BrowseList& list, uint32_t entry);

// The zone (its place in zones) of an entry.
uint32_t ZoneOf(const BrowseList& list, uint32_t entry);

// The entry of a zone section, net, node and kind (for the netmail route).
const formats::NodelistEntry* FindOfKind(const BrowseList& list, uint8_t ordinal, uint16_t net, uint16_t node,
                                         uint8_t type);

// A field as shown: underscores as blanks.
std::string Shown(std::string_view field);

// "2:5020/1", "2:5020/1.3" for a point.
std::string EntryAddress(const formats::NodelistEntry& e);

}  // namespace nodebrowse

#endif  // NODEBROWSE_BROWSE_LIST_H_
