#include "nodelookup/entry.h"

#include <algorithm>

#include "platform/text.h"

namespace nodelookup {

namespace {

std::string Blanks(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

}  // namespace

EntryFields SplitEntryLine(std::string_view line) {
  std::string_view field[7];
  for (int k = 0; k < 7; ++k) {
    std::size_t comma = line.find(',');
    field[k] = line.substr(0, comma);
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  }
  EntryFields f;
  f.keyword = std::string(field[0]);
  f.number = std::string(field[1]);
  f.system = Blanks(field[2]);
  f.location = Blanks(field[3]);
  f.sysop = Blanks(field[4]);
  f.phone = std::string(field[5]);
  f.speed = std::string(field[6]);
  f.flags = std::string(line);
  return f;
}

std::string CostedPhone(std::string_view line) {
  line = line.substr(0, std::min(line.size(), platform::kShortStringMax));
  std::size_t at = 0;
  for (int k = 0; k < 5; ++k) {
    at = line.find(',', at);
    if (at == std::string_view::npos) return "";
    ++at;
  }
  std::size_t end = line.find(',', at);
  if (end == std::string_view::npos) return "";
  return platform::Trim(line.substr(at, end - at));
}

bool ReadLineAt(const platform::DosFile& nodelist, int64_t offset, std::string* line) {
  constexpr std::size_t kMaxLine = 4096;
  line->resize(kMaxLine);
  int64_t got = platform::ReadAt(nodelist, offset, line->data(), kMaxLine);
  if (got <= 0) {
    line->clear();
    return false;
  }
  line->resize(static_cast<std::size_t>(got));
  std::size_t end = line->find_first_of("\r\n\x1a");
  if (end != std::string::npos) line->resize(end);
  return true;
}

}  // namespace nodelookup
