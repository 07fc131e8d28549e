/*
 * Loads a nodelist and any pointlists into one BrowseList and answers lookups by zone, net, node
 * and point. ReadBrowseList reads the bytes and has MergeEntries fill the entries and their
 * sources; IndexList must run after that, because the section, zone and node lookups use the
 * tables it builds. Sections and zones are half-open ranges over the entries and sections. Lookups
 * mostly give indexes into those vectors, so a new merge makes earlier results stale. kNoEntry
 * stands for a section or zone without a heading line.
 */
#include "nodebrowse/browse_list.h"

#include <algorithm>
#include <array>

#include "platform/cmdline.h"
#include "platform/text.h"

namespace nodebrowse {

namespace {

// The zone sits above the 16 bits of the net, so no two pairs share a key: zone 2, net 300 gives 2
// * 65536 + 300 = 131372.
uint64_t NetKey(uint16_t zone, uint16_t net) { return (static_cast<uint64_t>(zone) << 16) | net; }

bool IsSectionHead(uint8_t type) {
  return type == formats::kZoneEntry || type == formats::kRegionEntry || type == formats::kHostEntry;
}

// Built once, on the first call. It maps one byte to one byte, so folding keeps the length of a
// field.
const std::array<char, 256>& FoldTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = c == '_' ? ' ' : platform::UpperChar(static_cast<char>(c));
    // The separators of the search text never come from a field.
    t[0x1f] = ' ';
    t['\n'] = ' ';
    return t;
  }();
  return table;
}

void AppendFolded(std::string& out, std::string_view field) {
  const std::array<char, 256>& t = FoldTable();
  // The unsigned type matters: bytes from 0x80 up would be negative indexes where char is signed.
  for (unsigned char c : field) out += t[c];
}

}  // namespace

// Uses the same table as the search text in IndexList, so a search term folded here can be
// compared with that text byte by byte.
std::string FoldText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendFolded(out, text);
  return out;
}

namespace {

bool ReadFile(const std::string& path, platform::WholeFile* file, std::string* error) {
  const platform::WholeFileResult read = platform::ReadWholeFile(path, platform::kNoSizeLimit, file);
  if (read.fault == platform::WholeFileFault::kNone) return true;
  *error = "cannot read " + platform::EscapeInput(path) +
           (read.failure.reason.empty() ? "" : ": " + read.failure.reason);
  return false;
}

}  // namespace

// On false the list keeps whatever was read up to then, so the caller should not go on to index
// it. One unreadable pointlist fails the whole load.
bool ReadBrowseList(const std::string& path, const std::vector<std::string>& pointlists, uint16_t zone,
                    BrowseList* list, std::vector<formats::PointlistProblem>* problems, std::string* error) {
  list->path = path;
  if (!ReadFile(path, &list->bytes, error)) return false;
  for (const std::string& name : pointlists) {
    list->pointlists.push_back({name, {}});
    if (!ReadFile(name, &list->pointlists.back().bytes, error)) return false;
  }
  *problems = MergeEntries(list, zone);
  // Points alone do not make a nodelist. An empty list fails here as well, since none_of is true
  // for an empty range; the problems found by the merge have been handed over by then.
  if (std::none_of(list->entries.begin(), list->entries.end(),
                   [](const formats::NodelistEntry& e) { return e.point == 0; })) {
    *error = platform::EscapeInput(path) + " holds no nodelist entry";
    return false;
  }
  return true;
}

// Can be run again on the same bytes, for example with another zone, as it empties the entries and
// sources first.
std::vector<formats::PointlistProblem> MergeEntries(BrowseList* list, uint16_t zone) {
  std::vector<formats::PointlistBytes> given;
  // Same order as list->pointlists, which lets position k here name the file at position k there.
  for (const PointlistFile& f : list->pointlists) given.push_back({f.path, f.bytes.bytes()});
  formats::MergedList merged = formats::MergePoints(list->bytes.bytes(), given, zone);
  list->entries.clear();
  list->entries.reserve(merged.entries.size());
  list->source.clear();
  // Without pointlists the source vector stays empty, and SourcePath takes a missing value to mean
  // the nodelist.
  if (!given.empty()) list->source.reserve(merged.entries.size());
  for (const formats::ListedEntry& l : merged.entries) {
    list->entries.push_back(l.entry);
    if (given.empty()) continue;
    // A point's line lies in the bytes of the file it came from.
    uint16_t from = 0;
    // The origin is found by address: the line's text is a view into one of the buffers. 0 stays
    // for the nodelist itself and k + 1 stands for pointlist k.
    for (std::size_t k = 0; k < given.size() && from == 0; ++k) {
      const std::string_view b = given[k].bytes;
      if (!b.empty() && l.text.data() >= b.data() && l.text.data() < b.data() + b.size())
        from = static_cast<uint16_t>(k + 1);
    }
    list->source.push_back(from);
  }
  // The move is needed because returning a member of a local object would copy it.
  return std::move(merged.problems);
}

// One pass over the entries, closing a range when the next one opens. With Zone, node, Host, node
// the sections are head 0, entries 1 to 2, and head 2, entries 3 to 4, the ends not included. All
// tables are cleared first, so it can be repeated after a merge.
void IndexList(BrowseList* list) {
  const std::vector<formats::NodelistEntry>& entries = list->entries;
  list->sections.clear();
  list->zones.clear();
  list->net_sections.clear();
  list->zone_numbers.clear();
  list->section_of.assign(entries.size(), 0);
  list->text.clear();
  list->text_start.clear();
  list->text.reserve(entries.size() * 48);
  // One more than the entries: the closing offset lets the text of entry i end at text_start[i +
  // 1], the last one included.
  list->text_start.reserve(entries.size() + 1);
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const formats::NodelistEntry& e = entries[i];
    if (IsSectionHead(e.type) || list->sections.empty()) {
      if (!list->sections.empty()) list->sections.back().end = i;
      Section s;
      // Entries before the first heading line get a section without a head, which then starts at
      // the entry itself and not behind it.
      s.head = IsSectionHead(e.type) ? i : kNoEntry;
      s.first = IsSectionHead(e.type) ? i + 1 : i;
      list->sections.push_back(s);
      const uint32_t section = static_cast<uint32_t>(list->sections.size() - 1);
      // A list that does not begin with a ZONE line still gets a zone, without a head, so
      // zones.back() below is valid.
      if (e.type == formats::kZoneEntry || list->zones.empty()) {
        if (!list->zones.empty()) list->zones.back().end_section = section;
        Zone z;
        z.head = e.type == formats::kZoneEntry ? i : kNoEntry;
        z.first_section = section;
        list->zones.push_back(z);
        // emplace keeps the first zone of a repeated number; later ones are still in zones but not
        // found by number.
        list->zone_numbers.emplace(e.zone, static_cast<uint32_t>(list->zones.size() - 1));
      }
      // The first section of a repeated zone and net wins here too. Sections without a head stay
      // out, so a section found through this map has a real heading entry.
      if (s.head != kNoEntry) list->net_sections.emplace(NetKey(e.zone, e.net), section);
      if (e.type == formats::kHostEntry) ++list->zones.back().nets;
    }
    list->section_of[i] = static_cast<uint32_t>(list->sections.size() - 1);
    // Points count for their section and all other entries for their zone, the ZONE line itself
    // included.
    if (e.point != 0)
      ++list->sections.back().points;
    else
      ++list->zones.back().entries;
    list->text_start.push_back(static_cast<uint32_t>(list->text.size()));
    AppendFolded(list->text, e.system);
    list->text += '\x1f';
    AppendFolded(list->text, e.sysop);
    list->text += '\x1f';
    AppendFolded(list->text, e.location);
    list->text += '\n';
  }
  list->text_start.push_back(static_cast<uint32_t>(list->text.size()));
  // No later heading closes the last section and the last zone, so their ends are set here.
  if (!list->sections.empty()) list->sections.back().end = static_cast<uint32_t>(entries.size());
  if (!list->zones.empty()) list->zones.back().end_section = static_cast<uint32_t>(list->sections.size());
}

std::optional<uint32_t> FindSection(const BrowseList& list, uint16_t zone, uint16_t net) {
  auto it = list.net_sections.find(NetKey(zone, net));
  if (it == list.net_sections.end()) return std::nullopt;
  return it->second;
}

std::optional<uint32_t> FindZone(const BrowseList& list, uint16_t zone) {
  auto it = list.zone_numbers.find(zone);
  if (it == list.zone_numbers.end()) return std::nullopt;
  return it->second;
}

std::optional<uint32_t> FindNode(const BrowseList& list, uint16_t zone, uint16_t net, uint16_t node) {
  std::optional<uint32_t> s = FindSection(list, zone, net);
  if (!s) return std::nullopt;
  const Section& section = list.sections[*s];
  // Node 0 means the heading line, whatever node number that entry holds.
  if (node == 0) return section.head;
  for (uint32_t i = section.first; i < section.end; ++i)
    if (list.entries[i].node == node && list.entries[i].point == 0) return i;
  return std::nullopt;
}

// Relies on the points standing directly behind their boss: the scan ends at the first entry that
// is not a point. Point 0 gives the boss itself.
std::optional<uint32_t> FindPoint(const BrowseList& list, uint16_t zone, uint16_t net, uint16_t node,
                                  uint16_t point) {
  const std::optional<uint32_t> boss = FindNode(list, zone, net, node);
  if (!boss || *boss == kNoEntry || point == 0) return boss;
  for (uint32_t i = *boss + 1; i < list.entries.size() && list.entries[i].point != 0; ++i)
    if (list.entries[i].point == point) return i;
  return std::nullopt;
}

// Walks back over the points to the entry above them: with a node at 5 and its points at 6 and 7,
// entry 7 gives 5. kNoEntry is the answer both for an entry that is not a point and for a point
// with no node before it.
uint32_t BossOf(const BrowseList& list, uint32_t entry) {
  if (list.entries[entry].point == 0) return kNoEntry;
  uint32_t i = entry;
  while (i > 0 && list.entries[i].point != 0) --i;
  return list.entries[i].point == 0 ? i : kNoEntry;
}

const std::string& SourcePath(const BrowseList& list, uint32_t entry) {
  const uint16_t from = entry < list.source.size() ? list.source[entry] : 0;
  return from == 0 ? list.path : list.pointlists[from - 1].path;
}

// Finds the first zone that starts after the section and steps back one. With zones starting at
// sections 0, 4 and 9, section 5 gives zone 1. The first zone starts at section 0, so the step
// back stays in range.
uint32_t ZoneOf(const BrowseList& list, uint32_t entry) {
  const uint32_t section = list.section_of[entry];
  auto it = std::upper_bound(list.zones.begin(), list.zones.end(), section,
                             [](uint32_t s, const Zone& z) { return s < z.first_section; });
  return static_cast<uint32_t>(it - list.zones.begin() - 1);
}

// Searches on through repeated nets until the type fits too, where FindSection stops at the first.
// A zone without a head has no ordinal to compare and is searched for any ordinal. The pointer is
// into list.entries and lasts until they are refilled; null means no match.
const formats::NodelistEntry* FindOfKind(const BrowseList& list, uint8_t ordinal, uint16_t net, uint16_t node,
                                         uint8_t type) {
  for (const Zone& z : list.zones) {
    if (z.head != kNoEntry && list.entries[z.head].ordinal != ordinal) continue;
    for (uint32_t s = z.first_section; s < z.end_section; ++s) {
      const Section& section = list.sections[s];
      if (section.head == kNoEntry || list.entries[section.head].net != net) continue;
      if (node == 0 && list.entries[section.head].type == type) return &list.entries[section.head];
      for (uint32_t i = section.first; i < section.end; ++i)
        if (list.entries[i].node == node && list.entries[i].point == 0 && list.entries[i].type == type)
          return &list.entries[i];
    }
  }
  return nullptr;
}

// For display: the case is kept, unlike in FoldText.
std::string Shown(std::string_view field) {
  std::string out(field);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

std::string EntryAddress(const formats::NodelistEntry& e) {
  std::string a = formats::NodeAddress(e.zone, e.net, e.node);
  if (e.point != 0) {
    a += '.';
    a += std::to_string(e.point);
  }
  return a;
}

}  // namespace nodebrowse
