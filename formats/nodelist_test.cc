/*
 * Checks how a nodelist line is taken apart and how position is carried from line to line.
 * SplitScanFields gives the keyword, number and phone, KeywordEntryType turns the keyword into a
 * type code, and WalkLine uses that code and the number to move a NodelistWalk on.
 * SplitNodelistLine and ParseFlags are tried apart from that chain: they give the fields and flags
 * in full.
 */
#include "formats/nodelist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace formats {
namespace {

// Blanks around a field are dropped. "Zone,1" has a keyword but no number, because nothing closes
// the 1, and "Zone" alone gives neither.
TEST(NodelistFieldsTest, AFieldCountsOnlyWithACommaAfterIt) {
  struct Case {
    const char* line;
    const char* keyword;
    const char* number;
    const char* phone;
  } cases[] = {
      {" hub , 100 ,a,b,c, 1-212-555 ,9600", "HUB", "100", "1-212-555"},
      {"Host,120,a,b,c,1-212-555", "HOST", "120", ""},  // six fields, no comma after the phone
      {"Zone,1", "ZONE", "", ""},
      {"Zone", "", "", ""},
      {",5,,,,,", "", "5", ""},
      {"pvt,7,a,b,c,Aa-Bb,", "PVT", "7", "Aa-Bb"},
  };
  for (const Case& c : cases) {
    ScanFields f = SplitScanFields(c.line);
    // Keyword and number are compared in upper case, so either case passes; the phone must keep
    // the case of the line, as in Aa-Bb.
    EXPECT_EQ(platform::UpperCase(f.keyword), c.keyword) << c.line;
    EXPECT_EQ(platform::UpperCase(f.number), c.number) << c.line;
    EXPECT_EQ(f.phone, c.phone) << c.line;
  }
}

// Fields are found wherever their commas stand: past 64 characters and
// across the 64-character steps of the comma search.
TEST(NodelistFieldsTest, FieldsAnywhereInTheFirst255Characters) {
  // The rows put commas on both sides of a step. 63 blanks and "Pvt," make the keyword cross from
  // index 63 to 65, and "Host,5," with 57 letters puts a comma at index 64, the first of the
  // second step. In the last row the phone ends at index 250, still within 255.
  struct Case {
    std::string line;
    std::string keyword;
    std::string number;
    std::string phone;
  } cases[] = {
      {"Hub," + std::string(70, 'n') + ",a,b,c,1-2-3,", "HUB", std::string(70, 'N'), "1-2-3"},
      {std::string(63, ' ') + "Pvt,7,a,b,c,9-9,", "PVT", "7", "9-9"},
      {"Host,5," + std::string(57, 's') + ",b,c,1-64,x", "HOST", "5", "1-64"},
      {",1,a,b," + std::string(240, 'c') + ",1-1,", "", "1", "1-1"},
  };
  for (const Case& c : cases) {
    ScanFields f = SplitScanFields(c.line);
    EXPECT_EQ(platform::UpperCase(f.keyword), c.keyword) << c.line;
    EXPECT_EQ(platform::UpperCase(f.number), c.number) << c.line;
    EXPECT_EQ(f.phone, c.phone) << c.line;
  }
}

// The keyword table is the one KELMORN.DAT's type codes name.
TEST(NodelistKeywordTest, EveryKeywordGivesItsEntryType) {
  // Goes through the table in both directions, so a keyword out of its place or listed twice
  // fails.
  for (int t = 0; t < kEntryTypeCount; ++t) {
    const auto type = static_cast<EntryType>(t);
    EXPECT_EQ(EntryKeyword(type), kEntryKeywords[t]);
    EXPECT_EQ(KeywordEntryType(kEntryKeywords[t]), t) << kEntryKeywords[t];
  }
  // Case does not matter, but the whole word must match: "HOS" is too short for Host and "Regions"
  // too long for Region.
  struct Case {
    const char* keyword;
    uint8_t type;
  } cases[] = {
      {"Hub", kHubEntry},     {"hub", kHubEntry},        {"Zone", kZoneEntry},    {"rEgIoN", kRegionEntry},
      {"Point", kNotAnEntry}, {"Boss", kNotAnEntry},     {"Regions", kNotAnEntry}, {"HOS", kNotAnEntry},
      {"Z\x93NE", kZoneEntry},  // o with a circumflex upper-cases to O
      {"ZONEZONEZ", kNotAnEntry},
  };
  for (const Case& c : cases) EXPECT_EQ(KeywordEntryType(c.keyword), c.type) << c.keyword;
}

// The walk over a table of lines: what each line is, and the zone ordinal,
// zone, region, net, hub and node after it.
TEST(NodelistWalkTest, CarriesZoneRegionNetAndHubFromLineToLine) {
  // All steps share one walk, so their order matters and each row starts from the state the row
  // before it left. A Zone line sets region and net to its own number, a Region line sets the net
  // to its own, and a new Host clears the hub. A refused line leaves the numbers alone, but a Zone
  // line still counts: after "Zone,x" the next zone has ordinal 3.
  struct Step {
    const char* line;
    bool entry;
    NodelistWalk after;  // zone ordinal, zone number, region, net, hub, node
  } steps[] = {
      {",9,before,a,b,1-1,300,", true, {0, 0, 0, 0, 0, 9}},
      {"Zone,2,z,a,b,1-1,300,CM", true, {1, 2, 2, 2, 0, 0}},
      {",4,independent,a,b,1-1,300,", true, {1, 2, 2, 2, 0, 4}},
      {"Region,24,r,a,b,1-1,300,", true, {1, 2, 24, 24, 0, 0}},
      {"Host,2401,h,a,b,1-1,300,", true, {1, 2, 24, 2401, 0, 0}},
      {"Hub,100,h,a,b,1-1,300,", true, {1, 2, 24, 2401, 100, 100}},
      {"Pvt,101,p,a,b,-Unpublished-,300,", true, {1, 2, 24, 2401, 100, 101}},
      {"Point,1,p,a,b,1-1,300,", false, {1, 2, 24, 2401, 100, 101}},
      {"Hold,abc,h,a,b,1-1,300,", false, {1, 2, 24, 2401, 100, 101}},
      {"Host,2402,h,a,b,1-1,300,", true, {1, 2, 24, 2402, 0, 0}},
      {"Zone,x,z,a,b,1-1,300,", false, {2, 2, 24, 2402, 0, 0}},  // counts, changes nothing more
      {"Zone,3,z,a,b,1-1,300,", true, {3, 3, 3, 3, 0, 0}},
      {"Down,65537,d,a,b,1-1,300,", true, {3, 3, 3, 3, 0, 1}},  // the low 16 bits
  };
  NodelistWalk walk;
  for (const Step& s : steps) {
    const ScanFields f = SplitScanFields(s.line);
    // The result tells whether the line was taken as an entry; the state is checked in either
    // case.
    EXPECT_EQ(WalkLine(walk, KeywordEntryType(f.keyword), f.number), s.entry) << s.line;
    const NodelistWalk& w = s.after;
    EXPECT_EQ(walk.zone, w.zone) << s.line;
    EXPECT_EQ(walk.zone_number, w.zone_number) << s.line;
    EXPECT_EQ(walk.region, w.region) << s.line;
    EXPECT_EQ(walk.net, w.net) << s.line;
    EXPECT_EQ(walk.hub, w.hub) << s.line;
    EXPECT_EQ(walk.node, w.node) << s.line;
  }
}

TEST(NodelistWalkTest, ZoneOrdinalStaysAt255) {
  NodelistWalk walk;
  // 300 zones are more than the ordinal can count. It must stop at its top value and not wrap
  // round to 44, while the zone number goes on to 300.
  for (int z = 1; z <= 300; ++z) WalkLine(walk, kZoneEntry, std::to_string(z));
  EXPECT_EQ(walk.zone, kMaxZoneOrdinal);
  EXPECT_EQ(walk.zone_number, 300);
}

// An empty line counts as a comment, so it does not go to the walk. Only a semicolon in the first
// column makes a comment: with a blank before it, the line is not one.
TEST(NodelistWalkTest, CommentsAndEmptyLines) {
  EXPECT_TRUE(IsCommentLine(""));
  EXPECT_TRUE(IsCommentLine(";S Comment"));
  EXPECT_FALSE(IsCommentLine(" ;"));
  EXPECT_FALSE(IsCommentLine(",1,a,b,c,d,e"));
}

// Underscores become blanks in the system and sysop names. Flags take all that follows the speed,
// commas included, and fields that a short line lacks come back empty.
TEST(NodelistLineTest, TheEightFieldsOfALine) {
  NodelistLine f = SplitNodelistLine("Host,280,ElCom_Holland,Amsterdam,Max_Keizer,31-20-6751585,9600,CM,XX,V32B");
  EXPECT_EQ(f.keyword, "Host");
  EXPECT_EQ(f.number, "280");
  EXPECT_EQ(f.system, "ElCom Holland");
  EXPECT_EQ(f.location, "Amsterdam");
  EXPECT_EQ(f.sysop, "Max Keizer");
  EXPECT_EQ(f.phone, "31-20-6751585");
  EXPECT_EQ(f.speed, "9600");
  EXPECT_EQ(f.flags, "CM,XX,V32B");
  f = SplitNodelistLine(",5,Node_Five,City");
  EXPECT_EQ(f.keyword, "");
  EXPECT_EQ(f.location, "City");
  EXPECT_EQ(f.sysop, "");
  EXPECT_EQ(f.flags, "");
  EXPECT_EQ(SplitNodelistLine(",1,a,b,c,1-1,300,").flags, "");
  // Fields are kept as written: blanks around them stay.
  EXPECT_EQ(SplitNodelistLine(" Hub , 7 ,a").number, " 7 ");
}

// A flag is split at its first colon only, so the value of ITN keeps its port. A lone U is not
// given as a flag itself but marks those after it as user flags.
TEST(NodelistFlagsTest, NamesValuesAndUserFlags) {
  struct Case {
    const char* flags;
    std::vector<std::string> want;  // name, "=value" where it has one, "u:" before a user flag
  } cases[] = {
      {"CM,XA,V32B", {"CM", "XA", "V32B"}},
      {"INA:bbs.example.org,IBN,IBN:24555,ITN:telnet.example.org:2323",
       {"INA=bbs.example.org", "IBN", "IBN=24555", "ITN=telnet.example.org:2323"}},
      {"CM,U,ENC,XYZ", {"CM", "u:ENC", "u:XYZ"}},
      {"MO,UENC", {"MO", "u:ENC"}},  // the older form
      {"IBN:,,CM,", {"IBN=", "CM"}},  // an empty value; empty flags passed over
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // has_value tells "IBN:" from "IBN": the first gives "IBN=" with an empty value, the second
    // the bare name.
    for (const NodelistFlag& f : ParseFlags(c.flags))
      got.push_back((f.user ? "u:" : "") + f.name + (f.has_value ? "=" + f.value : ""));
    EXPECT_EQ(got, c.want) << c.flags;
  }
}

}  // namespace
}  // namespace formats
