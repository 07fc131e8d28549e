/*
 * Fetches a line of an open nodelist by its offset and takes the phone field out of a line.
 */
#include "nodelookup/entry.h"

#include <algorithm>

#include "platform/text.h"

namespace nodelookup {

std::string CostedPhone(std::string_view line) {
  return std::string(formats::SplitScanFields(line.substr(0, std::min(line.size(), formats::kNodelistLineKept))).phone);
}

bool ReadLineAt(const platform::DosFile& nodelist, int64_t offset, std::string* line) {
  constexpr std::size_t kMaxLine = 4096;
  // The buffer is filled to full size, then cut to the bytes read and again at the first line
  // stop.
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
