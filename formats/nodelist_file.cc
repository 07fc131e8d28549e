#include "formats/nodelist_file.h"

namespace formats {

int SplitEntryFields(std::string_view line, NodelistEntry* e) {
  std::size_t comma[7];
  const int found = nodelist_detail::FindCommas(line, comma, 7);
  std::string_view* const fields[] = {&e->keyword, &e->number, &e->system,
                                      &e->location, &e->sysop,  &e->phone, &e->speed};
  std::size_t begin = 0;
  for (int k = 0; k < 7; ++k) {
    if (k < found) {
      *fields[k] = line.substr(begin, comma[k] - begin);
      begin = comma[k] + 1;
    } else {
      *fields[k] = k == found ? line.substr(begin) : std::string_view();
      begin = line.size();
    }
  }
  e->flags = found == 7 ? line.substr(begin) : std::string_view();
  return found;
}

NodelistFile ReadNodelistEntries(std::string_view bytes) {
  std::vector<NodelistEntry> entries;
  // About one entry in every 64 bytes of a real list.
  entries.reserve(bytes.size() / 64 + 1);
  NodelistFile file = VisitNodelistEntries(bytes, [&](const NodelistEntry& e) { entries.push_back(e); });
  file.entries = std::move(entries);
  return file;
}

}  // namespace formats
