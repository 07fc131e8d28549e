#include "formats/cost_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_support.h"

namespace formats {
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
      {"COST 25 400", 25, 400},
      {"cost 25 400", 25, 400},
      {"COST 40", 50, 300},  // a single number is not taken
      {"COST", 50, 300},
      {"COST 40 300 400", 40, 300},  // each number is its own field
      {"COST X 400", 50, 400},
      {"COST 25 X", 25, 300},
      {"COST 35 350 ; note", 35, 350},
      {"COST  35  350       ; Default cost", 35, 350},
      {"Cost 20 230             ; Give a cost", 20, 230},
      {"COST 35;350", 50, 300},  // the comment leaves one number
      {"COST ; 1 2", 50, 300},
      {"COST 6 6 ; 1 40", 6, 6},
      {"COST\t35\t350", 35, 350},  // tabs separate too
      {"COST \t 7 \t 9 \t", 7, 9},
      {"COST 70000 -1", 4464, -1},  // low 16 bits
      {"\tCOST 20 230", 20, 230},     // indented by blanks
      {" COST 20 230", 20, 230},
      {" \t cost\t20 230", 20, 230},
      {"COST;20 230", 50, 300},  // COST then a comment: a COST line, no numbers
  };
  for (const Case& c : cases) {
    CostTable t = Parse(std::string(c.line) + "\r\nEND\r\n");
    EXPECT_EQ(t.DefaultOneDash, c.one_dash) << c.line;
    EXPECT_EQ(t.DefaultOther, c.other) << c.line;
    EXPECT_EQ(t.Count, 0) << c.line;
  }
}

TEST(CostTest, AnIndentedCostLineOpensTheBlock) {
  CostTable t = Parse("\t COST 20 230\r\n1-212 30\r\n  END\r\n");
  EXPECT_EQ(t.DefaultOneDash, 20);
  EXPECT_EQ(t.DefaultOther, 230);
  EXPECT_EQ(Entries(t), (std::vector<std::pair<std::string, int>>{{"1-212", 30}}));
}

TEST(CostTest, WithoutACostLineTheFallBacksAre50And300) {
  for (const char* text : {"", "1-212 30\r\nEND\r\n", "; COST 1 2\r\n", "COSTS 20 230\r\n1-212 30\r\nEND\r\n",
                           "COSTLY 20 230\r\n", " costs 1 2\r\n", "XCOST 1 2\r\n", "COST-20 230\r\n"}) {
    CostTable t;
    t.DefaultOneDash = 7;
    t.DefaultOther = 8;
    ParseCostBytes(text, std::char_traits<char>::length(text), t);
    EXPECT_EQ(t.DefaultOneDash, 50) << text;
    EXPECT_EQ(t.DefaultOther, 300) << text;
    EXPECT_EQ(LookupCost(t, "1-212-555"), 50) << text;
    EXPECT_EQ(LookupCost(t, "49-1"), 300) << text;
  }
}

TEST(CostTest, EntryLines) {
  CostTable t = Parse(
      "COST 50 300\r\n"
      "1-212 30\r\n"
      "1-213   30abc\r\n"
      "1-214 abc\r\n"
      "\t1-215\t\t40\t\t;tabs around and between\r\n"
      "  ; a comment line\r\n"           // empty once the comment is cut: no entry
      ";                       ; another\r\n"
      "31-478 5                ; Cheapest rate\r\n"
      "49-203 40   ;\r\n"
      "1-217;5\r\n"                      // no blank before the comment: no entry
      "12345678901234567890 5\r\n"       // prefix cut to 15
      "1-216 99999999999\r\n"            // no 32-bit number: 0
      "\r\n"
      "end ; of the block\r\n"
      "1-999 1\r\n");                    // outside a block: ignored
  EXPECT_EQ(Entries(t), (std::vector<std::pair<std::string, int>>{
                            {"1-212", 30},
                            {"1-213", 30},
                            {"1-214", 0},
                            {"1-215", 40},
                            {"1-216", 0},
                            {"123456789012345", 5},
                            {"31-478", 5},
                            {"49-203", 40},
                        }));
}

TEST(CostTest, LineEnds) {
  const std::vector<std::pair<std::string, int>> want = {{"1-2", 3}, {"44-", 5}};
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"CR LF", "COST 1 2\r\n1-2 3\r\n44- 5\r\nEND\r\n"},
      {"LF", "COST 1 2\n1-2 3\n44- 5\nEND\n"},
      {"CR", "COST 1 2\r1-2 3\r44- 5\rEND\r"},
      {"mixed", "COST 1 2\n1-2 3\r44- 5\r\nEND"},
      {"last line without a line end", "COST 1 2\r\n1-2 3\r\n44- 5"},
      {"Ctrl-Z ends the file", "COST 1 2\r\n1-2 3\r\n44- 5\x1a\r\n55- 6\r\n"},
      {"blank lines between", "COST 1 2\r\n\r\n\n1-2 3\r\r\n\r44- 5\r\n"},
  };
  for (const Case& c : cases) {
    CostTable t = Parse(c.text);
    EXPECT_EQ(t.DefaultOneDash, 1) << c.what;
    EXPECT_EQ(t.DefaultOther, 2) << c.what;
    EXPECT_EQ(Entries(t), want) << c.what;
  }
  // A line keeps its first 255 characters: a cost past them is lost.
  CostTable longline = Parse("COST 1 2\r\n1-2" + std::string(252, ' ') + "7\r\n44-" + std::string(251, ' ') + "5\r\n");
  EXPECT_EQ(Entries(longline), (std::vector<std::pair<std::string, int>>{{"44-", 5}}));
  // Leading blanks do not keep a COST line from starting a block.
  EXPECT_EQ(Parse(" COST 1 2\r\n1-2 3\r\nEND\r\n").Count, 1);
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

// Where a prefix stands twice (also when two prefixes are cut to the same 15
// characters), the first in the file counts.
TEST(CostTest, TheFirstOfEqualPrefixesCounts) {
  CostTable t = Parse(
      "COST 1 2\r\n49- 110\r\n32- 5\r\n49- 40\r\n123456789012345AAA 7\r\n49- 3\r\n123456789012345BBB 8\r\nEND\r\n");
  EXPECT_EQ(Entries(t), (std::vector<std::pair<std::string, int>>{
                            {"123456789012345", 7}, {"32-", 5}, {"49-", 110}}));
  EXPECT_EQ(LookupCost(t, "49-2583-940175"), 110);
}

TEST(CostTest, LookupGivesTheLongestPrefix) {
  CostTable t = Parse("COST 50 300\r\n1- 10\r\n1-212 20\r\n44- 30\r\n"
                      "4- 1\r\n4-1 2\r\n4-12 3\r\n4-123 4\r\n4-2 5\r\nEND\r\n");
  struct Case {
    const char* phone;
    int cost;
  } cases[] = {
      {"1-212-555", 20},
      {"44-1", 30},
      {"1-", 10},
      {"1-312-555", 10},  // the shorter prefix 1- when 1-212 does not match
      {"1-2", 10},
      {"49-1", 300},      // no match: the other fall-back
      {"1", 300},         // "1-" numbers only get the first fall-back
      {"-Unpublished-", 300},
      {"", 300},
      {"4-1239", 4},
      {"4-13", 2},
      {"4-3", 1},
      {"4-22", 5},
      {"4-", 1},
      {"4", 300},
  };
  for (const Case& c : cases) EXPECT_EQ(LookupCost(t, c.phone), c.cost) << c.phone;
}

// Random tables over a small alphabet, so that prefixes nest and collide,
// against the plain rule: the longest prefix, the first of equal ones.
TEST(CostTest, LookupAgreesWithTheLongestPrefixRule) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  auto word = [&](int max) {
    std::string w;
    int n = static_cast<int>(next() % max);
    for (int i = 0; i < n; ++i) w += "12-"[next() % 3];
    return w;
  };
  for (int round = 0; round < 200; ++round) {
    std::string text = "COST 7 9\r\n";
    std::vector<std::pair<std::string, int>> lines;
    int count = 1 + static_cast<int>(next() % 40);
    for (int i = 0; i < count; ++i) {
      std::string p = word(6);
      if (p.empty()) p = "1";
      lines.emplace_back(p, static_cast<int>(next() % 1000));
      text += p + " " + std::to_string(lines.back().second) + "\r\n";
    }
    CostTable t = Parse(text + "END\r\n");
    CostMemo memo;  // a table of its own: each round's table lies where the last one did
    for (int probe = 0; probe < 50; ++probe) {
      std::string phone = word(9);
      int want = phone.compare(0, 2, "1-") == 0 ? 7 : 9;
      std::size_t best = 0;
      for (const auto& [p, cost] : lines)
        if (p.size() > best && phone.compare(0, p.size(), p) == 0) {
          best = p.size();
          want = cost;
        }
      ASSERT_EQ(LookupCost(t, phone), want) << "phone " << phone << " in\n" << text;
      ASSERT_EQ(LookupCost(t, phone, memo), want) << "phone " << phone << " through the memo in\n" << text;
    }
  }
}

// The memo of the last answer gives what the search gives, number after
// number: the same leading characters, shorter numbers, numbers that differ
// only past the longest prefix, and a second table.
TEST(CostTest, MemoGivesWhatTheSearchGives) {
  CostTable t = Parse("COST 50 300\r\n1- 10\r\n1-212 20\r\n44- 30\r\n1-21 40\r\n1-2125 9\r\nEND\r\n");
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

// The first COST number goes to the numbers of the board's own country:
// those that begin with its calling code and "-", where no entry matches.
TEST(CostTest, TheFirstFallBackIsForTheOwnCountry) {
  const CostTable base = Parse("COST 5 125\r\n352-2 3\r\n31-478 7\r\nEND\r\n");
  struct Case {
    uint16_t country;
    const char* phone;
    int cost;
  } cases[] = {
      {1, "1-212-555", 5},     // the default: North America
      {1, "352-4711", 125},
      {352, "352-4711", 5},
      {352, "352-2-1234", 3},   // an entry still wins over the fall-back
      {352, "1-212-555", 125},  // "1-" numbers are international then
      {352, "35-2", 125},
      {352, "3521-9", 125},     // four digits: no calling code
      {352, "352", 125},        // no "-" after it
      {352, "0352-1", 125},
      {31, "31-10-555", 5},
      {31, "31-478-555", 7},
      {31, "310-1", 125},
      {31, "3-1", 125},
      {7, "7-095-1", 5},
      {7, "77-1", 125},
      {86, "86-755-1", 5},
      {86, "-Unpublished-", 125},
      {86, "", 125},
  };
  for (const Case& c : cases) {
    CostTable t = base;
    t.country = c.country;
    EXPECT_EQ(LookupCost(t, c.phone), c.cost) << c.country << " " << c.phone;
    EXPECT_EQ(MatchCost(t, c.phone).one_dash, MatchCost(t, c.phone).entry < 0 && c.cost == 5) << c.phone;
  }
  // The readers keep the country set before them.
  CostTable t;
  t.country = 352;
  ParseCostBytes("COST 1 2\r\nEND\r\n", 14, t);
  EXPECT_EQ(t.country, 352);
  EXPECT_EQ(LookupCost(t, "352-1"), 1);
}

// The memo follows a change of country, and reaches as far as the calling
// code and its "-": numbers that begin alike up to there get one answer.
TEST(CostTest, MemoKnowsTheCountry) {
  CostTable t = Parse("COST 5 125\r\n1- 9\r\nEND\r\n");
  CostMemo memo;
  t.country = 352;
  const char* phones[] = {"352-1", "352-2", "35-1", "352", "3521-1", "352-1", "1-2", "1-3", "35", "352-"};
  for (const char* phone : phones) EXPECT_EQ(LookupCost(t, phone, memo), LookupCost(t, phone)) << phone;
  EXPECT_EQ(LookupCost(t, "352-1", memo), 5);
  t.country = 1;
  EXPECT_EQ(LookupCost(t, "352-1", memo), 125);
}

TEST(CostTest, CountryCodes) {
  struct Case {
    const char* text;
    int code;  // -1: refused
  } cases[] = {
      {"1", 1},     {"31", 31},  {"352", 352}, {"999", 999}, {" 86 ", 86}, {"", -1},  {"0", -1},
      {"031", -1},  {"1000", -1}, {"3a", -1},  {"-1", -1},   {"+31", -1},  {"3 1", -1}, {"$1F", -1},
  };
  for (const Case& c : cases) {
    uint16_t code = 4711;
    EXPECT_EQ(ParseCountry(c.text, &code), c.code >= 0) << c.text;
    EXPECT_EQ(code, c.code >= 0 ? c.code : 4711) << c.text;
  }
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
  const std::string head = "COST 25 400\r\n1-212 30\r\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, int>> entries;
  } cases[] = {
      // "44- 75" is cut to "44- 7" at byte 64000: not handled.
      {"a line cut at 64000 bytes", head + std::string(64000 - head.size() - 7, ';') + "\r\n44- 75\r\nEND\r\n",
       {{"1-212", 30}}},
      // A file of exactly 64000 bytes ends with its last line.
      {"64000 bytes without a last line end", head + std::string(64000 - head.size() - 8, ';') + "\r\n44- 75",
       {{"1-212", 30}, {"44-", 75}}},
      {"a Ctrl-Z before 64000 bytes", head + "44- 75\x1a" + std::string(70000, 'x'), {{"1-212", 30}, {"44-", 75}}},
  };
  for (const Case& c : cases) {
    std::string name = (scratch.root / "Parselst.Cfg").string();
    platform::testing::WriteBytes(name, c.text);
    std::filesystem::permissions(name, std::filesystem::perms::owner_read);
    CostTable t;
    t.Count = 9;
    platform::Failure error = ReadCostFile((scratch.root / "PARSELST.CFG").string(), t);
    EXPECT_EQ(error.code, 0) << c.what;
    EXPECT_EQ(t.DefaultOneDash, 25) << c.what;
    EXPECT_EQ(Entries(t), c.entries) << c.what;
    std::filesystem::remove(name);
  }
}

TEST(CostTest, ACostFileThatCannotBeReadGivesItsError) {
  platform::testing::ScratchDir scratch("cost_test");
  CostTable t;
  t.Count = 9;
  t.DefaultOther = 1;
  platform::Failure error = ReadCostFile((scratch.root / "missing.cfg").string(), t);
  EXPECT_EQ(error.code, 2);
  EXPECT_EQ(error.reason, "file not found");
  EXPECT_EQ(t.Count, 0);
  EXPECT_EQ(t.DefaultOther, 300);
  // Reading this process's memory from address 0 fails with a read error.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem for a read error";
  error = ReadCostFile("/proc/self/mem", t);
  EXPECT_EQ(error.code, 100);
  EXPECT_EQ(error.reason, "disk read error");
  EXPECT_EQ(t.Count, 0);
}

#ifdef KELMORN_SOURCE_DIR
// The example of the cost file's documentation gives the costs it says.
TEST(CostTest, TheDocumentedExample) {
  std::string doc = platform::testing::ReadBytes(std::string(KELMORN_SOURCE_DIR) + "/docs/cost_file.md");
  std::size_t begin = doc.find("## A short example\n\n");
  std::size_t end = doc.find("\nWith this table");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string text;
  for (std::size_t at = begin + 20, eol; at < end; at = eol + 1) {
    eol = doc.find('\n', at);
    std::string line = doc.substr(at, eol - at);
    text += (line.size() > 4 ? line.substr(4) : std::string()) + "\n";
  }
  CostTable t = Parse(text);
  EXPECT_EQ(t.Count, 5);
  struct Case {
    const char* phone;
    int cost;       // with /COUNTRY=31
    int cost_at_1;  // without it
  } cases[] = {{"49-2583-940175", 110, 110}, {"49-203-1234", 40, 40}, {"31-478-12345", 5, 5},
               {"31-10-4567", 20, 20},       {"1-212-555-0100", 230, 20}, {"371-7-022295", 230, 230}};
  for (const Case& c : cases) EXPECT_EQ(LookupCost(t, c.phone), c.cost_at_1) << c.phone;
  t.country = 31;
  for (const Case& c : cases) EXPECT_EQ(LookupCost(t, c.phone), c.cost) << c.phone;
}
#endif

}  // namespace
}  // namespace formats
