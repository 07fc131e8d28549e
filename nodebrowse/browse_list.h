// The nodelist as nodebrowse holds it: every entry read once, then indexed
// so that every key is answered at once on any list: the zone sections,
// each with its nets (a ZONE, REGION or HOST line and the node-level
// entries under it, in the list's order), a map from an address's zone and
// net to its section, and the text a search looks through (system, sysop
// and location of every entry, folded to upper case, underscores as
// blanks). Entries from another source (a pointlist's points) can be added
// before IndexList runs.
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
#include "platform/wholefile.h"

namespace nodebrowse {

inline constexpr uint32_t kNoEntry = UINT32_MAX;

// A ZONE, REGION or HOST line (head) and the node-level entries that follow
// it up to the next such line: a net, or a zone's or region's own nodes.
struct Section {
  uint32_t head = kNoEntry;  // kNoEntry for entries before any such line
  uint32_t first = 0;        // node-level entries first to end - 1
  uint32_t end = 0;
};

// A ZONE section of the list: its sections and counts.
struct Zone {
  uint32_t head = kNoEntry;
  uint32_t first_section = 0;
  uint32_t end_section = 0;
  uint32_t nets = 0;     // HOST lines
  uint32_t entries = 0;  // every entry of the zone, its ZONE line included
};

struct BrowseList {
  std::string path;
  platform::WholeFile bytes;
  std::vector<formats::NodelistEntry> entries;  // in the list's order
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

// Reads the list whole and walks it into entries; false with *error set
// when it cannot be read.
bool ReadBrowseList(const std::string& path, BrowseList* list, std::string* error);

// Builds the sections, zones, maps and the search text from list->entries.
void IndexList(BrowseList* list);

// A text as a search compares it: upper case (a-z and the national
// letters), an underscore a blank.
std::string FoldText(std::string_view text);

// The section of a zone number and net, the zone of a zone number, the
// entry of an address; nothing when the list has none.
std::optional<uint32_t> FindSection(const BrowseList& list, uint16_t zone, uint16_t net);
std::optional<uint32_t> FindZone(const BrowseList& list, uint16_t zone);
std::optional<uint32_t> FindNode(const BrowseList& list, uint16_t zone, uint16_t net, uint16_t node);

// The zone (its place in zones) of an entry.
uint32_t ZoneOf(const BrowseList& list, uint32_t entry);

// The entry of a zone section, net, node and kind (for the netmail route).
const formats::NodelistEntry* FindOfKind(const BrowseList& list, uint8_t ordinal, uint16_t net, uint16_t node,
                                         uint8_t type);

// A field as shown: underscores as blanks.
std::string Shown(std::string_view field);

// "2:5020/1".
std::string EntryAddress(const formats::NodelistEntry& e);

}  // namespace nodebrowse

#endif  // NODEBROWSE_BROWSE_LIST_H_
