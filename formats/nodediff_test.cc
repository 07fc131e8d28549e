#include "formats/nodediff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/test_lists.h"

namespace formats {
namespace {

using testing::CrLf;
using testing::Lines;

std::string Normalized(std::string_view raw) {
  std::string storage;
  return std::string(NormalizeLines(raw, &storage));
}

ListCheck Check(std::string_view list) { return CheckList({list}, CountLines(list)); }

TEST(NormalizeLinesTest, EveryLineEndBecomesCrLfAndCtrlZEnds) {
  struct Case {
    std::string raw, want;
  } cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n"},      {"a\nb\n", "a\r\nb\r\n"},   {"a\rb", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb\r\n"},          {"a\n\nb\r\n\x1a", "a\r\n\r\nb\r\n"},
      {"a\r\n\x1a" "b\r\n", "a\r\n"},    {"", ""},                   {"\x1a", ""},
      {"a\r\r\nb\r\n", "a\r\n\r\nb\r\n"}, {"\n", "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Normalized(c.raw), c.want) << ::testing::PrintToString(c.raw);
}

// A large text looked over in parts on threads, 64 bytes at a time: a CR
// or LF standing alone anywhere (at a block's edge, at a part's edge, at
// the end) makes it rewritten just as on one thread; line feeds counted.
TEST(NormalizeLinesTest, LargeTextsInPartsFindEveryStrayEnd) {
  std::string clean;
  for (int i = 0; clean.size() < (std::size_t{10} << 20); ++i) clean += ",1,Node_" + std::to_string(i) + ",City,Sysop,-Unpublished-,300\r\n";
  clean += ";S parts that end off a block's edge\r\n";
  const std::size_t lines = static_cast<std::size_t>(std::count(clean.begin(), clean.end(), '\n'));
  EXPECT_EQ(CountLines(clean), lines);
  EXPECT_EQ(CountLines(std::string_view(clean).substr(1, clean.size() - 3)), lines - 1);
  std::string storage;
  EXPECT_EQ(NormalizeLines(clean, &storage, 4).data(), clean.data());
  const std::size_t crlf = clean.find("\r\n", clean.size() / 2);  // near where two parts meet
  struct Case {
    std::size_t at;
    char byte;
  } cases[] = {
      {63, '\r'},          {64, '\n'},           {127, '\r'},          {128, '\n'},
      {crlf, 'x'},          {crlf + 1, 'x'},      {crlf - 1, '\r'},     {clean.size() / 4, '\r'},
      {clean.size() - 2, 'x'}, {clean.size() - 1, 'x'}, {clean.size() - 3, '\n'},
  };
  for (const Case& c : cases) {
    std::string text = clean;
    text[c.at] = c.byte;
    std::string one, parts;
    const std::string_view want = NormalizeLines(text, &one);
    const std::string_view got = NormalizeLines(text, &parts, 4);
    EXPECT_NE(got.data(), text.data()) << c.at;
    EXPECT_TRUE(got == want) << c.at;
  }
  // A CR ending the last whole block of the first of two parts, the byte
  // after it left to the part's rest.
  {
    std::string text = clean;
    const std::size_t at = clean.size() / 2 / 64 * 64 - 1;
    if (text[at - 1] == '\r') text[at - 1] = 'x';
    text[at] = '\r';
    text[at + 1] = 'x';
    std::string one, parts;
    const std::string_view got = NormalizeLines(text, &parts, 2);
    EXPECT_NE(got.data(), text.data());
    EXPECT_TRUE(got == NormalizeLines(text, &one));
  }
  // Lines of 64 bytes: the parts of two threads end on a block's edge, where
  // a CR is followed by the next part's first byte or by nothing.
  std::string even;
  while (even.size() < (std::size_t{8} << 20)) even += std::string(62, 'n') + "\r\n";
  for (std::size_t at : {even.size() / 2, even.size()}) {
    std::string text = even;
    text[at - 2] = 'x';
    text[at - 1] = '\r';
    std::string one, parts;
    const std::string_view got = NormalizeLines(text, &parts, 2);
    EXPECT_NE(got.data(), text.data()) << at;
    EXPECT_TRUE(got == NormalizeLines(text, &one)) << at;
  }
}

// The old list of the table below: five lines.
const std::string kOld = CrLf({";A head : 00000", "one", "two", "three", "four"});

TEST(ApplyNodediffTest, CommandsCopyDropAndAdd) {
  std::string diff = CrLf({";A head : 00000", "D1", "A2", ";A new head : 1", "zero", "C2", "D1", "C1"});
  DiffResult r = ApplyNodediff(kOld, diff);
  ASSERT_EQ(r.fault, DiffFault::kNone) << DescribeFault(r);
  EXPECT_EQ(Join(r.list), CrLf({";A new head : 1", "zero", "one", "two", "four"}));
  EXPECT_EQ(r.lines, 5u);
}

TEST(ApplyNodediffTest, FaultsNameTheLine) {
  struct Case {
    std::vector<std::string> diff;
    DiffFault fault;
    std::size_t line;
    const char* text;
  } cases[] = {
      {{";A other head : 00000", "C5"}, DiffFault::kFirstLine, 1, "its first line is not the list's first line"},
      {{";A head : 00000", "C2", "X12", "C3"}, DiffFault::kBadCommand, 3, "line 3, \"X12\", is not a command"},
      {{";A head : 00000", "C", "C5"}, DiffFault::kBadCommand, 2, "\"C\", is not a command"},
      {{";A head : 00000", "c5"}, DiffFault::kBadCommand, 2, "\"c5\""},
      {{";A head : 00000", "C-1"}, DiffFault::kBadCommand, 2, "\"C-1\""},
      {{";A head : 00000", ""}, DiffFault::kBadCommand, 2, "\"\""},
      {{";A head : 00000", "C4", "D2"}, DiffFault::kPastOldEnd, 3, "line 3, \"D2\", runs past the end of the old list"},
      {{";A head : 00000", "C99999"}, DiffFault::kPastOldEnd, 2, "runs past the end"},
      {{";A head : 00000", "C5", "A3", "x", "y"}, DiffFault::kPastDiffEnd, 3, "adds more lines than the file holds"},
      {{";A head : 00000", "C3", "D1"}, DiffFault::kOldLeftOver, 3, "the commands end before the old list does"},
      {{";A head : 00000"}, DiffFault::kOldLeftOver, 1, "end before"},
  };
  for (const Case& c : cases) {
    DiffResult r = ApplyNodediff(kOld, CrLf(c.diff));
    EXPECT_EQ(r.fault, c.fault) << c.diff[1];
    EXPECT_EQ(r.diff_line, c.line) << c.diff[1];
    EXPECT_NE(DescribeFault(r).find(c.text), std::string::npos) << DescribeFault(r);
    EXPECT_TRUE(r.list.empty());
  }
  // An empty difference file fits no list.
  EXPECT_EQ(ApplyNodediff(kOld, "").fault, DiffFault::kFirstLine);
}

// Empty texts, of no storage at all as an empty file is read: no fault of
// the sanitizers, and the faults the commands call for.
TEST(ApplyNodediffTest, EmptyTextsWithoutStorage) {
  const std::string_view none;
  EXPECT_EQ(CountLines(none), 0u);
  EXPECT_EQ(ApplyNodediff(none, none).fault, DiffFault::kFirstLine);
  EXPECT_EQ(ApplyNodediff(kOld, none).fault, DiffFault::kFirstLine);
  EXPECT_EQ(ApplyNodediff(none, "\r\nC1\r\n").fault, DiffFault::kPastOldEnd);
  EXPECT_EQ(ApplyNodediff(none, "\r\nA1\r\n").fault, DiffFault::kPastDiffEnd);
  DiffResult r = ApplyNodediff(none, "\r\nD0\r\n");
  EXPECT_EQ(r.fault, DiffFault::kNone);
  EXPECT_EQ(r.lines, 0u);
}

TEST(ApplyNodediffTest, AddedLinesAreTakenAsTheyStand) {
  // Lines that look like commands inside an A block are text.
  std::string diff = CrLf({";A head : 00000", "D5", "A3", "C12", "X", "", "C0"});
  DiffResult r = ApplyNodediff(kOld, diff);
  ASSERT_EQ(r.fault, DiffFault::kNone) << DescribeFault(r);
  EXPECT_EQ(Join(r.list), CrLf({"C12", "X", ""}));
}

TEST(CheckListTest, CountsLinesAndComparesTheHeaderCrc) {
  std::string list = Normalized(testing::MakeList(45, {"Zone,1,x", ",1,y"}));
  ListCheck c = Check(list);
  EXPECT_EQ(c.lines, 3u);
  EXPECT_TRUE(c.Ok());
  // The same list in pieces of whole lines, an empty one among them.
  std::string_view v = list;
  std::size_t second = v.find('\n') + 1;
  ListCheck pieces = CheckList({"", v.substr(0, second), v.substr(second, 10), v.substr(second + 10)}, 3);
  EXPECT_EQ(pieces.crc, c.crc);
  EXPECT_TRUE(pieces.Ok());
  list[list.size() - 3] ^= 1;  // one byte of the last line
  EXPECT_FALSE(Check(list).Ok());
  EXPECT_FALSE(Check(CrLf({";A no crc here", "x"})).Ok());
  EXPECT_FALSE(Check("").Ok());
}

TEST(HeaderDayTest, TheNumberAfterDayNumber) {
  EXPECT_EQ(HeaderDay(";A FidoNet Nodelist for Friday, December 27, 1996 -- Day number 362 : 21696"), 362);
  EXPECT_EQ(HeaderDay(";A Nodelist -- day number 3 : 1"), 3);
  EXPECT_EQ(HeaderDay(";A Nodelist -- Day number 400 : 1"), 0);
  EXPECT_EQ(HeaderDay(";A Nodelist : 1"), 0);
}

// The day of the list a difference file makes, from its first commands:
// the first line added, or the old first line where it is copied.
TEST(NewListDayTest, TheNewListsFirstLine) {
  const std::string old_header = ";A Net Nodelist -- Day number 226 : 00001\r\n";
  const std::string new_header = ";A Net Nodelist -- Day number 233 : 00002\r\n";
  struct Case {
    std::string diff;
    int day;
  } cases[] = {
      {old_header + "D20\r\nA20\r\n" + new_header, 233},  // as generators write it
      {old_header + "A1\r\n" + new_header + "D1\r\n", 233},
      {old_header + "D1\r\nD4\r\nA1\r\n" + new_header, 233},
      {old_header + "C3\r\n", 226},                        // the first line kept
      {old_header + "D1\r\nC3\r\n", 0},                  // an old line not at hand
      {old_header + "A1\r\n", 0},                          // cut short
      {old_header + "A1\r\n;A no day here\r\n", 0},
      {old_header + "A0\r\n" + new_header, 0},
      {old_header + "a1\r\n" + new_header, 0},
      {old_header + "X1\r\n" + new_header, 0},
      {old_header + "D\r\nA1\r\n" + new_header, 0},
      {old_header, 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NewListDay(c.diff), c.day) << c.diff;
  std::string storage;
  const std::string real = testing::SharedFile(testing::kRealDiff003);
  if (!real.empty()) {
    EXPECT_EQ(NewListDay(NormalizeLines(real, &storage)), 3);
  }
}

// The real weekly difference file of day 003 applied to the real list of
// day 362 gives the real list of day 003, line for line, CRC 02616.
TEST(ApplyNodediffTest, RealDifferenceFileGivesTheRealList) {
  std::string old_list = testing::SharedFile(testing::kRealList362);
  std::string diff = testing::SharedFile(testing::kRealDiff003);
  std::string want = testing::SharedFile(testing::kRealList003);
  if (old_list.empty() || diff.empty() || want.empty()) GTEST_SKIP() << "the real nodelists are not there";
  std::string old_normal = Normalized(old_list), diff_normal = Normalized(diff);
  DiffResult r = ApplyNodediff(old_normal, diff_normal);
  ASSERT_EQ(r.fault, DiffFault::kNone) << DescribeFault(r);
  EXPECT_EQ(Lines(Join(r.list)), Lines(want));
  ListCheck c = CheckList(r.list, r.lines);
  EXPECT_EQ(c.lines, 34788u);
  EXPECT_EQ(c.crc, 2616);
  EXPECT_TRUE(c.Ok());
}

}  // namespace
}  // namespace formats
