// The zone and net selection lists filled from the "/ZONE=" and "/NET="
// switches, and the two tests the scan asks for every entry. An empty list
// selects everything; a list with entries selects exactly the numbers it
// holds. A zone is the ordinal of a ZONE section in the nodelist (the first
// ZONE line is zone 1), as the index stores it, not the number on the line.
#ifndef KELMORN_SELECT_H_
#define KELMORN_SELECT_H_

#include <array>
#include <cstdint>
#include <string>

namespace kelmorn {

inline constexpr int kMaxZones = 255;
inline constexpr int kMaxNets = 2048;

struct ZoneList {
  uint8_t count = 0;
  std::array<uint8_t, kMaxZones> zones{};
};

struct NetList {
  uint16_t count = 0;
  std::array<uint16_t, kMaxNets> nets{};
};

// arg as it stands in the argument table: upper-cased, beginning "/ZONE=".
// Items are separated by commas; an empty item is passed over. False when
// an item is neither a number nor a range of the list's bounds (the valid
// items are added all the same).
bool AddZoneSwitch(ZoneList& list, const std::string& arg);
// arg beginning "/NET=".
bool AddNetSwitch(NetList& list, const std::string& arg);

// One list item: a number or a range "low-high", blanks around it allowed;
// false when it is neither (an empty item too).
bool AddZoneItem(ZoneList& list, const std::string& item);
bool AddNetItem(NetList& list, const std::string& item);

bool ZoneSelected(const ZoneList& list, uint8_t zone);
bool NetSelected(const NetList& list, uint16_t net);

}  // namespace kelmorn

#endif  // KELMORN_SELECT_H_
