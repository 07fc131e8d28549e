#include "nodebrowse/browse_list.h"

#include <algorithm>
#include <array>

#include "platform/cmdline.h"
#include "platform/text.h"

namespace nodebrowse {

namespace {

uint64_t NetKey(uint16_t zone, uint16_t net) { return (static_cast<uint64_t>(zone) << 16) | net; }

bool IsSectionHead(uint8_t type) {
  return type == formats::kZoneEntry || type == formats::kRegionEntry || type == formats::kHostEntry;
}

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
  for (unsigned char c : field) out += t[c];
}

}  // namespace

std::string FoldText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendFolded(out, text);
  return out;
}

bool ReadBrowseList(const std::string& path, BrowseList* list, std::string* error) {
  list->path = path;
  const platform::WholeFileResult read = platform::ReadWholeFile(path, platform::kNoSizeLimit, &list->bytes);
  if (read.fault != platform::WholeFileFault::kNone) {
    *error = "cannot read " + platform::EscapeInput(path) +
             (read.failure.reason.empty() ? "" : ": " + read.failure.reason);
    return false;
  }
  list->entries = formats::ReadNodelistEntries(list->bytes.bytes()).entries;
  if (list->entries.empty()) {
    *error = platform::EscapeInput(path) + " holds no nodelist entry";
    return false;
  }
  return true;
}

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
  list->text_start.reserve(entries.size() + 1);
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const formats::NodelistEntry& e = entries[i];
    if (IsSectionHead(e.type) || list->sections.empty()) {
      if (!list->sections.empty()) list->sections.back().end = i;
      Section s;
      s.head = IsSectionHead(e.type) ? i : kNoEntry;
      s.first = IsSectionHead(e.type) ? i + 1 : i;
      list->sections.push_back(s);
      const uint32_t section = static_cast<uint32_t>(list->sections.size() - 1);
      if (e.type == formats::kZoneEntry || list->zones.empty()) {
        if (!list->zones.empty()) list->zones.back().end_section = section;
        Zone z;
        z.head = e.type == formats::kZoneEntry ? i : kNoEntry;
        z.first_section = section;
        list->zones.push_back(z);
        list->zone_numbers.emplace(e.zone, static_cast<uint32_t>(list->zones.size() - 1));
      }
      if (s.head != kNoEntry) list->net_sections.emplace(NetKey(e.zone, e.net), section);
      if (e.type == formats::kHostEntry) ++list->zones.back().nets;
    }
    list->section_of[i] = static_cast<uint32_t>(list->sections.size() - 1);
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
  if (node == 0) return section.head;
  for (uint32_t i = section.first; i < section.end; ++i)
    if (list.entries[i].node == node) return i;
  return std::nullopt;
}

uint32_t ZoneOf(const BrowseList& list, uint32_t entry) {
  const uint32_t section = list.section_of[entry];
  auto it = std::upper_bound(list.zones.begin(), list.zones.end(), section,
                             [](uint32_t s, const Zone& z) { return s < z.first_section; });
  return static_cast<uint32_t>(it - list.zones.begin() - 1);
}

const formats::NodelistEntry* FindOfKind(const BrowseList& list, uint8_t ordinal, uint16_t net, uint16_t node,
                                         uint8_t type) {
  for (const Zone& z : list.zones) {
    if (z.head != kNoEntry && list.entries[z.head].ordinal != ordinal) continue;
    for (uint32_t s = z.first_section; s < z.end_section; ++s) {
      const Section& section = list.sections[s];
      if (section.head == kNoEntry || list.entries[section.head].net != net) continue;
      if (node == 0 && list.entries[section.head].type == type) return &list.entries[section.head];
      for (uint32_t i = section.first; i < section.end; ++i)
        if (list.entries[i].node == node && list.entries[i].type == type) return &list.entries[i];
    }
  }
  return nullptr;
}

std::string Shown(std::string_view field) {
  std::string out(field);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

std::string EntryAddress(const formats::NodelistEntry& e) { return formats::NodeAddress(e.zone, e.net, e.node); }

}  // namespace nodebrowse
