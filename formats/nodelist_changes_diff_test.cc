/*
 * Checks that a change report told from a difference file's commands equals the one got by
 * comparing the two lists in full. A pair of lists is turned into a difference, the difference is
 * applied to get the new list, and both ways of reporting run on the result. The outcome is also
 * sorted into how much the commands alone could tell, and the tests pin that outcome, so that
 * giving up too often fails as surely as a wrong report. Small lists edited line by line cover the
 * single rules; lists read from disk follow, skipped where they are absent.
 */
#include "formats/nodelist_changes_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/nodediff.h"
#include "formats/nodediff_write.h"
#include "formats/test_lists.h"

namespace formats {
namespace {

using testing::CrLf;

// How the report from the commands came out: not at all, for the counts
// alone (the lines of duplicates wanted, it gives up), or whole.
enum class Path { kFull, kCountsOnly, kFast };

// Applies diff to old_list and checks the report from its commands against
// the full comparison, counts, text and JSON.
Path CheckSameReport(const std::string& old_raw, const std::string& diff_raw) {
  // The reports hold views into the bytes of old_list, diff and new_list, so the buffers behind
  // all three have to live until the last comparison below.
  std::string old_store, diff_store;
  const std::string_view old_list = NormalizeLines(old_raw, &old_store);
  const std::string_view diff = NormalizeLines(diff_raw, &diff_store);
  const DiffResult r = ApplyNodediff(old_list, diff);
  // An EXPECT, since gtest's ASSERT macros need a function that returns void; after a fault the
  // checks below still run and may fail as well.
  EXPECT_EQ(r.fault, DiffFault::kNone) << DescribeFault(r);
  const std::string new_list = Join(r.list);
  const NodelistChanges full = CompareNodelists(old_list, new_list);
  // Without the lines of duplicates wanted, None here means that the walk itself gave up: a net in
  // two places, a copied entry whose net differs, or a byte order mark.
  const std::optional<NodelistChanges> counts = CompareAppliedNodediff(old_list, diff, r.runs, false);
  if (counts) {
    EXPECT_EQ(ChangeCounts(*counts), ChangeCounts(full));
    // The counts-only report leaves duplicates empty, so they are taken out of the full one before
    // the texts are compared. duplicate_addresses stays, and ChangeCounts above has compared it.
    NodelistChanges no_twice = full;
    no_twice.duplicates.clear();
    EXPECT_EQ(ChangeLines(*counts, "OLD", "NEW"), ChangeLines(no_twice, "OLD", "NEW"));
  }
  // The same walk again, now also giving up when duplicate_addresses is above 0. None from both
  // calls is kFull, None from this one alone is kCountsOnly.
  const std::optional<NodelistChanges> lines = CompareAppliedNodediff(old_list, diff, r.runs, true);
  if (!lines) return counts ? Path::kCountsOnly : Path::kFull;
  // Asking for the lines of duplicates only adds a reason to give up, so a report here without one
  // above would be a contradiction.
  EXPECT_TRUE(counts.has_value());
  EXPECT_EQ(ChangeCounts(*lines), ChangeCounts(full));
  EXPECT_EQ(ChangeLines(*lines, "OLD", "NEW"), ChangeLines(full, "OLD", "NEW"));
  EXPECT_EQ(ChangeJsonLines(*lines, "OLD", "NEW"), ChangeJsonLines(full, "OLD", "NEW"));
  return Path::kFast;
}

// The commands are those MakeNodediff chooses for the pair, so the path returned depends on its
// choice of copied, dropped and added lines too.
Path CheckLists(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  const std::string a = CrLf(before), b = CrLf(after);
  return CheckSameReport(a, MakeNodediff(a, b).text);
}

// The cases below name these lines by index, 0 to 12, so a line put in or taken out here shifts
// their edits. No address is held twice: the Point line numbered 1 must not count as a second
// 2:241/1, or even the unchanged list would come out as kCountsOnly.
const std::vector<std::string> kOld = {
    ";A Test Nodelist for Friday -- Day number 001 : 00000",
    "Zone,2,Europe,Somewhere,Zone_Co,-Unpublished-,300,CM",
    "Region,24,Germany,Berlin,R_Co,49-30-1,300,CM",
    "Host,240,Net_240,Berlin,H_Co,49-30-2,300,CM",
    "Hub,1,Hub_One,Berlin,A_B,49-30-3,300,CM",
    ",2,Node_Two,Berlin,C_D,49-30-4,300,CM,IBN",
    ",3,Node_Three,Berlin,E_F,49-30-5,300,CM",
    ";S a comment",
    "Host,241,Net_241,Hamburg,G_H,49-40-1,300,CM",
    ",1,Node_One,Hamburg,I_J,49-40-2,300,CM",
    "Pvt,7,Node_Seven,Hamburg,K_L,-Unpublished-,300,",
    "Point,1,A_Point,Hamburg,M_N,-Unpublished-,300,",
    ",9,Node_Nine,Hamburg,O_P,49-40-3,300,CM,INA:x.example",
};

// kOld with line i (0-based) put as text, or dropped for "", and extra
// lines put before line at.
std::vector<std::string> Edited(std::vector<std::pair<std::size_t, std::string>> puts,
                                std::vector<std::pair<std::size_t, std::string>> inserts = {}) {
  std::vector<std::string> lines = kOld;
  for (const auto& [i, text] : puts) lines[i] = text;
  // From the last insert to the first, so that positions given in ascending order all mean kOld's
  // own indexes, and two inserts at 13 (the end) keep the order they are written in.
  for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(it->first), it->second);
  // Dropped lines go last; removing them earlier would shift the insert positions.
  std::vector<std::string> kept;
  for (const std::string& l : lines)
    if (l != "") kept.push_back(l);
  return kept;
}

TEST(CompareAppliedNodediff, EqualsTheFullComparisonOnGeneratedEdits) {
  struct Case {
    const char* name;
    std::vector<std::string> after;
    Path path;
  };
  const Case cases[] = {
      {"no change", kOld, Path::kFast},
      {"flags and sysop changed", Edited({{5, ",2,Node_Two,Berlin,X_Y,49-30-4,300,CM,IBN,INA:a.b"}}), Path::kFast},
      {"kind changed", Edited({{6, "Down,3,Node_Three,Berlin,E_F,49-30-5,300,CM"}}), Path::kFast},
      {"node gone", Edited({{10, ""}}), Path::kFast},
      {"node new", Edited({}, {{9, ",4,Node_Four,Hamburg,Q,1,300,CM"}}), Path::kFast},
      {"node moved to another net", Edited({{6, ""}}, {{10, ",3,Node_Three,Berlin,E_F,49-30-5,300,CM"}}),
       Path::kFast},
      {"duplicate made", Edited({}, {{12, ",7,Again_Seven,Hamburg,K,1,300,CM"}}), Path::kCountsOnly},
      {"duplicate made before the first", Edited({}, {{9, ",7,Early_Seven,Hamburg,K,1,300,CM"}}),
       Path::kCountsOnly},
      {"host line's flags changed", Edited({{8, "Host,241,Net_241,Hamburg,G_H,49-40-1,300,CM,IBN"}}), Path::kFast},
      {"net moved before another",
       {kOld[0], kOld[1], kOld[2], kOld[8], kOld[9], kOld[10], kOld[11], kOld[12], kOld[3], kOld[4], kOld[5], kOld[6],
        kOld[7]},
       Path::kFast},
      {"node moved to a new net",
       Edited({{6, ""}}, {{13, "Host,250,Net_250,Kiel,Q_R,49-431-1,300,CM"}, {13, ",3,Node_Three,Kiel,E_F,1,300,CM"}}),
       Path::kFast},
      {"host renumbered", Edited({{8, "Host,242,Net_241,Hamburg,G_H,49-40-1,300,CM"}}), Path::kFull},
      {"zone line dropped", Edited({{1, ""}}), Path::kFull},
      {"region line added", Edited({}, {{8, "Region,25,North,Hamburg,R,1,300,CM"}}), Path::kFast},
      {"first line changed", Edited({{0, ";A Test Nodelist for Friday -- Day number 008 : 12345"}}), Path::kFast},
      {"last line changed", Edited({{12, ",9,Node_Nine,Hamburg,O_P,49-40-3,300,CM"}}), Path::kFast},
      {"last line gone", Edited({{12, ""}}), Path::kFast},
      {"lines added at the end", Edited({}, {{13, ",10,Node_Ten,Hamburg,Z,1,300,CM"}}), Path::kFast},
      {"point line changed", Edited({{11, "Point,1,A_Point,Kiel,M_N,-Unpublished-,300,"}}), Path::kFast},
      {"comment dropped", Edited({{7, ""}}), Path::kFast},
      {"node renumbered", Edited({{9, ",5,Node_One,Hamburg,I_J,49-40-2,300,CM"}}), Path::kFast},
      {"a hub line changed", Edited({{4, "Hub,1,Hub_Uno,Berlin,A_B,49-30-3,300,CM"}}), Path::kFast},
      {"node line made the net's own address", Edited({{9, ",0,Node_One,Hamburg,I_J,49-40-2,300,CM"}}),
       Path::kCountsOnly},
      {"number that fails", Edited({{9, ",x1,Node_One,Hamburg,I_J,49-40-2,300,CM"}}), Path::kFast},
      {"long line", Edited({{9, ",1,Node_One,Hamburg,I_J,49-40-2,300,CM," + std::string(300, 'X')}}), Path::kFast},
  };
  for (const Case& c : cases) {
    // The checks inside CheckSameReport fail at the same place whichever case runs; the trace
    // tells which one it was.
    SCOPED_TRACE(c.name);
    // The path has to be checked as well: a comparison that always gave up would pass all the
    // report checks.
    EXPECT_EQ(CheckLists(kOld, c.after), c.path);
  }
}

TEST(CompareAppliedNodediff, DuplicatesOfTheOldListMadeOrRemoved) {
  // A zone's and its region's own number, as fsxNet lists them, make one
  // address twice in both lists; the two walked as one net.
  const std::vector<std::string> before = {";A header",           "Zone,21,Z,X,Y,1,300,CM", "Region,21,R,X,Y,1,300,CM",
                                           "Host,1,N,X,Y,1,300,CM", ",5,A,X,Y,1,300,CM",      ",6,B,X,Y,1,300,CM",
                                           ",5,A_Again,X,Y,1,300,CM"};
  struct Case {
    const char* name;
    std::vector<std::string> after;
  };
  // The old list holds 21:21/0 and 21:1/5 twice, so duplicate_addresses is 2 in each case, even
  // with both node 5 lines removed. With the first removed, A is compared with A_Again and the
  // entry is changed, not gone.
  const Case cases[] = {
      {"unchanged", before},
      {"another node changed", {before[0], before[1], before[2], before[3], before[4], ",6,B,X,Y,1,300,CM,IBN", before[6]}},
      {"the second removed", {before[0], before[1], before[2], before[3], before[4], before[5]}},
      {"the first removed: the second compared", {before[0], before[1], before[2], before[3], before[5], before[6]}},
      {"both removed", {before[0], before[1], before[2], before[3], before[5]}},
      {"a third made", {before[0], before[1], before[2], before[3], ",5,Third,X,Y,1,300,CM", before[4], before[5], before[6]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckLists(before, c.after), Path::kCountsOnly);
  }
  // Without the region line the lists hold no address twice once the
  // second 21:1/5 is gone: the whole report from the commands.
  std::vector<std::string> one_zone = before;
  // Takes out the region line, which leaves 21:1/5 as the one address held twice.
  one_zone.erase(one_zone.begin() + 2);
  std::vector<std::string> fixed = one_zone;
  fixed.pop_back();
  EXPECT_EQ(CheckLists(one_zone, fixed), Path::kCountsOnly);
  // The other direction: the old list holds 21:1/5 once and the added line makes it two, so the
  // duplicate is counted from the new list's side.
  EXPECT_EQ(CheckLists(fixed, one_zone), Path::kCountsOnly);
  std::vector<std::string> changed = fixed;
  // Index 3 is node 5 here, since the region line before it is gone.
  changed[3] = ",5,A,X,Y,1,300,CM,IBN";
  EXPECT_EQ(CheckLists(fixed, changed), Path::kFast);
}

TEST(CompareAppliedNodediff, GivesUpWhereOneNetStandsInTwoPlacesOrAMarkOpens) {
  const std::vector<std::string> before = {";A header", "Host,1,N,X,Y,1,300,CM", ",5,A,X,Y,1,300,CM",
                                           "Host,2,M,X,Y,1,300,CM", ",5,B,X,Y,1,300,CM",
                                           "Host,1,N_Again,X,Y,1,300,CM", ",6,C,X,Y,1,300,CM"};
  std::vector<std::string> after = before;
  // Only flags change, yet the walk gives up at the second Host,1 line: the table for net 1 was
  // emptied when Host,2 began, so its entries can no longer be counted together.
  after[6] = ",6,C,X,Y,1,300,CM,IBN";
  EXPECT_EQ(CheckLists(before, after), Path::kFull);
  std::vector<std::string> marked = {"\xEF\xBB\xBF" ",1,First,X,Y,1,300,CM", ",2,B,X,Y,1,300,CM"};
  // The mark on the old list is looked for before any line is walked, so both calls give None.
  EXPECT_EQ(CheckLists(marked, {",1,First,X,Y,1,300,CM", ",2,B,X,Y,1,300,CM"}), Path::kFull);
}

TEST(CompareAppliedNodediff, EqualsTheFullComparisonOnTheRealPair) {
  const std::string old_list = testing::SharedFile(testing::kRealList362);
  const std::string diff = testing::SharedFile(testing::kRealDiff003);
  if (old_list.empty() || diff.empty()) GTEST_SKIP() << "no nodelist.362 and nodediff.003 here";
  // This difference is read from disk, not made by MakeNodediff. kFast also demands that neither
  // list holds an address twice.
  EXPECT_EQ(CheckSameReport(old_list, diff), Path::kFast);
}

TEST(CompareAppliedNodediff, EqualsTheFullComparisonOnFsxNet) {
  const std::string a = testing::SharedFile(testing::kRealFsx226);
  const std::string b = testing::SharedFile(testing::kRealFsx233);
  if (a.empty() || b.empty()) GTEST_SKIP() << "no fsxNet lists here";
  // Declared outside the call because the views taken from them are used until the end of the
  // test.
  std::string sa, sb;
  const std::string_view old_list = NormalizeLines(a, &sa), new_list = NormalizeLines(b, &sb);
  // Its zone and region share an address: the lines of duplicates need the
  // full comparison, the counts do not.
  EXPECT_EQ(CheckSameReport(std::string(old_list), MakeNodediff(old_list, new_list).text), Path::kCountsOnly);
}

}  // namespace
}  // namespace formats
