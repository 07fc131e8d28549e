/*
 * Parses comma-separated numbers and ranges into fixed arrays of zones or nets, and tests single
 * numbers against them. A switch loses its prefix, its list is split into items, and ItemRange
 * checks each item before its numbers are stored. Calls add to what a list already holds, and
 * count tells how many leading elements are in use.
 */
#include "formats/selection.h"

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace formats {

namespace {

// The prefixes of the two switches.
constexpr std::string_view kZoneSwitch = "/ZONE=";
constexpr std::string_view kNetSwitch = "/NET=";

// Cuts by length without comparing, so the caller must have matched the prefix. The result views
// arg.
std::string_view AfterPrefix(const std::string& arg, std::string_view prefix) {
  return arg.size() > prefix.size() ? std::string_view(arg).substr(prefix.size()) : std::string_view();
}

// Hands every non-empty comma-separated item of a list to add; false when
// add refused one.
template <typename Add>
bool SplitItems(std::string_view rest, Add add) {
  // A refused item clears this but does not stop the loop, so later items are still added.
  bool valid = true;
  for (;;) {
    std::size_t comma = rest.find(',');
    std::string item = platform::Trim(rest.substr(0, comma));
    if (!item.empty() && !add(item)) valid = false;
    if (comma == std::string_view::npos) return valid;
    rest = rest.substr(comma + 1);
  }
}

// Converts an item into [low, high] within [1, max]; false when invalid.
bool ItemRange(const std::string& text, int32_t max, int32_t* low, int32_t* high) {
  // "3-5" gives low 3 and high 5, "4" gives 4 for both, and "5-3" is refused. On false, low and
  // high are left unset.
  std::string item = platform::Trim(text);
  std::size_t hyphen = item.find('-');
  if (hyphen != std::string::npos) {
    platform::ParsedNumber a = platform::ParseNumber(platform::Trim(item.substr(0, hyphen)));
    platform::ParsedNumber b = platform::ParseNumber(platform::Trim(item.substr(hyphen + 1)));
    if (a.fault != 0 || b.fault != 0) return false;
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

bool AddZoneItem(ZoneList& list, const std::string& item) {
  int32_t low, high;
  if (!ItemRange(item, kHighestZone, &low, &high)) return false;
  // The counter is wider than the stored type: a uint8_t would wrap from 255 to 0 and never pass a
  // high of 255. The count check keeps the write inside the array.
  for (int32_t z = low; z <= high && list.count < kMaxZones; ++z)
    list.zones[list.count++] = static_cast<uint8_t>(z);
  return true;
}

bool AddNetItem(NetList& list, const std::string& item) {
  int32_t low, high;
  if (!ItemRange(item, kHighestNet, &low, &high)) return false;
  // The cast loses nothing, as ItemRange has held the numbers to 65534.
  for (int32_t n = low; n <= high && list.count < kMaxNets; ++n)
    list.nets[list.count++] = static_cast<uint16_t>(n);
  return true;
}

bool AddZoneList(ZoneList& list, std::string_view items) {
  return SplitItems(items, [&](const std::string& item) { return AddZoneItem(list, item); });
}

bool AddNetList(NetList& list, std::string_view items) {
  return SplitItems(items, [&](const std::string& item) { return AddNetItem(list, item); });
}

bool AddZoneSwitch(ZoneList& list, const std::string& arg) { return AddZoneList(list, AfterPrefix(arg, kZoneSwitch)); }

bool AddNetSwitch(NetList& list, const std::string& arg) { return AddNetList(list, AfterPrefix(arg, kNetSwitch)); }

bool ZoneSelected(const ZoneList& list, uint8_t zone) {
  // Without this, an unused switch would select no net at all.
  if (list.count == 0) return true;
  for (int i = 0; i < list.count; ++i)
    if (list.zones[i] == zone) return true;
  return false;
}

bool NetSelected(const NetList& list, uint16_t net) {
  if (list.count == 0) return true;
  for (int i = 0; i < list.count; ++i)
    if (list.nets[i] == net) return true;
  return false;
}

}  // namespace formats
