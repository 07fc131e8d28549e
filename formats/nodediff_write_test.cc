#include "formats/nodediff_write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/nodediff.h"
#include "formats/test_lists.h"

namespace formats {
namespace {

using testing::CrLf;

std::string Normalized(std::string_view raw) {
  std::string storage;
  return std::string(NormalizeLines(raw, &storage));
}

// The made difference file applied to old gives new; its commands keep to
// the format (first line, counts of 1 to 32767, no Ctrl-Z).
MadeDiff RoundTrip(std::string_view old_raw, std::string_view new_raw, int threads = 1) {
  const std::string old_list = Normalized(old_raw), new_list = Normalized(new_raw);
  MadeDiff made = MakeNodediff(old_list, new_list, threads);
  EXPECT_EQ(made.text.find('\x1a'), std::string::npos);
  EXPECT_EQ(FirstLine(made.text), FirstLine(old_list));
  DiffResult r = ApplyNodediff(old_list, made.text);
  EXPECT_EQ(r.fault, DiffFault::kNone) << DescribeFault(r);
  EXPECT_TRUE(Join(r.list) == new_list);
  EXPECT_EQ(made.copied + made.added, CountLines(new_list));
  EXPECT_EQ(made.copied + made.dropped, CountLines(old_list));
  return made;
}

// The commands of a difference file, each with its count.
std::vector<std::string> Commands(const std::string& diff) {
  std::vector<std::string> lines = testing::Lines(diff), out;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    out.push_back(lines[i]);
    if (lines[i][0] == 'A') i += std::stoul(lines[i].substr(1));
  }
  return out;
}

std::vector<std::string> Numbered(const std::string& what, int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i < to; ++i) lines.push_back("," + std::to_string(i) + "," + what + "_" + std::to_string(i) + ",X,Y,-Unpublished-,300");
  return lines;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(MakeNodediffTest, SmallChangesGiveTheShortestScript) {
  const std::vector<std::string> base = Numbered("Node", 1, 10);
  struct Case {
    std::vector<std::string> old_lines, new_lines, commands;
  } cases[] = {
      {base, base, {"C9"}},
      {base, Concat({Numbered("Node", 1, 4), {"changed"}, Numbered("Node", 5, 10)}), {"C3", "D1", "A1", "C5"}},
      {base, Concat({Numbered("Node", 1, 4), Numbered("Node", 6, 10)}), {"C3", "D2", "C4"}},
      {base, Concat({Numbered("Node", 1, 4), {"x", "y"}, Numbered("Node", 4, 10)}), {"C3", "A2", "C6"}},
      {base, {}, {"D9"}},
      {{}, base, {"A9"}},
      // A run moved: copied where it stays in order, dropped and added elsewhere.
      {base, Concat({Numbered("Node", 7, 10), Numbered("Node", 1, 7)}), {"A3", "C6", "D3"}},
      // Repeated lines, anchored by nothing unique: the O(ND) search.
      {{"a", "b", "a", "b", "a"}, {"a", "a", "b", "a"}, {"C1", "D1", "C3"}},
      {{"x", "x", "x"}, {"x", "x"}, {"C2", "D1"}},
  };
  for (const Case& c : cases) {
    MadeDiff made = RoundTrip(CrLf(c.old_lines), CrLf(c.new_lines));
    EXPECT_EQ(Commands(made.text), c.commands) << made.text;
  }
}

// Runs longer than 32767 lines are split; so are long adds and drops.
TEST(MakeNodediffTest, CountsNeverPass32767) {
  const std::vector<std::string> lines = Numbered("Node", 0, 70000);
  const std::string list = CrLf(lines);
  EXPECT_EQ(Commands(RoundTrip(list, list).text), (std::vector<std::string>{"C32767", "C32767", "C4466"}));
  EXPECT_EQ(Commands(RoundTrip(list, "").text), (std::vector<std::string>{"D32767", "D32767", "D4466"}));
  EXPECT_EQ(Commands(RoundTrip("", list).text), (std::vector<std::string>{"A32767", "A32767", "A4466"}));
}

// Lists of other line ends, a missing or present Ctrl-Z, a last line
// without its end: the difference file gives the new list as CR LF text.
TEST(MakeNodediffTest, LineEndsAndCtrlZ) {
  const std::vector<std::string> a = Numbered("Old", 1, 50), b = Concat({Numbered("Old", 1, 20), {"new"}, Numbered("Old", 25, 50)});
  auto ended = [](const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
  };
  const std::string forms_a[] = {ended(a, "\r\n") + "\x1a", ended(a, "\n"), ended(a, "\r"), ended(a, "\r\n").substr(0, ended(a, "\r\n").size() - 2)};
  const std::string forms_b[] = {ended(b, "\r\n") + "\x1a", ended(b, "\n") + "\x1a", ended(b, "\r\n")};
  for (const std::string& x : forms_a)
    for (const std::string& y : forms_b) RoundTrip(x, y);
}

// Generated pairs: runs moved, added and dropped, lines changed, at random.
TEST(MakeNodediffTest, GeneratedPairsRoundTrip) {
  uint64_t seed = 88172645463325252ULL;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> old_lines = Numbered("Node", 0, 200 + static_cast<int>(next() % 3000));
    for (std::size_t i = 0; i < old_lines.size(); i += 1 + next() % 40) old_lines[i] = ";S comment";  // repeats
    std::vector<std::string> new_lines = old_lines;
    for (int edit = 0; edit < 1 + static_cast<int>(next() % 30); ++edit) {
      const std::size_t at = next() % (new_lines.size() + 1), len = next() % 60;
      const std::size_t end = std::min(new_lines.size(), at + len);
      switch (next() % 4) {
        case 0:  // dropped
          new_lines.erase(new_lines.begin() + static_cast<long>(at), new_lines.begin() + static_cast<long>(end));
          break;
        case 1:  // added
          new_lines.insert(new_lines.begin() + static_cast<long>(at), len, "added " + std::to_string(edit));
          break;
        case 2: {  // moved
          std::vector<std::string> run(new_lines.begin() + static_cast<long>(at), new_lines.begin() + static_cast<long>(end));
          new_lines.erase(new_lines.begin() + static_cast<long>(at), new_lines.begin() + static_cast<long>(end));
          const std::size_t to = next() % (new_lines.size() + 1);
          new_lines.insert(new_lines.begin() + static_cast<long>(to), run.begin(), run.end());
          break;
        }
        default:  // changed
          for (std::size_t i = at; i < end; ++i) new_lines[i] += "_";
      }
    }
    RoundTrip(CrLf(old_lines), CrLf(new_lines), 1 + round % 4);
  }
}

// Lists large enough to be hashed and paired in parts on several threads
// (and looked over for their line ends so): the same script as on one.
TEST(MakeNodediffTest, LargeListsOnThreads) {
  std::vector<std::string> old_lines = Numbered("Node", 0, 300000), new_lines;
  for (std::size_t i = 0; i < old_lines.size(); ++i) {
    if (i % 40 == 11) continue;
    new_lines.push_back(i % 20 == 3 ? old_lines[i] + ",CM" : old_lines[i]);
    if (i % 997 == 5) new_lines.push_back(";S comment");
  }
  std::string old_lf;
  for (const std::string& l : old_lines) old_lf += l + "\n";
  const std::string old_list = CrLf(old_lines), new_list = CrLf(new_lines);
  std::string storage, parallel_storage;
  const std::string distributed = old_list + "\x1a";
  const std::string_view as_is = NormalizeLines(distributed, &parallel_storage, 4);
  EXPECT_EQ(as_is.data(), distributed.data());  // taken as it is, no copy
  EXPECT_EQ(as_is.size(), old_list.size());
  EXPECT_TRUE(NormalizeLines(old_lf, &parallel_storage, 4) == NormalizeLines(old_lf, &storage));
  const MadeDiff one = MakeNodediff(old_list, new_list, 1);
  const MadeDiff four = RoundTrip(old_list, new_list, 4);
  EXPECT_TRUE(one.text == four.text);
  EXPECT_EQ(four.dropped, 22500u);
}

// Lists walked in parts on several threads, cut at anchors: where a part
// ends on copied lines that anchor nothing (lines that stand more than
// once) and the next begins with a copy, the two copies are one command,
// as on one thread.
TEST(MakeNodediffTest, WalkInPartsJoinsAsOne) {
  std::vector<std::string> old_lines, new_lines;
  for (const std::string& line : Numbered("Node", 0, 200000)) {
    old_lines.push_back(line);
    old_lines.push_back(";S comment");
  }
  for (std::size_t i = 0; i < old_lines.size(); ++i)
    new_lines.push_back(i % 1000 == 7 ? old_lines[i] + ",CM" : old_lines[i]);
  const std::string old_list = CrLf(old_lines), new_list = CrLf(new_lines);
  const MadeDiff one = MakeNodediff(old_list, new_list, 1);
  for (int threads : {2, 3, 8}) {
    const MadeDiff many = RoundTrip(old_list, new_list, threads);
    EXPECT_TRUE(one.text == many.text) << threads << " threads";
    EXPECT_EQ(many.commands, one.commands);
  }
  EXPECT_EQ(one.dropped, 400u);
}

// The real weekly lists: the round trip, and a file no larger than 105 %
// of the difference file published for the same week.
TEST(MakeNodediffTest, RealPairs) {
  const std::string l362 = testing::SharedFile(testing::kRealList362);
  const std::string l003 = testing::SharedFile(testing::kRealList003);
  const std::string d003 = testing::SharedFile(testing::kRealDiff003);
  const std::string f226 = testing::SharedFile(testing::kRealFsx226);
  const std::string f233 = testing::SharedFile(testing::kRealFsx233);
  if (l362.empty() || l003.empty() || d003.empty() || f226.empty() || f233.empty())
    GTEST_SKIP() << "the real nodelists are not there";
  const MadeDiff fido = RoundTrip(l362, l003, 4);
  EXPECT_LE(fido.text.size(), d003.size() * 105 / 100);
  RoundTrip(l003, l362);
  RoundTrip(f226, f233);
  RoundTrip(f233, f226);
}

}  // namespace
}  // namespace formats
