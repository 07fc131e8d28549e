// The zone and net selection lists filled from KELMORN's "/ZONE=" and
// "/NET=" switches (and from nodelookup --verify's --zone and --net, which
// take the same lists), and the two tests asked for every entry. An empty
// list selects everything; a list with entries selects exactly the numbers
// it holds. A zone is the ordinal of a ZONE section in the nodelist (the first
// ZONE line is zone 1), as the index stores it, not the number on the line.
#ifndef FORMATS_SELECTION_H_
#define FORMATS_SELECTION_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace formats {

inline constexpr int kMaxZones = 255;
inline constexpr int kMaxNets = 2048;
// The numbers a list may hold: zones and nets from 1 to these.
inline constexpr int kHighestZone = 255;
inline constexpr int kHighestNet = 65534;

struct ZoneList {
  uint8_t count = 0;
  std::array<uint8_t, kMaxZones> zones{};
};

struct NetList {
  uint16_t count = 0;
  std::array<uint16_t, kMaxNets> nets{};
};

// A list as it follows the switch's "=": items separated by commas, an
// empty item passed over. False when an item is neither a number nor a
// range of the list's bounds (the valid items are added all the same).
bool AddZoneList(ZoneList& list, std::string_view items);
bool AddNetList(NetList& list, std::string_view items);

// arg as it stands in the argument table: upper-cased, beginning "/ZONE=".
// Its list as AddZoneList takes it.
bool AddZoneSwitch(ZoneList& list, const std::string& arg);
// arg beginning "/NET=".
bool AddNetSwitch(NetList& list, const std::string& arg);

// One list item: a number or a range "low-high", blanks around it allowed;
// false when it is neither (an empty item too).
bool AddZoneItem(ZoneList& list, const std::string& item);
bool AddNetItem(NetList& list, const std::string& item);

bool ZoneSelected(const ZoneList& list, uint8_t zone);
bool NetSelected(const NetList& list, uint16_t net);

}  // namespace formats

#endif  // FORMATS_SELECTION_H_
