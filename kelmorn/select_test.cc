#include "kelmorn/select.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelmorn {
namespace {

std::vector<int> Zones(const ZoneList& l) { return {l.zones.begin(), l.zones.begin() + l.count}; }
std::vector<int> Nets(const NetList& l) { return {l.nets.begin(), l.nets.begin() + l.count}; }

TEST(SelectTest, ZoneSwitchItems) {
  struct Case {
    const char* arg;
    std::vector<int> zones;
  } cases[] = {
      {"/ZONE=", {}},
      {"/ZONE=1", {1}},
      {"/ZONE= 1 , 3 ", {3}},       // "1 " keeps its blank
      {"/ZONE=1-3,5", {1, 2, 3, 5}},
      {"/ZONE=255", {255}},
      {"/ZONE=0,256,3-1,ABC", {}},  // every item invalid: the list stays empty
      {"/ZONE=1,,2", {1, 2}},       // an empty item between commas is ignored
      {"/ZONE=-5,1-2-3,4", {4}},    // empty low end; invalid high end
      {"/ZONE=1;2", {}},            // only a comma separates items
      {"/ZONE=2-0", {}},            // an invalid end drops the whole range
      {"/ZONE=$A", {10}},           // numbers convert as everywhere
      {"/ZONE=1 ,2", {2}},          // "1 " keeps its blank and is no number
  };
  for (const Case& c : cases) {
    ZoneList list;
    AddZoneSwitch(list, c.arg);
    EXPECT_EQ(Zones(list), c.zones) << c.arg;
  }
}

TEST(SelectTest, NetSwitchItems) {
  struct Case {
    const char* arg;
    std::vector<int> nets;
  } cases[] = {
      {"/NET=120,2201", {120, 2201}},
      {"/NET=65534,65535,0", {65534}},
      {"/NET=65533-65535", {}},
      {"/NET=10-12", {10, 11, 12}},
      {"/NET=", {}},
  };
  for (const Case& c : cases) {
    NetList list;
    AddNetSwitch(list, c.arg);
    EXPECT_EQ(Nets(list), c.nets) << c.arg;
  }
}

TEST(SelectTest, ListsFillUpAndDropTheRest) {
  ZoneList zones;
  AddZoneItem(zones, "1-200");
  AddZoneItem(zones, "100-255");  // room for 55 more
  AddZoneItem(zones, "7");
  ASSERT_EQ(zones.count, 255);
  EXPECT_EQ(zones.zones[199], 200);
  EXPECT_EQ(zones.zones[200], 100);
  EXPECT_EQ(zones.zones[254], 154);

  NetList nets;
  AddNetItem(nets, "1-2000");
  AddNetItem(nets, "5000-6000");
  AddNetItem(nets, "9");
  ASSERT_EQ(nets.count, 2048);
  EXPECT_EQ(nets.nets[2047], 5047);
}

TEST(SelectTest, SeveralSwitchesAddToOneList) {
  ZoneList zones;
  AddZoneSwitch(zones, "/ZONE=1");
  AddZoneSwitch(zones, "/ZONE=3,1");
  EXPECT_EQ(Zones(zones), (std::vector<int>{1, 3, 1}));
}

TEST(SelectTest, SelectedTests) {
  ZoneList zones;
  NetList nets;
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
}  // namespace kelmorn
