/*
 * Checks how zone and net switches turn into number lists, and how those lists then decide whether
 * a number is selected. Tables of switch texts go through AddZoneSwitch and AddNetSwitch, which
 * report whether the whole text was valid and append to the list they are given. The later tests
 * cover full lists, several switches feeding one list, and the selection functions.
 */
#include "formats/selection.h"

#include <gtest/gtest.h>

#include <vector>

namespace formats {
namespace {

// Only the first count elements are in use, so the copy stops there and whatever follows in the
// array stays out of the comparison.
std::vector<int> Zones(const ZoneList& l) { return {l.zones.begin(), l.zones.begin() + l.count}; }
std::vector<int> Nets(const NetList& l) { return {l.nets.begin(), l.nets.begin() + l.count}; }

TEST(SelectTest, ZoneSwitchItems) {
  struct Case {
    const char* arg;
    bool valid;
    std::vector<int> zones;
  } cases[] = {
      {"/ZONE=", true, {}},
      {"/ZONE=1", true, {1}},
      {"/ZONE= 1 , 3 ", true, {1, 3}},  // blanks around an item are passed over
      {"/ZONE=1-3,5", true, {1, 2, 3, 5}},
      {"/ZONE=1 - 3", true, {1, 2, 3}},
      {"/ZONE=255", true, {255}},
      {"/ZONE=1,,2,", true, {1, 2}},  // empty items are passed over
      {"/ZONE=$A", true, {10}},       // numbers convert as everywhere
      {"/ZONE=0", false, {}},
      {"/ZONE=256", false, {}},
      {"/ZONE=3-1", false, {}},   // high to low
      {"/ZONE=2-0", false, {}},   // an invalid end
      {"/ZONE=ABC", false, {}},
      {"/ZONE=-5", false, {}},    // empty low end
      {"/ZONE=1-2-3", false, {}}, // invalid high end
      {"/ZONE=1;2", false, {}},   // only a comma separates items
      {"/ZONE=2:280", false, {}},
      {"/ZONE=4,X", false, {4}},  // the valid items are added all the same
  };
  for (const Case& c : cases) {
    ZoneList list;
    EXPECT_EQ(AddZoneSwitch(list, c.arg), c.valid) << c.arg;
    EXPECT_EQ(Zones(list), c.zones) << c.arg;
  }
}

// The highest net taken is 65534. A range with a bad end adds nothing at all, so 65533-65535
// leaves the list empty although 65534 alone is accepted.
TEST(SelectTest, NetSwitchItems) {
  struct Case {
    const char* arg;
    bool valid;
    std::vector<int> nets;
  } cases[] = {
      {"/NET=120,2201", true, {120, 2201}},
      {"/NET=65534", true, {65534}},
      {"/NET=10-12", true, {10, 11, 12}},
      {"/NET=", true, {}},
      {"/NET=2410,2411,2412,2413,2414,2801", true, {2410, 2411, 2412, 2413, 2414, 2801}},
      {"/NET=65535", false, {}},
      {"/NET=0", false, {}},
      {"/NET=65533-65535", false, {}},
      {"/NET=2:280", false, {}},
      {"/NET=280;281", false, {}},
      {"/NET=281-280", false, {}},
  };
  for (const Case& c : cases) {
    NetList list;
    EXPECT_EQ(AddNetSwitch(list, c.arg), c.valid) << c.arg;
    EXPECT_EQ(Nets(list), c.nets) << c.arg;
  }
}

TEST(SelectTest, ListsFillUpAndDropTheRest) {
  ZoneList zones;
  AddZoneItem(zones, "1-200");
  // The first range takes 200 places, so only 100 to 154 of this one fit, and the 7 after it finds
  // no room.
  AddZoneItem(zones, "100-255");  // room for 55 more
  AddZoneItem(zones, "7");
  ASSERT_EQ(zones.count, 255);
  EXPECT_EQ(zones.zones[199], 200);
  EXPECT_EQ(zones.zones[200], 100);
  EXPECT_EQ(zones.zones[254], 154);

  NetList nets;
  AddNetItem(nets, "1-2000");
  // After 2000 nets 48 places are left, which 5000 to 5047 fill.
  AddNetItem(nets, "5000-6000");
  AddNetItem(nets, "9");
  ASSERT_EQ(nets.count, 2048);
  EXPECT_EQ(nets.nets[2047], 5047);
}

TEST(SelectTest, SeveralSwitchesAddToOneList) {
  ZoneList zones;
  AddZoneSwitch(zones, "/ZONE=1");
  AddZoneSwitch(zones, "/ZONE=3,1");
  // Numbers stay in the order given, and a repeated one is kept twice.
  EXPECT_EQ(Zones(zones), (std::vector<int>{1, 3, 1}));
}

TEST(SelectTest, SelectedTests) {
  ZoneList zones;
  NetList nets;
  // While a list is empty even 0 and 65535 pass, though the switches refuse them as items; after
  // the first entry only listed numbers do.
  EXPECT_TRUE(ZoneSelected(zones, 0));
  EXPECT_TRUE(NetSelected(nets, 65535));
  AddZoneSwitch(zones, "/ZONE=2,4");
  AddNetSwitch(nets, "/NET=120");
  EXPECT_TRUE(ZoneSelected(zones, 4));
  EXPECT_FALSE(ZoneSelected(zones, 3));
  EXPECT_FALSE(ZoneSelected(zones, 0));
  EXPECT_TRUE(NetSelected(nets, 120));
  EXPECT_FALSE(NetSelected(nets, 121));
}

}  // namespace
}  // namespace formats
