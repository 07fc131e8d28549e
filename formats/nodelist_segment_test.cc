/*
 * Checks reading branch addresses, finding branches, and cutting, reading back and merging
 * segments. A small list with known line numbers serves the exact cases, and real nodelists, where
 * present, serve a round trip. The round trip goes through FindBranch, MakeSegment, ReadSegment,
 * FindBranch again with the address read back, and MergeSegment, and must end with the list it
 * began with. Lists pass through Normalized first, since the functions under test work on the
 * in-memory form.
 */
#include "formats/nodelist_segment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/nodediff.h"
#include "formats/nodelist_crc.h"
#include "formats/nodelist_file.h"
#include "formats/test_lists.h"

namespace formats {
namespace {

using testing::CrLf;

// Returns a string of its own, because storage ends with this call and the normalized text may lie
// in it.
std::string Normalized(std::string_view raw) {
  std::string storage;
  return std::string(NormalizeLines(raw, &storage));
}

// A small list of two zones: regions, nets, hubs, nodes, comments.
const std::vector<std::string> kBody = {
    "Zone,1,North,Here,Zed,1-555-0100,300,CM",       // 2
    ",1,Independent,Here,Ian,1-555-0101,300",         // 3
    "Region,10,West,There,Rae,1-555-0110,300",        // 4
    "Host,100,Net_100,There,Hal,1-555-0111,300",      // 5
    ",1,Node_1,There,Ned,1-555-0112,300",             // 6
    "Hub,5,Hub_5,There,Hugh,1-555-0113,300",          // 7
    ",6,Node_6,There,Nat,1-555-0114,300",             // 8
    "Hub,7,Hub_7,There,Hank,1-555-0115,300",          // 9
    ";S a comment inside net 100",                    // 10
    "Host,101,Net_101,There,Hilda,1-555-0116,300",    // 11
    ",2,Node_2,There,Nora,1-555-0117,300",            // 12
    "Region,11,East,Far,Rita,1-555-0120,300",         // 13
    "Host,110,Net_110,Far,Hugo,1-555-0121,300",       // 14
    ",3,Node_3,Far,Nils,1-555-0122,300",              // 15
    "Zone,2,South,Away,Zoe,2-555-0100,300,CM",        // 16
    "Host,100,Net_2_100,Away,Hope,2-555-0101,300",    // 17
    ",1,Node_2_1,Away,Neil,2-555-0102,300",           // 18
};

// An address with no slash comes back as a region with region_or_net set, since the text alone
// cannot tell the two apart. The limits tried are zone 0, net 0 and 32768, one above the highest
// number allowed.
TEST(BranchAddressTest, Forms) {
  struct Case {
    const char* text;
    bool ok;
    Tier tier;
    bool region_or_net;
    int zone, net, node;
    const char* name;
  } cases[] = {
      {"2:", true, Tier::kZone, false, 2, 0, 0, "Zone 2"},
      {"2:24", true, Tier::kRegion, true, 2, 24, 0, "Region or Net 2:24"},
      {"2:240/0", true, Tier::kNet, false, 2, 240, 0, "Net 2:240"},
      {"2:240/5", true, Tier::kHub, false, 2, 240, 5, "Hub 2:240/5"},
      {"2", false, Tier::kZone, false, 0, 0, 0, ""},
      {":24", false, Tier::kZone, false, 0, 0, 0, ""},
      {"0:", false, Tier::kZone, false, 0, 0, 0, ""},
      {"2:0", false, Tier::kZone, false, 0, 0, 0, ""},
      {"2:24/", false, Tier::kZone, false, 0, 0, 0, ""},
      {"2:24/5.1", false, Tier::kZone, false, 0, 0, 0, ""},
      {"2:32768", false, Tier::kZone, false, 0, 0, 0, ""},
      {"2:x", false, Tier::kZone, false, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    std::optional<BranchAddress> a = ParseBranchAddress(c.text);
    ASSERT_EQ(a.has_value(), c.ok) << c.text;
    // For a refused text only the refusal is checked; the other columns of its row are fillers.
    if (!a) continue;
    EXPECT_EQ(a->tier, c.tier) << c.text;
    EXPECT_EQ(a->region_or_net, c.region_or_net);
    EXPECT_EQ(a->zone, c.zone);
    EXPECT_EQ(a->net, c.net);
    EXPECT_EQ(a->node, c.node);
    EXPECT_EQ(BranchName(*a), c.name);
  }
}

// Each branch runs from its entry to the next line of the same or a
// higher tier; a hub's to the next Hub or Host.
TEST(FindBranchTest, RunsToTheNextOfTheSameOrAHigherTier) {
  const std::string list = Normalized(testing::MakeList(3, kBody));
  // 1:100 has no region of that number and falls back to the net, with the same result as 1:100/0.
  // Hub 7 has two lines, its own and the comment before Host,101, as a comment ends no branch.
  struct Case {
    const char* address;
    std::size_t first_line, lines;
    Tier tier;
  } cases[] = {
      {"1:", 2, 14, Tier::kZone},       {"2:", 16, 3, Tier::kZone},     {"1:10", 4, 9, Tier::kRegion},
      {"1:11", 13, 3, Tier::kRegion},   {"1:100", 5, 6, Tier::kNet},    {"1:100/0", 5, 6, Tier::kNet},
      {"1:101", 11, 2, Tier::kNet},     {"1:110", 14, 2, Tier::kNet},   {"2:100", 17, 2, Tier::kNet},
      {"1:100/5", 7, 2, Tier::kHub},    {"1:100/7", 9, 2, Tier::kHub},
  };
  for (const Case& c : cases) {
    std::optional<Branch> b = FindBranch(list, *ParseBranchAddress(c.address));
    ASSERT_TRUE(b) << c.address;
    EXPECT_EQ(b->first_line, c.first_line) << c.address;
    EXPECT_EQ(b->lines, c.lines) << c.address;
    EXPECT_EQ(b->address.tier, c.tier) << c.address;
    // Counts the lines in the byte range afresh, so that begin and end are held to the same answer
    // as lines.
    EXPECT_EQ(CountLines(list.substr(b->begin, b->end - b->begin)), c.lines);
  }
  // Each of these misses for a different reason: 1:10/0 asks for a net where 10 is a region,
  // 2:100/5 asks for a hub that only zone 1's net 100 has, and 1:1 must not be met by the line of
  // zone 1 itself.
  for (const char* none : {"3:", "1:12", "1:10/0", "1:100/6", "2:100/5", "1:1"})
    EXPECT_FALSE(FindBranch(list, *ParseBranchAddress(none))) << none;
}

TEST(SegmentTest, CutWithItsOwnHeaderAndMergedBack) {
  const std::string list = Normalized(testing::MakeList(3, kBody));
  const Branch b = *FindBranch(list, *ParseBranchAddress("1:100"));
  const std::string segment = MakeSegment(list, b, 3);
  const std::string body = CrLf({kBody.begin() + 3, kBody.begin() + 9});
  EXPECT_EQ(segment, ";A Nodelist segment for Net 1:100 -- Day number 003 : " + CrcText(Crc16Update(0, body)) + "\r\n" + body);
  // Day 0 drops the day from the header, but the CRC is the same because it covers the body only.
  EXPECT_EQ(FirstLine(MakeSegment(list, b, 0)), ";A Nodelist segment for Net 1:100 : " + CrcText(Crc16Update(0, body)));
  const Segment read = ReadSegment(segment);
  ASSERT_EQ(read.fault, "");
  EXPECT_EQ(read.address.tier, Tier::kNet);
  EXPECT_EQ(read.body, body);
  // Putting back an unchanged body must give the same list, its first line and CRC included.
  EXPECT_EQ(MergeSegment(list, *FindBranch(list, read.address), read.body), list);
  // A newer net: one node changed, one added; the list's CRC follows.
  std::vector<std::string> newer(kBody.begin() + 3, kBody.begin() + 9);
  // newer[1] is kBody[4], the line of node 1, so the same edit goes to want[4] below.
  newer[1] = ",1,Node_1_Renamed,There,Ned,1-555-0112,300";
  newer.push_back(",9,Node_9,There,Nina,1-555-0119,300");
  std::vector<std::string> want = kBody;
  want[4] = newer[1];
  // Index 9 is Host,101, so the added node goes in just before it, as the last line of net 100.
  want.insert(want.begin() + 9, newer.back());
  const std::string newer_body = CrLf(newer);
  // A header worded differently from MakeSegment's: an address among its words and a CRC at its
  // end are enough.
  const std::string newer_segment = ";A Net 1:100 : " + CrcText(Crc16Update(0, newer_body)) + "\r\n" + newer_body;
  const Segment r2 = ReadSegment(newer_segment);
  ASSERT_EQ(r2.fault, "");
  const std::string merged = MergeSegment(list, *FindBranch(list, r2.address), r2.body);
  // The expected list is built from the edited lines without MergeSegment, so its first line
  // checks the rewritten CRC.
  EXPECT_EQ(merged, Normalized(testing::MakeList(3, want)));
}

TEST(SegmentTest, DamagedSegmentsAreRefused) {
  // Gives each damaged body a correct CRC; otherwise ReadSegment would stop at the CRC and not
  // reach the later checks.
  auto with_crc = [](const std::string& before, const std::vector<std::string>& lines) {
    const std::string body = CrLf(lines);
    return before + " : " + CrcText(Crc16Update(0, body)) + "\r\n" + body;
  };
  const std::vector<std::string> net = {kBody.begin() + 3, kBody.begin() + 9};
  struct Case {
    std::string segment;
    // A part of the message is enough, as some messages also hold a computed CRC. The rows follow
    // the order of the checks in ReadSegment. ";A Zone" names no address, yet gets as far as the
    // second Zone line, because a zone's entry gives its own number.
    const char* fault;
  } cases[] = {
      {"", "it is empty"},
      {";A segment for Net 1:100 -- no CRC\r\n" + CrLf(net), "carries no CRC"},
      {";A Net 1:100 : 00001\r\n" + CrLf(net), "its first line says 00001"},
      {with_crc(";A no address", net), "names no branch"},
      {with_crc(";A Net 1:101", net), "not the one of Region or Net 1:101"},
      {with_crc(";A Hub 1:100/5", net), "not the one of Hub 1:100/5"},
      {with_crc(";A Net 1:100", {kBody.begin() + 4, kBody.begin() + 9}), "no Zone, Region, Host or Hub"},
      {with_crc(";A Net 1:100", {kBody.begin() + 3, kBody.begin() + 12}), "more than one branch"},
      {with_crc(";A Zone", {kBody.begin(), kBody.end()}), "more than one branch"},
  };
  for (const Case& c : cases) EXPECT_NE(ReadSegment(c.segment).fault.find(c.fault), std::string::npos) << c.segment << "\n" << ReadSegment(c.segment).fault;
}

// The new CRC is padded to five digits, so 2616 becomes 02616. A one-digit CRC grows to five, and
// the blank after it stays.
TEST(SegmentTest, HeaderCrcRewritten) {
  EXPECT_EQ(WithHeaderCrc(";A List -- Day number 003 : 12345", 2616), ";A List -- Day number 003 : 02616");
  EXPECT_EQ(WithHeaderCrc(";A List : 1 ", 65535), ";A List : 65535 ");
  EXPECT_EQ(WithHeaderCrc(";A List without", 1), ";A List without");
}

// Every zone and region, and every eleventh net and hub, of the real lists
// cut out and merged back
// gives the same list, byte for byte; each segment reads back as one.
TEST(SegmentTest, RealListsCutAndMergedBack) {
  const char* names[] = {testing::kRealList003, testing::kRealList362, testing::kRealFsx233};
  int tried = 0;
  for (const char* name : names) {
    const std::string raw = testing::SharedFile(name);
    // A list that is not there is passed over, so the test can run with some of them.
    if (raw.empty()) continue;
    const std::string list = Normalized(raw);
    std::vector<BranchAddress> all;
    std::size_t nets = 0;
    for (const NodelistEntry& e : ReadNodelistEntries(list).entries) {
      // The counter moves only on Host and Hub entries, as && stops before it for the others. The
      // 1st, 12th, 23rd and so on are kept.
      if ((e.type == kHostEntry || e.type == kHubEntry) && nets++ % 11 != 0) continue;
      BranchAddress a;
      a.zone = e.zone;
      // The address is built with its tier already definite, so FindBranch does not go through the
      // region-or-net choice.
      a.net = e.type == kRegionEntry ? e.region : e.net;
      a.node = e.hub;
      if (e.type == kZoneEntry) a.tier = Tier::kZone;
      else if (e.type == kRegionEntry) a.tier = Tier::kRegion;
      else if (e.type == kHostEntry) a.tier = Tier::kNet;
      else if (e.type == kHubEntry) a.tier = Tier::kHub;
      else continue;
      all.push_back(a);
    }
    ASSERT_GE(all.size(), 2u) << name;
    for (const BranchAddress& a : all) {
      std::optional<Branch> b = FindBranch(list, a);
      ASSERT_TRUE(b) << name << " " << BranchName(a);
      const std::string segment = MakeSegment(list, *b, 3);
      const Segment read = ReadSegment(segment);
      ASSERT_EQ(read.fault, "") << name << " " << BranchName(a);
      std::optional<Branch> again = FindBranch(list, read.address);
      ASSERT_TRUE(again);
      // The address read back from the segment must lead to the same place in the list as the one
      // it was cut by.
      EXPECT_EQ(again->begin, b->begin);
      // Where a net is listed twice, the first of them is the one cut.
      const std::string merged = MergeSegment(list, *again, read.body);
      // Compared with == inside ASSERT_TRUE, so a failure prints the branch's name and not two
      // whole lists.
      ASSERT_TRUE(merged == list) << name << " " << BranchName(a);
      ++tried;
    }
  }
  // With no list read nothing was tested, and the result says skipped instead of passed.
  if (tried == 0) GTEST_SKIP() << "the real nodelists are not there";
}

}  // namespace
}  // namespace formats
