/*
 * Turns the comma-separated items of zone and net switches into bounded lists of numbers, and
 * tests single numbers against those lists. Valid items are appended in the order given,
 * duplicates included, so repeated switches add up. Invalid items are dropped silently, and an
 * empty list selects everything.
 */
#include "kelmorn/select.h"

#include <cstdint>

#include "platform/text.h"

namespace kelmorn {

namespace {

// Hands every comma-separated item of a switch's list to add.
template <typename Add>
void SplitItems(const std::string& arg, std::size_t prefix, Add add) {
  std::string rest = platform::Trim(arg.size() > prefix ? arg.substr(prefix) : std::string());
  std::size_t comma;
  while ((comma = rest.find(',')) != std::string::npos) {
    add(rest.substr(0, comma));
    // Trimming the whole remainder leaves a blank before a comma in place: " 1 , 3 " gives "1 "
    // and "3".
    rest = platform::Trim(rest.substr(comma + 1));
  }
  add(rest);
}

// Converts an item into [low, high] within [1, max]; false when invalid.
bool ItemRange(const std::string& item, int32_t max, int32_t* low, int32_t* high) {
  std::size_t hyphen = item.find('-');
  if (hyphen != std::string::npos) {
    platform::ParsedNumber a = platform::ParseNumber(item.substr(0, hyphen));
    platform::ParsedNumber b = platform::ParseNumber(item.substr(hyphen + 1));
    if (a.fault != 0 || b.fault != 0) return false;
    // A range with an end out of bounds is refused whole, not clipped: 65533-65535 with max 65534
    // adds nothing.
    if (a.value < 1 || a.value > max || b.value < 1 || b.value > max || a.value > b.value)
      return false;
    *low = a.value;
    *high = b.value;
    return true;
  }
  platform::ParsedNumber n = platform::ParseNumber(item);
  if (n.fault != 0 || n.value < 1 || n.value > max) return false;
  *low = *high = n.value;
  return true;
}

}  // namespace

void AddZoneItem(ZoneList& list, const std::string& item) {
  int32_t low, high;
  if (!ItemRange(item, 255, &low, &high)) return;
  // The int32_t counter can pass 255 and end the loop, where a uint8_t would wrap to 0.
  for (int32_t z = low; z <= high && list.count < kMaxZones; ++z)
    list.zones[list.count++] = static_cast<uint8_t>(z);
}

void AddNetItem(NetList& list, const std::string& item) {
  int32_t low, high;
  if (!ItemRange(item, 65534, &low, &high)) return;
  for (int32_t n = low; n <= high && list.count < kMaxNets; ++n)
    list.nets[list.count++] = static_cast<uint16_t>(n);
}

void AddZoneSwitch(ZoneList& list, const std::string& arg) {
  SplitItems(arg, 6, [&](const std::string& item) { AddZoneItem(list, item); });
}

void AddNetSwitch(NetList& list, const std::string& arg) {
  // The 5 skips "/NET=" by length alone, without checking the text.
  SplitItems(arg, 5, [&](const std::string& item) { AddNetItem(list, item); });
}

bool ZoneSelected(const ZoneList& list, uint8_t zone) {
  if (list.count == 0) return true;
  for (int i = 0; i < list.count; ++i)
    if (list.zones[i] == zone) return true;
  return false;
}

bool NetSelected(const NetList& list, uint16_t net) {
  // Also reached when every item given was invalid.
  if (list.count == 0) return true;
  for (int i = 0; i < list.count; ++i)
    if (list.nets[i] == net) return true;
  return false;
}

}  // namespace kelmorn
