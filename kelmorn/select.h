// The zone and net selection lists filled from the "/ZONE=" and "/NET="
// switches, and the two tests the scan asks for every entry. An empty list
// selects everything; a list with entries selects exactly the numbers it
// holds. Invalid items are dropped without a word.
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
void AddZoneSwitch(ZoneList& list, const std::string& arg);
// arg beginning "/NET=".
void AddNetSwitch(NetList& list, const std::string& arg);

// One list item: a number or a range "low-high".
void AddZoneItem(ZoneList& list, const std::string& item);
void AddNetItem(NetList& list, const std::string& item);

bool ZoneSelected(const ZoneList& list, uint8_t zone);
bool NetSelected(const NetList& list, uint16_t net);

}  // namespace kelmorn

#endif  // KELMORN_SELECT_H_
