#include "kelmorn/cost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_support.h"

namespace kelmorn {
namespace {

CostTable Parse(const std::string& text) {
  CostTable t;
  ParseCostBytes(text.data(), text.size(), t);
  return t;
}

std::vector<std::pair<std::string, int>> Entries(const CostTable& t) {
  std::vector<std::pair<std::string, int>> out;
  for (int i = 0; i < t.Count; ++i) out.emplace_back(t.Prefix[i], t.PrefixCost[i]);
  return out;
}

TEST(CostTest, CostLineSetsTheDefaults) {
  struct Case {
    const char* line;
    int one_dash, other;
  } cases[] = {
      {"COST 25 400", 25, 400},   {"cost 25 400", 25, 400},  {"COST 40", 50, 300},
      {"COST", 50, 300},          {"COST 40 300 400", 40, 300}, {"COST X 400", 50, 400},
      {"COST 35 350 ; note", 35, 300}, {"COST\t35\t350", 50, 300}, {"COST   7    9  ", 7, 9},
      {"COST 70000 -1", 4464, -1},  // low 16 bits
  };
  for (const Case& c : cases) {
    CostTable t = Parse(std::string(c.line) + "\r\nEND\r\n");
    EXPECT_EQ(t.DefaultOneDash, c.one_dash) << c.line;
    EXPECT_EQ(t.DefaultOther, c.other) << c.line;
    EXPECT_EQ(t.Count, 0) << c.line;
  }
}

TEST(CostTest, EntryLines) {
  CostTable t = Parse(
      "COST 50 300\r\n"
      "1-212 30\r\n"
      "1-213   30abc\r\n"
      "1-214 abc\r\n"
      "1-215\t40\r\n"               // a tab is no blank: ignored
      "  ; a comment line\r\n"      // has a blank: an entry with cost 0
      "12345678901234567890 5\r\n"  // prefix cut to 15
      "1-216 99999999999\r\n"       // no 32-bit number: 0
      "end\r\n"
      "1-999 1\r\n");               // outside a block: ignored
  EXPECT_EQ(Entries(t), (std::vector<std::pair<std::string, int>>{
                            {"1-212", 30},
                            {"1-213", 30},
                            {"1-214", 0},
                            {"1-216", 0},
                            {"123456789012345", 5},
                            {";", 0},
                        }));
}

TEST(CostTest, LineRules) {
  // Line feeds alone end no line: nothing is handled, defaults untouched.
  CostTable lf = Parse("COST 25 400\n1-212 30\nEND\n");
  EXPECT_EQ(lf.Count, 0);
  EXPECT_EQ(lf.DefaultOneDash, 0);
  EXPECT_EQ(lf.DefaultOther, 0);
  // A line feed anywhere is dropped; text after the last CR is never handled.
  CostTable t = Parse("CO\nST 1 2\r\n1-\n2 3\r\n44- 5");
  EXPECT_EQ(t.DefaultOneDash, 1);
  EXPECT_EQ(Entries(t), (std::vector<std::pair<std::string, int>>{{"1-2", 3}}));
  // A leading blank keeps a COST line from starting a block.
  EXPECT_EQ(Parse(" COST 1 2\r\n1-2 3\r\nEND\r\n").Count, 0);
  // Two blocks: the second COST line wins, entries of both count.
  CostTable two = Parse("COST 1 2\r\nA 1\r\nEND\r\nCOST 3 4\r\nB 2\r\nEND\r\n");
  EXPECT_EQ(two.DefaultOneDash, 3);
  EXPECT_EQ(two.DefaultOther, 4);
  EXPECT_EQ(two.Count, 2);
  // NUL bytes and control characters are ordinary line content.
  EXPECT_EQ(Parse(std::string("COST 1 2\r\nA\0B 7\r\n", 17)).Count, 1);
}

TEST(CostTest, MoreThan1024EntriesAreDropped) {
  std::string text = "COST 1 2\r\n";
  for (int i = 0; i < 1100; ++i) text += "P" + std::to_string(10000 + i) + " " + std::to_string(i) + "\r\n";
  CostTable t = Parse(text + "END\r\n");
  EXPECT_EQ(t.Count, 1024);
  EXPECT_EQ(t.Prefix[1023], "P11023");
}

TEST(CostTest, SortKeepsPrefixAndCostTogether) {
  CostTable t = Parse("COST 1 2\r\n44- 30\r\n1-212 20\r\n1- 10\r\nB 1\r\na 2\r\nEND\r\n");
  EXPECT_EQ(Entries(t), (std::vector<std::pair<std::string, int>>{
                            {"1-", 10}, {"1-212", 20}, {"44-", 30}, {"B", 1}, {"a", 2}}));
}

TEST(CostTest, LookupFollowsTheProbeSequence) {
  CostTable t = Parse("COST 50 300\r\n1- 10\r\n1-212 20\r\n44- 30\r\nEND\r\n");
  struct Case {
    const char* phone;
    int cost;
  } cases[] = {
      {"1-212-555", 20},
      {"44-1", 30},
      {"1-", 10},
      {"49-1", 300},       // no match: the other fall-back
      {"1-312-555", 50},   // 1- is in the table but off the probe path
      {"-Unpublished-", 300},
      {"", 300},
  };
  for (const Case& c : cases) EXPECT_EQ(LookupCost(t, c.phone), c.cost) << c.phone;
}

// The memo of the last answer gives what the search gives, number after
// number: the same leading characters, shorter numbers, numbers that differ
// only past the longest prefix, and a second table.
TEST(CostTest, MemoGivesWhatTheSearchGives) {
  CostTable t = Parse("COST 50 300\r\n1- 10\r\n1-212 20\r\n44- 30\r\n1-21 40\r\nEND\r\n");
  CostTable other = Parse("COST 7 8\r\n1-212 99\r\nEND\r\n");
  const char* phones[] = {"1-212-555", "1-212-556", "1-21",  "1-2",      "1-212",   "1-312-555", "1-312",
                          "1-",        "1",         "",      "44-1",     "44-1",    "49-1",      "1-212-555",
                          "1-21x",     "1-21",      "1-212", "-Unpub-",  "1-212-9"};
  CostMemo memo;
  for (const char* phone : phones) EXPECT_EQ(LookupCost(t, phone, memo), LookupCost(t, phone)) << phone;
  EXPECT_EQ(LookupCost(other, "1-212-555", memo), 99);
  EXPECT_EQ(LookupCost(other, "1-3", memo), 7);
  EXPECT_EQ(LookupCost(t, "1-212-555", memo), LookupCost(t, "1-212-555"));
}

TEST(CostTest, LookupOnAnEmptyTableUsesTheFallBacks) {
  CostTable t = Parse("COST 25 400\r\nEND\r\n");
  EXPECT_EQ(LookupCost(t, "1-800"), 25);
  EXPECT_EQ(LookupCost(t, "1"), 400);
  CostTable negative = Parse("COST -1 -2\r\nEND\r\n");
  EXPECT_EQ(LookupCost(negative, "1-800"), 65535);
}

TEST(CostTest, LookupInALargeTableFindsEveryEntry) {
  std::string text = "COST 1 2\r\n";
  for (int i = 0; i < 1000; ++i) text += std::to_string(100 + i) + "- " + std::to_string(i + 7) + "\r\n";
  CostTable t = Parse(text + "END\r\n");
  for (int i = 0; i < 1000; ++i)
    EXPECT_EQ(LookupCost(t, std::to_string(100 + i) + "-555"), i + 7) << i;
}

TEST(CostTest, ReadCostFileReadsOnlyTheFirst64000Bytes) {
  platform::testing::ScratchDir scratch("cost_test");
  std::string dir = scratch.root.string();
  std::string name = dir + "/Parselst.Cfg";
  std::string text = "COST 25 400\r\n1-212 30\r\n";
  text.append(64000 - text.size() - 4, ';');
  text += "\r\n44- 7\r\nEND\r\n";  // "44- 7" is cut at byte 64000
  platform::testing::WriteBytes(name, text);
  std::filesystem::permissions(name, std::filesystem::perms::owner_read);
  CostTable t;
  t.Count = 9;
  ReadCostFile(dir + "/PARSELST.CFG", t);
  EXPECT_EQ(t.DefaultOneDash, 25);
  EXPECT_EQ(Entries(t), (std::vector<std::pair<std::string, int>>{{"1-212", 30}}));
  // A file that cannot be opened leaves an empty table.
  ReadCostFile(dir + "/missing.cfg", t);
  EXPECT_EQ(t.Count, 0);
}

}  // namespace
}  // namespace kelmorn
