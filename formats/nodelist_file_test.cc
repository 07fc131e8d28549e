#include "formats/nodelist_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace formats {
namespace {

// A small list: a zone, an independent node of a region, a net with a hub
// and nodes under it, a comment, a Point line (no entry), a line whose
// number does not convert.
std::string SmallList(const std::string& eol) {
  const char* lines[] = {
      ";A Test Nodelist -- Day number 233 : 00000",
      "Zone,21,fsxNet_ZC,Wellington,Kim_Keller,-Unpublished-,300,CM,INA:sample.example.nz,IBN",
      "Region,50,Russia_RC,Moscow,Ivan_Petrov,7-495-555,9600,CM",
      ",7,Independent,Moscow,Some_One,7-495-556,9600",
      ";S a comment",
      "Host,5020,Moscow_Net,Moscow,Net_Host,7-495-557,9600,CM,XA",
      "Hub,100,The_Hub,Moscow,Hub_Sysop,7-495-558,9600,CM",
      "Pvt,101,Private,Moscow,Pvt_Sysop,-Unpublished-,300,U,ENC",
      "Point,1,Not_An_Entry,Moscow,Joe,-Unpublished-,300",
      "Down,abc,Bad_Number,Moscow,Joe,-Unpublished-,300",
      "Hold,102,On_Hold,Moscow,Hold_Sysop,7-495-559,9600",
  };
  std::string out;
  for (const char* l : lines) out += std::string(l) + eol;
  return out;
}

struct Want {
  uint8_t type;
  int64_t line;
  uint16_t zone, region, net, hub, node;
  const char* system;
};

TEST(NodelistFileTest, EveryLineEndAndNoCtrlZGiveTheSameEntries) {
  const Want want[] = {
      {kZoneEntry, 2, 21, 21, 21, 0, 0, "fsxNet_ZC"},       {kRegionEntry, 3, 21, 50, 50, 0, 0, "Russia_RC"},
      {kNodeEntry, 4, 21, 50, 50, 0, 7, "Independent"},     {kHostEntry, 6, 21, 50, 5020, 0, 0, "Moscow_Net"},
      {kHubEntry, 7, 21, 50, 5020, 100, 100, "The_Hub"},    {kPvtEntry, 8, 21, 50, 5020, 100, 101, "Private"},
      {kHoldEntry, 11, 21, 50, 5020, 100, 102, "On_Hold"},
  };
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CR LF and Ctrl-Z", SmallList("\r\n") + "\x1a"},
      {"CR LF, no Ctrl-Z", SmallList("\r\n")},
      {"LF", SmallList("\n")},
      {"CR", SmallList("\r")},
      {"byte order mark", "\xEF\xBB\xBF" + SmallList("\r\n")},
      {"text after the Ctrl-Z", SmallList("\r\n") + "\x1a" + "Zone,9,x,y,z,1,1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NodelistFile f = ReadNodelistEntries(c.bytes);
    EXPECT_EQ(f.lines, 11);
    ASSERT_EQ(f.entries.size(), std::size(want));
    for (std::size_t i = 0; i < f.entries.size(); ++i) {
      const NodelistEntry& e = f.entries[i];
      const Want& w = want[i];
      EXPECT_EQ(e.type, w.type) << i;
      EXPECT_EQ(e.line, w.line) << i;
      EXPECT_EQ(e.ordinal, 1) << i;
      EXPECT_EQ(e.zone, w.zone) << i;
      EXPECT_EQ(e.region, w.region) << i;
      EXPECT_EQ(e.net, w.net) << i;
      EXPECT_EQ(e.hub, w.hub) << i;
      EXPECT_EQ(e.node, w.node) << i;
      EXPECT_EQ(e.system, w.system) << i;
      EXPECT_EQ(c.bytes.substr(static_cast<std::size_t>(e.offset), e.keyword.size()), e.keyword) << i;
    }
    const NodelistEntry& pvt = f.entries[5];
    EXPECT_EQ(pvt.sysop, "Pvt_Sysop");
    EXPECT_EQ(pvt.phone, "-Unpublished-");
    EXPECT_EQ(pvt.speed, "300");
    EXPECT_EQ(pvt.flags, "U,ENC");
    EXPECT_EQ(f.entries[0].flags, "CM,INA:sample.example.nz,IBN");
  }
}

TEST(NodelistFileTest, ShortLinesAndEmptyLists) {
  struct Case {
    std::string bytes;
    std::size_t entries;
  } cases[] = {
      {"", 0},
      {"\x1a", 0},
      {";only a comment", 0},
      {"Zone,1", 0},  // no comma after the number: no entry, as KELMORN reads it
      {"Zone,1,", 1},
      {",5,a", 1},
      {"\r\n\n\r", 0},
  };
  for (const Case& c : cases) {
    const NodelistFile f = ReadNodelistEntries(c.bytes);
    EXPECT_EQ(f.entries.size(), c.entries) << c.bytes;
  }
  const NodelistFile f = ReadNodelistEntries(",5,a");
  ASSERT_EQ(f.entries.size(), 1u);
  EXPECT_EQ(f.entries[0].system, "a");
  EXPECT_EQ(f.entries[0].location, "");
  EXPECT_EQ(f.entries[0].flags, "");
}

}  // namespace
}  // namespace formats
