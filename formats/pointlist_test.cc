/*
 * Feeds small invented lists to ReadPointlist and MergePoints and compares what comes back, in
 * order, with the expected addresses, fields and problem texts. The helpers build a list's bytes
 * and flatten entries and problems to strings, so that one comparison checks content, order and
 * count together. The two pointlist constants and the nodelist name the same bosses, 7:9999/10 and
 * 7:9999/20, which lets the merge tests reuse the lists the reader tests take alone. Entries are
 * views into the list bytes, so each list has to outlive the result read from it.
 */
#include "formats/pointlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/endpoints.h"

namespace formats {
namespace {

// The end is put behind the last line too. The default is CR LF; the line end test passes LF or CR
// alone.
std::string Lines(std::initializer_list<const char*> lines, const std::string& eol = "\r\n") {
  std::string out;
  for (const char* l : lines) out += std::string(l) + eol;
  return out;
}

// Keeps the four address numbers and drops the rest, so a point under the wrong boss, a missing
// one or one out of order fails the comparison.
std::vector<std::string> Addresses(const std::vector<ListedEntry>& entries) {
  std::vector<std::string> out;
  for (const ListedEntry& e : entries)
    out.push_back(FidoAddressText({e.entry.zone, e.entry.net, e.entry.node, e.entry.point}));
  return out;
}

// The file name is put in front only where there is one: ReadPointlist leaves it empty and
// MergePoints fills it, so both results can be compared through this helper.
std::vector<std::string> Problems(const std::vector<PointlistProblem>& problems) {
  std::vector<std::string> out;
  for (const PointlistProblem& p : problems)
    out.push_back((p.file.empty() ? "" : p.file + ":") + std::to_string(p.line) + ": " + p.message);
  return out;
}

// The Boss form as FTS-5002 shows it: two bosses, their points with an
// empty keyword, Pvt and Point.
const std::string kBossForm = Lines({
    ";A Pointlist of net 9999 -- invented",
    "Boss,7:9999/10",
    ",1,Point_One,Somewhere,Ann_Example,-Unpublished-,300,CM,IBN:p1.example.org",
    "Pvt,2,Point_Two,Somewhere,Bob_Example,-Unpublished-,300",
    "Boss,7:9999/20",
    "Point,5,Point_Five,Elsewhere,Cy_Example,-Unpublished-,300,MO,U,ENC",
    "Down,6,Point_Six,Elsewhere,Di_Example,-Unpublished-,300",
});

// The Point form: a list in nodelist form, the bosses its node entries.
const std::string kPointForm = Lines({
    ";A Pointlist in nodelist form -- invented",
    "Zone,7,Zone_Seven,Nowhere,Zed_Example,-Unpublished-,300",
    "Host,9999,Net_9999,Nowhere,Hal_Example,-Unpublished-,300",
    "Point,1,Host_Point,Nowhere,Hap_Example,-Unpublished-,300",
    ",10,Node_Ten,Somewhere,Ten_Example,-Unpublished-,300",
    "Point,3,Point_Three,Somewhere,Tri_Example,-Unpublished-,300,CM",
});

// Zone 0 is passed because both Boss lines carry their own zone.
TEST(PointlistTest, BossFormGivesEachPointItsBossAndFields) {
  const Pointlist p = ReadPointlist(kBossForm, 0);
  EXPECT_EQ(Addresses(p.points),
            (std::vector<std::string>{"7:9999/10.1", "7:9999/10.2", "7:9999/20.5", "7:9999/20.6"}));
  // The text after << is evaluated only when the check fails, which means there is a problem to
  // index; on an empty vector [0] would be invalid.
  EXPECT_TRUE(p.problems.empty()) << Problems(p.problems)[0];
  const NodelistEntry& first = p.points[0].entry;
  EXPECT_EQ(first.type, kPointEntry);
  EXPECT_EQ(first.line, 3);
  EXPECT_EQ(first.system, "Point_One");
  EXPECT_EQ(first.sysop, "Ann_Example");
  // What follows the seventh field stays one string with its commas.
  EXPECT_EQ(first.flags, "CM,IBN:p1.example.org");
  EXPECT_EQ(p.points[0].text, ",1,Point_One,Somewhere,Ann_Example,-Unpublished-,300,CM,IBN:p1.example.org");
  // The offset counts from the start of the whole list, not from the Boss line.
  EXPECT_EQ(kBossForm.substr(static_cast<std::size_t>(first.offset), 3), ",1,");
  EXPECT_EQ(p.points[1].entry.type, kPvtEntry);
  // An explicit Point keyword and the empty one of the first point give the same kind.
  EXPECT_EQ(p.points[2].entry.type, kPointEntry);
  EXPECT_EQ(p.points[2].entry.flags, "MO,U,ENC");
  EXPECT_EQ(p.points[3].entry.type, kDownEntry);
}

// A Host line is a boss as well, with node 0, so the point under it becomes 7:9999/0.1; the node
// entry 10 then replaces it as boss for point 3. The zone comes from the list's own Zone line.
TEST(PointlistTest, PointFormTakesTheBossesFromItsEntries) {
  const Pointlist p = ReadPointlist(kPointForm, 0);
  EXPECT_EQ(Addresses(p.points), (std::vector<std::string>{"7:9999/0.1", "7:9999/10.3"}));
  EXPECT_TRUE(p.problems.empty());
  EXPECT_EQ(p.points[1].entry.system, "Point_Three");
  EXPECT_EQ(p.points[1].entry.line, 6);
}

// The deviations real lists have, each alone.
TEST(PointlistTest, DeviationsAreTakenOrReported) {
  struct Case {
    const char* name;
    std::string list;
    uint16_t zone;
    std::vector<std::string> points;
    std::vector<std::string> problems;
  } cases[] = {
      {"a Boss line with further fields",
       Lines({"Boss,7:9999/10,Boss_System,Somewhere,Boss_Example,-Unpublished-,300",
              ",1,P,Somewhere,Ann_Example,-Unpublished-,300"}),
       0, {"7:9999/10.1"}, {}},
      {"a .0 suffix", Lines({"Boss,7:9999/10.0", ",1,P,S,Ann_Example,-Unpublished-,300"}), 0, {"7:9999/10.1"}, {}},
      {"no zone, one given", Lines({"Boss,9999/10", ",1,P,S,Ann_Example,-Unpublished-,300"}), 7, {"7:9999/10.1"}, {}},
      {"no zone, none given",
       Lines({"Boss,9999/10", ",1,P,S,Ann_Example,-Unpublished-,300", "Boss,7:9999/20",
              ",2,P,S,Bob_Example,-Unpublished-,300"}),
       0, {"7:9999/20.2"},
       {"1: boss address \"9999/10\" has no zone, and none is given: its points are left out"}},
      {"the Point form without a Zone line, a zone given",
       Lines({"Host,9999,N,S,Hal_Example,-Unpublished-,300", ",10,T,S,Ten_Example,-Unpublished-,300",
              "Point,3,P,S,Tri_Example,-Unpublished-,300"}),
       7, {"7:9999/10.3"}, {}},
      {"the Point form without a Zone line, none given",
       Lines({"Host,9999,N,S,Hal_Example,-Unpublished-,300", ",10,T,S,Ten_Example,-Unpublished-,300",
              "Point,3,P,S,Tri_Example,-Unpublished-,300", ",11,E,S,Ele_Example,-Unpublished-,300",
              "Point,4,P,S,Qua_Example,-Unpublished-,300"}),
       0, {}, {"1: no Zone line above and no zone given: the points under it are left out"}},
      {"the same point three times, reported once",
       Lines({"Boss,7:9999/10", ",1,P,S,Ann_Example,-Unpublished-,300", ",1,Q,S,Bob_Example,-Unpublished-,300",
              "Point,1,R,S,Cy_Example,-Unpublished-,300"}),
       0, {"7:9999/10.1"}, {"3: point 7:9999/10.1 is listed again (first on line 2): the first is kept"}},
      {"a boss that is no address",
       Lines({"Boss,7:9999", ",1,P,S,Ann_Example,-Unpublished-,300"}), 0, {},
       {"1: boss address \"7:9999\" is no address Z:N/F: its points are left out"}},
      {"a point as boss", Lines({"Boss,7:9999/10.3", ",1,P,S,Ann_Example,-Unpublished-,300"}), 0, {},
       {"1: boss address \"7:9999/10.3\" is no address Z:N/F: its points are left out"}},
      {"point numbers out of range",
       Lines({"Boss,7:9999/10", ",0,P,S,Ann_Example,-Unpublished-,300", ",65536,P,S,Ann_Example,-Unpublished-,300"}),
       0, {},
       {"2: point number \"0\" is no number from 1 to 65535",
        "3: point number \"65536\" is no number from 1 to 65535"}},
      {"a point before any boss", Lines({"Point,1,P,S,Ann_Example,-Unpublished-,300"}), 0, {},
       {"1: point 1 has no boss above it"}},
      {"a line of neither kind", Lines({"Boss,7:9999/10", "Nonsense,1,P,S,Ann_Example,-Unpublished-,300"}), 0, {},
       {"2: neither a Boss line nor an entry: \"Nonsense,1,P,S,Ann_Example,-Unpublished-,300\""}},
  };
  for (const Case& c : cases) {
    // All cases run in one test; the trace puts the case's name into a failure's message, and
    // EXPECT rather than ASSERT lets the later cases run.
    SCOPED_TRACE(c.name);
    const Pointlist p = ReadPointlist(c.list, c.zone);
    EXPECT_EQ(Addresses(p.points), c.points);
    EXPECT_EQ(Problems(p.problems), c.problems);
  }
}

TEST(PointlistTest, AnyLineEndAndNoCtrlZGiveTheSamePoints) {
  // The array behind a named initializer_list lives as long as the name, so it can be passed to
  // Lines several times.
  const std::initializer_list<const char*> lines = {"Boss,7:9999/10", ",1,P,S,Ann_Example,-Unpublished-,300,CM",
                                                    "Boss,7:9999/20", ",2,Q,S,Bob_Example,-Unpublished-,300"};
  // CR LF with and without a closing Ctrl-Z, LF, CR, and LF with text behind the Ctrl-Z that must
  // not become a third point. The strings live until the loop ends, so the views in p stay valid.
  for (const std::string& list :
       {Lines(lines) + "\x1a", Lines(lines), Lines(lines, "\n"), Lines(lines, "\r"), Lines(lines, "\n") + "\x1a,3,x"}) {
    const Pointlist p = ReadPointlist(list, 0);
    EXPECT_EQ(Addresses(p.points), (std::vector<std::string>{"7:9999/10.1", "7:9999/20.2"}));
    // The flags are the last field of their line, where a line end left on would show.
    EXPECT_EQ(p.points[0].entry.flags, "CM");
    EXPECT_EQ(p.points[1].text, ",2,Q,S,Bob_Example,-Unpublished-,300");
  }
}

// A nodelist with the two bosses and a Point line of its own.
const std::string kNodelist = Lines({
    ";A Test Nodelist -- Day number 100 : 00000",
    "Zone,7,Zone_Seven,Nowhere,Zed_Example,-Unpublished-,300",
    "Host,9999,Net_9999,Nowhere,Hal_Example,-Unpublished-,300",
    "Hub,5,The_Hub,Nowhere,Hub_Example,-Unpublished-,300",
    ",10,Node_Ten,Somewhere,Ten_Example,-Unpublished-,300",
    "Point,4,Own_Point,Somewhere,Own_Example,-Unpublished-,300",
    ",20,Node_Twenty,Elsewhere,Twe_Example,-Unpublished-,300",
});

// After 7:9999/10 come its own point 4, then 1 and 2 from the first list, then 3 from the second.
// The host's point 1 follows the host directly, ahead of the hub.
TEST(MergePointsTest, PointsFollowTheirBossAfterItsOwn) {
  const PointlistBytes lists[] = {{"BOSS.PNT", kBossForm}, {"POINT.PNT", kPointForm}};
  const MergedList m = MergePoints(kNodelist, lists, 0);
  EXPECT_EQ(Addresses(m.entries),
            (std::vector<std::string>{"7:7/0", "7:9999/0", "7:9999/0.1", "7:9999/5", "7:9999/10", "7:9999/10.4",
                                      "7:9999/10.1", "7:9999/10.2", "7:9999/10.3", "7:9999/20", "7:9999/20.5",
                                      "7:9999/20.6"}));
  EXPECT_TRUE(m.problems.empty()) << Problems(m.problems)[0];
  // A point takes its boss's ordinal, region and hub.
  const NodelistEntry& p = m.entries[6].entry;
  EXPECT_EQ(p.point, 1);
  EXPECT_EQ(p.ordinal, 1);
  // The nodelist has no Region line; the region expected is then the zone's number.
  EXPECT_EQ(p.region, 7);
  EXPECT_EQ(p.hub, 5);
  EXPECT_EQ(p.system, "Point_One");
  EXPECT_EQ(m.entries[5].entry.type, kPointEntry);
  // This is the nodelist's own point, so its line counts in the nodelist.
  EXPECT_EQ(m.entries[5].entry.line, 6);
  EXPECT_EQ(m.entries[5].text, "Point,4,Own_Point,Somewhere,Own_Example,-Unpublished-,300");
}

TEST(MergePointsTest, MissingBossesAndPointsListedAlreadyAreReported) {
  const std::string list = Lines({
      "Boss,7:9999/10",
      ",4,Again,S,Own_Example,-Unpublished-,300",
      ",4,Again_Twice,S,Own_Example,-Unpublished-,300",
      "Boss,7:9999/30",
      ",1,P,S,Ann_Example,-Unpublished-,300",
      ",2,Q,S,Bob_Example,-Unpublished-,300",
  });
  // This point was already reported for the first list, and that mark is kept across lists, so
  // B.PNT adds no problem.
  const std::string again = Lines({"Boss,7:9999/10", ",4,X,S,Y,-,300"});
  const PointlistBytes lists[] = {{"A.PNT", list}, {"B.PNT", again}};
  const MergedList m = MergePoints(kNodelist, lists, 0);
  EXPECT_EQ(Problems(m.problems),
            (std::vector<std::string>{
                "A.PNT:2: point 7:9999/10.4 is listed already: left out",
                "A.PNT:3: point 7:9999/10.4 is listed again (first on line 2): the first is kept",
                "A.PNT:5: boss 7:9999/30 is not in the nodelist: its 2 points are left out",
            }));
  // No point of either list was taken, so the count equals that of a merge without lists.
  EXPECT_EQ(m.entries.size(), MergePoints(kNodelist, {}, 0).entries.size());
}

// An empty set of pointlists takes the early return, which must still give the nodelist's own
// point.
TEST(MergePointsTest, WithoutPointlistsTheNodelistsOwnEntriesAndPoints) {
  const MergedList m = MergePoints(kNodelist, {}, 0);
  EXPECT_EQ(Addresses(m.entries),
            (std::vector<std::string>{"7:7/0", "7:9999/0", "7:9999/5", "7:9999/10", "7:9999/10.4", "7:9999/20"}));
  const NodelistFile plain = ReadNodelistEntries(kNodelist);
  // k counts the plain reading's entries, which hold no points, so it moves only on a non-point;
  // its increment belongs in the last use of the round.
  for (std::size_t i = 0, k = 0; i < m.entries.size(); ++i) {
    if (m.entries[i].entry.point != 0) continue;
    EXPECT_EQ(m.entries[i].entry.offset, plain.entries[k].offset);
    EXPECT_EQ(m.entries[i].entry.system, plain.entries[k++].system);
  }
}

}  // namespace
}  // namespace formats
