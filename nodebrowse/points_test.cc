// The points of pointlists in nodebrowse: merged after their bosses, what
// the merge tells, the net view with the points under their bosses, a
// point's entry view, and g and / reaching them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nodebrowse/browse_list.h"
#include "nodebrowse/browser.h"
#include "nodebrowse/search.h"
#include "platform/picture_test_support.h"

namespace nodebrowse {
namespace {

using platform::Key;
using platform::KeyKind;
using platform::ScreenModel;
using platform::testing::AttrPicture;
using platform::testing::CharPicture;
using platform::testing::kWholeScreen;

// A zone with a region and its independent node, and a net: its host, a
// hub with a node under it and a node of the net's own.
constexpr char kList[] =
    "Zone,7,Seventh_Zone,Zedtown,Zed_Coord,7-555-0100,9600,CM\r\n"
    "Region,70,Region_Seventy,Regtown,Reg_Coord,7-555-0700,9600,CM\r\n"
    ",71,Indie_Node,Indieville,Ida_Indie,7-555-0771,9600,CM\r\n"
    "Host,300,Net_Three,Hosttown,Hal_Host,7-555-3000,9600,CM\r\n"
    "Hub,5,Hub_Five,Hosttown,Hub_Sysop,7-555-3005,9600,CM\r\n"
    ",6,Boss_Six,Hosttown,Bea_Boss,7-555-3006,9600,CM,IBN\r\n"
    ",7,Plain_Seven,Sevenville,Sam_Seven,7-555-3007,9600,CM\r\n";

// The Boss form: points of the node under the hub (one whose address is
// wider than its column), of the host, of a boss written without its zone,
// of a boss the list does not hold, one twice; then the Point form: a point
// of the region's independent node.
constexpr char kPoints[] =
    ";A pointlist for the tests\r\n"
    "Boss,7:300/6\r\n"
    ",1,Point_One,Pointville,Pia_Point,-Unpublished-,300,CM,IBN:p1.example.org\r\n"
    "Pvt,2,Point_Two,Pointville,Pete_Private,-Unpublished-,300\r\n"
    "Boss,7:300/0\r\n"
    ",4,Host_Point,Hosttown,Hope_Point,-Unpublished-,300,MO\r\n"
    "Boss,300/7\r\n"
    ",9,Seven_Point,Sevenville,Sue_Point,-Unpublished-,300\r\n"
    "Boss,7:300/99\r\n"
    ",1,Lost_Point,Nowhere,Lou_Lost,-Unpublished-,300\r\n"
    "Boss,7:300/6\r\n"
    ",1,Again_One,Pointville,Pia_Point,-Unpublished-,300\r\n"
    ",65535,Last_Point_Of_Six,Pointville,Lars_Last,-Unpublished-,300\r\n"
    "Zone,7,Seventh_Zone,Zedtown,Zed_Coord,7-555-0100,9600,CM\r\n"
    "Region,70,Region_Seventy,Regtown,Reg_Coord,7-555-0700,9600,CM\r\n"
    ",71,Indie_Node,Indieville,Ida_Indie,7-555-0771,9600,CM\r\n"
    "Point,3,Indie_Point,Indieville,Ina_Point,-Unpublished-,300\r\n";

// Fills a WholeFile from memory in place of reading one. The bytes are copied without a closing
// zero, so size alone tells where the text ends.
void Put(platform::WholeFile* file, std::string_view text) {
  file->size = text.size();
  file->data = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), file->data.get());
}

// What one merge gives: the list with its points, and the problems told on the way. It is handed
// round by unique_ptr, so the list keeps one address while the pointer moves.
struct Merged {
  BrowseList list;
  std::vector<formats::PointlistProblem> problems;
};

// Builds the list without touching the disk. zone is what --zone would give: with 7 the boss
// "300/7" becomes 7:300/7, with 0 it stays without a zone and its point is left out.
std::unique_ptr<Merged> PointedList(uint16_t zone) {
  auto m = std::make_unique<Merged>();
  m->list.path = "/lists/SEVEN.001";
  Put(&m->list.bytes, kList);
  // The path goes in first, with no bytes, and the text is then put into the element that the list
  // itself holds.
  m->list.pointlists.push_back({"/lists/POINTS.TXT", {}});
  Put(&m->list.pointlists.back().bytes, kPoints);
  // The merge comes before the index, because the points move the entries behind them: 7:300/7 is
  // the seventh entry of the nodelist text but has index 11 once the points stand between.
  m->problems = MergeEntries(&m->list, zone);
  IndexList(&m->list);
  return m;
}

// By way of unsigned char, so that a byte above 127 does not turn into a negative number where
// char is signed.
Key Char(char c) { return Key{KeyKind::kChar, static_cast<unsigned char>(c)}; }
Key Of(KeyKind k) { return Key{k, 0}; }

// Plays a string as key presses, with \r as Enter and \x1b as Esc. One string can thus hold a
// whole session: "g7:300/6.2\r\x1b" goes to a point and steps back.
void Type(Browser& b, const std::string& text) {
  for (char c : text) HandleKey(b, c == '\r' ? Key{KeyKind::kEnter, 0} : c == '\x1b' ? Key{KeyKind::kEsc, 0} : Char(c));
}

// m_ has to stay declared before b_. Members are made in this order, and b_ is opened on the list
// that m_ owns; they are destroyed the other way round, the browser first.
class PointsTest : public ::testing::Test {
 protected:
  // Zone 7 is given, so the boss written as 300/7 is found and the list holds six points.
  std::unique_ptr<Merged> m_ = PointedList(7);
  Browser b_ = OpenBrowser(m_->list, nullptr, "", "");
  // The version is set at each draw, not once, because some tests replace b_ with a new browser. A
  // fixed "1.0" keeps the title in the pictures the same in every release. Each call draws on a
  // fresh screen, so nothing of an earlier picture can remain.
  ScreenModel Draw() {
    b_.version = "1.0";
    ScreenModel screen;
    DrawBrowser(b_, screen);
    return screen;
  }
  // Columns 2 to 78 and rows 5 to 23: the main window with its frame, 77 wide and 19 high, which
  // leaves 17 rows inside.
  std::string Main() { return CharPicture(Draw(), {2, 5, 78, 23}); }
  std::string Address(uint32_t i) { return EntryAddress(m_->list.entries[i]); }
};

// POINTS.TXT names its bosses in another order than the nodelist, and 7:300/6 twice. The merge has
// to gather each boss's points behind it. Of the eight points written, one has an unknown boss and
// one is a repeat, so six join the seven nodelist entries and make thirteen.
TEST_F(PointsTest, PointsFollowTheirBossesAndCountApart) {
  const BrowseList& list = m_->list;
  std::vector<std::string> order;
  for (uint32_t i = 0; i < list.entries.size(); ++i) order.push_back(Address(i));
  EXPECT_EQ(order, (std::vector<std::string>{"7:7/0", "7:70/0", "7:70/71", "7:70/71.3", "7:300/0", "7:300/0.4",
                                             "7:300/5", "7:300/6", "7:300/6.1", "7:300/6.2", "7:300/6.65535", "7:300/7",
                                             "7:300/7.9"}));
  EXPECT_EQ(list.zones[0].entries, 7u);  // the list's own entries alone
  EXPECT_EQ(list.sections[1].points, 1u);  // the region's
  // One under the host, three under 7:300/6 and one under 7:300/7.
  EXPECT_EQ(list.sections[2].points, 5u);  // the net's
  // The results are positions in the order above, counted from 0 with the points included.
  EXPECT_EQ(FindPoint(list, 7, 300, 6, 2), 9u);
  EXPECT_EQ(FindPoint(list, 7, 300, 6, 0), 7u);  // .0: the node
  EXPECT_EQ(FindPoint(list, 7, 300, 0, 4), 5u);  // a point of the host
  EXPECT_EQ(FindPoint(list, 7, 70, 71, 3), 3u);  // of an independent node, from the Point form
  // Two ways to miss: here the boss is listed but has no point 3, below the boss itself is not in
  // the list.
  EXPECT_EQ(FindPoint(list, 7, 300, 6, 3), std::nullopt);
  EXPECT_EQ(FindPoint(list, 7, 300, 99, 1), std::nullopt);
  EXPECT_EQ(FindNode(list, 7, 300, 6), 7u);
  // Gives the index of the boss's entry for a point. An entry that is itself a node, such as 7,
  // has no boss and gives kNoEntry.
  EXPECT_EQ(BossOf(list, 9), 7u);
  EXPECT_EQ(BossOf(list, 5), 4u);
  EXPECT_EQ(BossOf(list, 7), kNoEntry);
  // An entry's line number means something only together with its file, and a point comes from
  // another file than its boss.
  EXPECT_EQ(SourcePath(list, 9), "/lists/POINTS.TXT");
  EXPECT_EQ(SourcePath(list, 7), "/lists/SEVEN.001");
}

TEST_F(PointsTest, ProblemsCarryTheFileAndLine) {
  EXPECT_EQ(ProblemLines(m_->problems),
            (std::vector<std::string>{
                "/lists/POINTS.TXT:10: boss 7:300/99 is not in the nodelist: its 1 point is left out",
                "/lists/POINTS.TXT:12: point 7:300/6.1 is listed again (first on line 3): the first is kept",
            }));
  // Without the zone the boss written without one is told, its point left out.
  std::unique_ptr<Merged> no_zone = PointedList(0);
  const std::vector<std::string> lines = ProblemLines(no_zone->problems);
  // The two problems from above and the one for the missing zone. ASSERT stops the test here if
  // the count is wrong, before an element that does not exist is read.
  ASSERT_EQ(lines.size(), 3u);
  // Comes first because its line, 7, is the lowest. This problem is told at the Boss line itself,
  // as the address there cannot be completed.
  EXPECT_EQ(lines[0], "/lists/POINTS.TXT:7: boss address \"300/7\" has no zone, and none is given: its points are left out");
  // The point is really left out of the list, not just complained about.
  EXPECT_EQ(FindPoint(no_zone->list, 7, 300, 7, 9), std::nullopt);
  // The first 20, then a count.
  std::vector<formats::PointlistProblem> many(23, {"P\x1bX", 5, "why"});
  // 23 problems give 20 lines and one that counts the other 3, so 21 in all.
  const std::vector<std::string> cut = ProblemLines(many);
  ASSERT_EQ(cut.size(), 21u);
  // The escape byte in the path comes out as the four characters \x1b, so a file name cannot send
  // control codes to the terminal.
  EXPECT_EQ(cut[0], "P\\x1bX:5: why");
  EXPECT_EQ(cut[20], "... and 3 more problems in the pointlists");
}

// Points are indented two columns deeper than their boss. The host's point therefore stands at
// two, and those of 7:300/6, itself indented by two, at four.
TEST_F(PointsTest, NetViewShowsPointsUnderTheirBosses) {
  Type(b_, "g7:300\r");
  // g puts the cursor on the first row, the host. Four steps down pass 7:300/0.4, 7:300/5 and
  // 7:300/6 and end on the fifth row, so points are rows like any other.
  for (int i = 0; i < 4; ++i) HandleKey(b_, Of(KeyKind::kDown));  // on 7:300/6.1
  ScreenModel screen = Draw();
  // The row of 7:300/6.65535 shows what a wide address does. Indent and address take 17 columns
  // where the column has 13, so the kind moves right by 4 and the system name gives up those 4: 16
  // characters are left and "Six" loses its last letter. The sysop column stays in line. "5 of 9"
  // counts four nodes and five points.
  EXPECT_PICTURE(CharPicture(screen, {2, 5, 78, 23}),
    "╒══════════════════════════ Host 7:300: Net Three ══════════════════════════╕\n"
    "│Address       Kind   System               Sysop             Location       │\n"
    "│7:300/0       Host   Net Three            Hal Host          Hosttown       │\n"
    "│  7:300/0.4   Point  Host Point           Hope Point        Hosttown       │\n"
    "│7:300/5       Hub    Hub Five             Hub Sysop         Hosttown       │\n"
    "│  7:300/6     Node   Boss Six             Bea Boss          Hosttown       │\n"
    "│    7:300/6.1 Point  Point One            Pia Point         Pointville     │\n"
    "│    7:300/6.2 Pvt    Point Two            Pete Private      Pointville     │\n"
    "│    7:300/6.65535 Point  Last Point Of Si Lars Last         Pointville     │\n"
    "│  7:300/7     Node   Plain Seven          Sam Seven         Sevenville     │\n"
    "│    7:300/7.9 Point  Seven Point          Sue Point         Sevenville     │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "╘═════════════════════════════════ 5 of 9 ══════════════════════════════════╛\n");
  // Rows 5 to 16 only, enough to show the cursor. The h row is the seventh: frame, column titles,
  // then the fifth entry. The legend under the picture is part of the compared text, so a changed
  // colour fails the test even where the letters agree.
  EXPECT_PICTURE(AttrPicture(screen, {2, 5, 78, 16}),
    "fffffffffffffffffffffffffffhhhhhhhhhhhhhhhhhhhhhhhfffffffffffffffffffffffffff\n"
    "fwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "fhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "t 1E yellow on blue: window text, switch byte 1\n"
    "f 13 cyan on blue: frame\n"
    "h 3F white on cyan: header\n"
    "w 1F white on blue: title, switch text\n");
  // The zone view counts the nodes of the net, no point, and shows the
  // region's independent node with its point under it.
  HandleKey(b_, Of(KeyKind::kEsc));
  // The Nodes column gives 3 for net 300, its hub and two nodes: neither the host nor the five
  // points count. Region 70 has 1, its independent node without that node's point. The rows for
  // node 71 and its point leave the column blank.
  EXPECT_PICTURE(CharPicture(Draw(), {2, 5, 78, 12}),
    "╒══════════════════════════ Zone 7: Seventh Zone ═══════════════════════════╕\n"
    "│Net          Kind   Name                         Location             Nodes│\n"
    "│7:7          Zone   Seventh Zone                 Zedtown                  0│\n"
    "│7:70         Region Region Seventy               Regtown                  1│\n"
    "│  7:70/71    Node   Indie Node                   Indieville                │\n"
    "│    7:70/71.3 Point  Indie Point                 Indieville                │\n"
    "│  7:300      Host   Net Three                    Hosttown                 3│\n"
    "│                                                                           │\n");
}

// A point is shown like a node, with its boss added and the line of the pointlist in place of one
// in the nodelist.
TEST_F(PointsTest, PointEntryView) {
  // Opened again with a network name. It appears behind the point's own address in the title and
  // the Address line, but not behind the boss or in the route.
  b_ = OpenBrowser(m_->list, nullptr, "", "testnet");
  Type(b_, "g7:300/6.1\r");
  ScreenModel screen = Draw();
  // The whole screen, to hold the title and the key line as well. 17 of the 25 lines fit, so the
  // route is still below the window. The Line field drops the directory of /lists/POINTS.TXT. The
  // flag gives only a host name, and the endpoint adds binkp's usual port, 24554.
  EXPECT_PICTURE(CharPicture(screen, kWholeScreen),
    "╒═════════════════════════════════════════════════════════════════════════════╕ \n"
    "│Ambrel Nodelist Browser v1.0                              (c) Ambrel Software│ \n"
    "╘═════════════════════════════════════════════════════════════════════════════╛ \n"
    "                                                                                \n"
    " ╒═══════════════════════ 7:300/6.1@testnet Point One ═══════════════════════╕  \n"
    " │ Address    7:300/6.1@testnet                                              │  \n"
    " │ Kind       Point                                                          │  \n"
    " │ Boss       7:300/6 Boss Six                                               │  \n"
    " │ System     Point One                                                      │  \n"
    " │ Location   Pointville                                                     │  \n"
    " │ Sysop      Pia Point                                                      │  \n"
    " │ Phone      -Unpublished-                                                  │  \n"
    " │ Speed      300                                                            │  \n"
    " │ Flags      CM,IBN:p1.example.org                                          │  \n"
    " │ Line       3 of POINTS.TXT                                                │  \n"
    " │                                                                           │  \n"
    " │ Flags in words                                                            │  \n"
    " │   CM                     continuous mail                                  │  \n"
    " │   IBN:p1.example.org     binkp                                            │  \n"
    " │                                                                           │  \n"
    " │ Internet                                                                  │  \n"
    " │   binkp    p1.example.org:24554                         from flag         │  \n"
    " ╘════════════════════════════ lines 1-17 of 25 ═════════════════════════════╛  \n"
    "                                                                                \n"
    " ↑↓ scroll  Esc back  / search  n N match  g go to  F1 help  q quit             \n");
  // Only the labels are in the switch-text colour, each for just its own length: seven w for
  // "Address", four for "Kind". The values keep the window's text colour.
  EXPECT_PICTURE(AttrPicture(screen, {2, 5, 78, 16}),
    "ffffffffffffffffffffffffhhhhhhhhhhhhhhhhhhhhhhhhhhhhhffffffffffffffffffffffff\n"
    "ftwwwwwwwtttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwwttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwwwwttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwtttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwtttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwtttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwtttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "t 1E yellow on blue: window text, switch byte 1\n"
    "f 13 cyan on blue: frame\n"
    "h 3F white on cyan: header\n"
    "w 1F white on blue: title, switch text\n");
  HandleKey(b_, Of(KeyKind::kEnd));
  // The route climbs from the point to the zone. Above the boss it is the boss's own way through
  // the nodelist: 7:300/6 stands under hub 5, so the hub comes between boss and host.
  EXPECT_PICTURE(Main(),
    "╒═══════════════════════ 7:300/6.1@testnet Point One ═══════════════════════╕\n"
    "│ Flags      CM,IBN:p1.example.org                                          │\n"
    "│ Line       3 of POINTS.TXT                                                │\n"
    "│                                                                           │\n"
    "│ Flags in words                                                            │\n"
    "│   CM                     continuous mail                                  │\n"
    "│   IBN:p1.example.org     binkp                                            │\n"
    "│                                                                           │\n"
    "│ Internet                                                                  │\n"
    "│   binkp    p1.example.org:24554                         from flag         │\n"
    "│                                                                           │\n"
    "│ Route                                                                     │\n"
    "│   entry   7:300/6.1      Point One                                        │\n"
    "│   boss    7:300/6        Boss Six                                         │\n"
    "│   hub     7:300/5        Hub Five                                         │\n"
    "│   host    7:300/0        Net Three                                        │\n"
    "│   region  7:70/0         Region Seventy                                   │\n"
    "│   zone    7:7/0          Seventh Zone                                     │\n"
    "╘════════════════════════════ lines 9-25 of 25 ═════════════════════════════╛\n");
}

// The same browser keys have to reach points as they reach nodes, and a miss has to leave the view
// where it was.
TEST_F(PointsTest, GoToAndSearchReachPoints) {
  struct Case {
    // Played by Type from a newly opened browser, which starts on the list of zones.
    const char* keys;
    // Searched for within the line, with a blank at each end, so that 7:300/6 cannot match inside
    // a longer address.
    const char* header;   // the main window's top line
    const char* message;  // the status line's, "" for the keys
  } cases[] = {
      {"g7:300/7.9\r", " 7:300/7.9 Seven Point ", ""},
      {"g7:300/6.0\r", " 7:300/6 Boss Six ", ""},
      {"g7:300/0.4\r", " 7:300/0.4 Host Point ", ""},
      {"g7:300/6.3\r", " Zones of SEVEN.001 ", "7:300/6.3: not in the list"},
      {"g7:300/99.1\r", " Zones of SEVEN.001 ", "7:300/99.1: not in the list"},
      {"/pete\r", " 7:300/6.2 Point Two ", ""},
  };
  // The cases cover a point number of 0, which opens the node itself; a known boss without that
  // point and an unknown boss, which both give the same message; and a search in small letters
  // that finds the sysop Pete Private.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // A new browser for each case, so neither the views nor the message of the case before can
    // make this one pass.
    b_ = OpenBrowser(m_->list, nullptr, "", "");
    Type(b_, c.keys);
    // One row high: the top frame line, which carries the window's title.
    const std::string top = CharPicture(Draw(), {2, 5, 78, 5});
    EXPECT_NE(top.find(c.header), std::string::npos) << top;
    EXPECT_EQ(b_.message, c.message);
  }
  // Back from a point opened with g: its net, the point chosen.
  b_ = OpenBrowser(m_->list, nullptr, "", "");
  // No net was opened by hand here, yet Esc leads to the net of the point and not straight to the
  // zones: g has to put that view beneath the entry.
  Type(b_, "g7:300/6.2\r\x1b");
  EXPECT_EQ(b_.views.back().kind, ViewKind::kNet);
  // Rows are counted from 0 with the points included: the host, its point, the hub, 7:300/6 and
  // 7:300/6.1 come first, so 7:300/6.2 is row 5.
  EXPECT_EQ(b_.views.back().cursor, 5);
}

}  // namespace
}  // namespace nodebrowse
