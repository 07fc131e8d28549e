/*
 * Builds a twelve-entry nodelist in memory, opens a browser on it, drives it with keys and
 * compares the outcome with expected values or whole screen pictures. Keys go through HandleKey,
 * which changes the browser's state; DrawBrowser then turns that state into a ScreenModel, so no
 * terminal is needed. A test checks the state itself, the characters drawn, or the colour of each
 * cell. Numbers such as 6 or 11 are zero-based places in the list's entries, counted in the order
 * of its lines without the leading comment line, so a line added to the list shifts them in many
 * tests. Tests with costs or a domain reopen the browser on the same list before the first key.
 */
#include "nodebrowse/browser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/cost_table.h"
#include "nodebrowse/browse_list.h"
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

// Two zones: the first with its own node, a region with an independent
// node, and a net with a hub and the nodes under it; the second a net.
constexpr char kList[] =
    ";A nodelist for the tests\r\n"
    "Zone,1,Test_Zone,Zedtown,Zed_Coord,1-555-0100,9600,CM,IBN\r\n"
    ",10,Zone_Gate,Gatetown,Gate_Keeper,-Unpublished-,300,\r\n"
    "Region,10,East_Region,Easttown,Reg_Coord,1-555-0110,9600,CM\r\n"
    ",20,Indie_Node,Lonelyville,Solo_Sysop,1-555-0120,9600,MO\r\n"
    "Host,100,Net_Hundred,Centerville,Host_Sysop,1-555-1000,9600,CM,INA:host.example.org,IBN\r\n"
    "Hub,10,Hub_Ten,Centerville,Hub_Sysop,1-555-1010,9600,CM,XA\r\n"
    ",11,Under_Hub,Centerville,Ann_User,1-555-1011,9600,CM,V34,IBN:binkp.example.net:24555\r\n"
    "Pvt,12,Private_Node,Centerville,Pat_Private,-Unpublished-,300,\r\n"
    "Down,13,Gone_Node,Centerville,Old_Sysop,1-555-1013,300,\r\n"
    "Zone,2,Second_Zone,Elsewhere,Sec_Coord,2-555-0200,9600,CM\r\n"
    "Host,200,Net_Two,Farplace,Far_Sysop,2-555-2000,9600,CM,U,ENC\r\n"
    ",1,Far_Node,Farplace,Ann_Other,2-555-2001,9600,CM,#02\r\n";

// The prefix 1-555-10 fits the numbers 1-555-1000 to 1-555-1013 of net 100, which therefore cost
// 20. A node without a published number fits no prefix and shows 300, the second number of the
// COST line.
constexpr char kCostFile[] =
    "COST 50 300\r\n"
    "1-555-10 20\r\n"
    "END\r\n";

// Makes the list the way a file would give it: raw bytes first, then the entries parsed from them,
// then the index over the entries. The order matters, because each step reads what the one before
// it stored.
BrowseList TestList() {
  BrowseList list;
  list.path = "/lists/TESTLIST.001";
  // The size of the literal includes its closing NUL, which is no part of a nodelist and is left
  // out here. The buffer below is allocated with this size, so it has to be set first.
  list.bytes.size = sizeof kList - 1;
  list.bytes.data = std::make_unique<char[]>(list.bytes.size);
  std::copy(kList, kList + list.bytes.size, list.bytes.data.get());
  // The parser reads the list's own copy of the bytes, not the constant. That copy lies on the
  // heap, so it keeps its address when the list is returned and its owner moves.
  list.entries = formats::ReadNodelistEntries(list.bytes.bytes()).entries;
  // Comes last, since the zones and sections are worked out from the entries.
  IndexList(&list);
  return list;
}

// The cast makes a byte above 0x7F a value from 128 to 255; where char is signed it would
// otherwise be negative.
Key Char(char c) { return Key{KeyKind::kChar, static_cast<unsigned char>(c)}; }
Key Of(KeyKind k) { return Key{k, 0}; }

// Types the keys of text: a carriage return is Enter, an escape Esc.
void Type(Browser& b, const std::string& text) {
  // Only Enter and Esc are translated; every other byte is sent as a character, so arrows,
  // Backspace and F1 have to be sent through Of. SearchIdleStep is not run between keys, and
  // DrawBrowser takes the browser as const, so the matches seen after typing a query are those
  // HandleKey itself found.
  for (char c : text) HandleKey(b, c == '\r' ? Key{KeyKind::kEnter, 0} : c == '\x1b' ? Key{KeyKind::kEsc, 0} : Char(c));
}

// GoogleTest builds a new fixture object for each test, so each starts with a fresh list and with
// a browser on the zones view, whatever another test typed.
class BrowserTest : public ::testing::Test {
 protected:
  // Has to stay above b_: members are initialised in the order of their declaration, and the
  // browser is opened on this list and refers to it by pointer. Being destroyed in reverse order,
  // the list also outlives the browser.
  BrowseList list_ = TestList();
  // Opened without a cost table, so the net and search views have no Cost column. A test that
  // needs costs assigns a new browser to b_.
  Browser b_ = OpenBrowser(list_, nullptr, "", "");
  ScreenModel Draw() {
    // Replaces the version of the running build before drawing, so that the title bar in the
    // pictures stays the same from one release to the next. Done here rather than once in the
    // fixture, it also covers a browser that a test has reopened.
    b_.version = "1.0";
    ScreenModel screen;
    DrawBrowser(b_, screen);
    return screen;
  }
  // The main window's interior and frame.
  std::string Main() { return CharPicture(Draw(), {2, 5, 78, 23}); }
};

// Checks the index on its own, without keys or drawing. The Find functions return places in the
// vectors, not the numbers of the nodelist, and nullopt where nothing fits.
TEST_F(BrowserTest, IndexHoldsZonesSectionsAndAddresses) {
  ASSERT_EQ(list_.entries.size(), 12u);
  ASSERT_EQ(list_.zones.size(), 2u);
  // Zone 1 has three sections, 1:1, 1:10 and 1:100, but the zone's own section and the region do
  // not count as nets, which leaves one.
  EXPECT_EQ(list_.zones[0].nets, 1u);
  // The count includes the Zone line itself and runs to the line before the next Zone: entries 0
  // to 8 here and 9 to 11 for zone 2, twelve in all.
  EXPECT_EQ(list_.zones[0].entries, 9u);
  EXPECT_EQ(list_.zones[1].entries, 3u);
  ASSERT_EQ(list_.sections.size(), 5u);  // 1:1, 1:10, 1:100, 2:2, 2:200
  // Sections are numbered across the whole list in file order: 1:1 is 0, 1:10 is 1, 1:100 is 2.
  EXPECT_EQ(FindSection(list_, 1, 100), 2u);
  // Zone number 2 is the second zone, hence place 1.
  EXPECT_EQ(FindZone(list_, 2), 1u);
  EXPECT_EQ(FindZone(list_, 3), std::nullopt);
  // Entry 6: the Zone line is 0, followed by Zone_Gate, the region, Indie_Node, the host and the
  // hub. Node 11 stands under a hub but is looked up by its net alone.
  EXPECT_EQ(FindNode(list_, 1, 100, 11), 6u);
  EXPECT_EQ(FindNode(list_, 1, 10, 20), 3u);  // an independent node of the region
  EXPECT_EQ(FindNode(list_, 1, 100, 0), 4u);  // the host line
  // Two ways to miss: here the net exists but has no such node, and on the next line the net
  // itself is absent.
  EXPECT_EQ(FindNode(list_, 1, 100, 99), std::nullopt);
  EXPECT_EQ(FindNode(list_, 1, 300, 1), std::nullopt);
  // Takes an entry's place and gives a zone's place: entry 11, the last line, belongs to the zone
  // at place 1, which is zone 2.
  EXPECT_EQ(ZoneOf(list_, 11), 1u);
  // Folding turns an underscore into a blank and raises letters beyond ASCII too: 0x84 becomes
  // 0x8E, ä to Ä in code page 437. The literal is split after \x84 because b is a hex digit and
  // would otherwise be read as part of the escape.
  EXPECT_EQ(FoldText("Ann_User \x84" "b"), "ANN USER \x8E" "B");
}

// Runs each query twice, in one go and in tiny steps while it is being typed, and expects the same
// entries in the same file order from both.
TEST_F(BrowserTest, SearchMatchesSystemSysopLocationInAnyCase) {
  struct Case {
    const char* query;
    std::vector<uint32_t> want;
  } cases[] = {
      {"ann", {6, 11}},            // two sysops
      {"ANN U", {6}},              // an underscore is a blank
      {"centerville", {4, 5, 6, 7, 8}},
      {"gate", {1}},               // the system name
      {"nowhere", {}},
      {"ville", {3, 4, 5, 6, 7, 8}},  // a location
  };
  // An entry is listed once however many of its fields fit: "gate" is in the name, the location
  // and the sysop of entry 1. The query "ville" gets entry 3 from Lonelyville and entries 4 to 8
  // from Centerville.
  for (const Case& c : cases) {
    // Adds the query to any failure message, since the checks below are shared by all the cases.
    SCOPED_TRACE(c.query);
    Search s;
    // The query is set before the search runs, as setting it decides what the search looks for and
    // which matches it starts from.
    SetQuery(s, c.query);
    SearchAll(list_, s);
    EXPECT_EQ(s.matches, c.want);
    // In steps as small as can be, extended one letter at a time, alike.
    Search stepped;
    // Grows by one letter a round, so each SetQuery meets a search that may be only part of the
    // way through the list.
    std::string typed;
    for (char ch : std::string(c.query)) {
      typed += ch;
      // Matches of the shorter query must not survive when they no longer fit. With "centerville",
      // the first letter alone fits entry 0 through Zed_Coord, while "ce" does not, so entry 0 has
      // to be gone from the result.
      SetQuery(stepped, typed);
      // Asks for just one match more than are already held, with the smallest step limit. The
      // search is therefore usually unfinished when the next letter comes, and the loop below has
      // to carry it to the end.
      SearchStep(list_, stepped, stepped.matches.size() + 1, 1);
    }
    while (!stepped.complete) SearchStep(list_, stepped, stepped.matches.size() + 1, 1);
    // Equal vectors mean no entry was skipped, repeated or put out of order where one step stopped
    // and the next went on.
    EXPECT_EQ(stepped.matches, c.want);
  }
}

// The first screen, with no key pressed. It is checked over all 80 columns and 25 rows, so it also
// pins down the title bar, the backdrop and the status line that the pictures of a single window
// leave out.
TEST_F(BrowserTest, ZonesView) {
  ScreenModel screen = Draw();
  // Underscores of the list are drawn as blanks, so Test_Zone reads Test Zone. The foot of the
  // frame gives the cursor's row and the number of rows.
  EXPECT_PICTURE(CharPicture(screen, kWholeScreen),
    "╒═════════════════════════════════════════════════════════════════════════════╕ \n"
    "│Ambrel Nodelist Browser v1.0                              (c) Ambrel Software│ \n"
    "╘═════════════════════════════════════════════════════════════════════════════╛ \n"
    "                                                                                \n"
    " ╒══════════════════════════ Zones of TESTLIST.001 ══════════════════════════╕  \n"
    " │ Zone  Name                                                  Nets   Entries│  \n"
    " │    1  Test Zone                                                1         9│  \n"
    " │    2  Second Zone                                              1         3│  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " │                                                                           │  \n"
    " ╘═════════════════════════════════ 1 of 2 ══════════════════════════════════╛  \n"
    "                                                                                \n"
    " ↑↓ move  Enter open  Esc back  / search  n N match  g go to  F1 help  q quit   \n");
  // One letter stands for the colour of one cell, and the legend at the end ties each letter to
  // its attribute byte. The characters alone do not show which row is chosen; here it is the row
  // of h, the first zone. The s cells are the shadows at the right of and below the title bar and
  // the window.
  EXPECT_PICTURE(AttrPicture(screen, kWholeScreen),
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffk\n"
    "fwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwfs\n"
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffs\n"
    "kkssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
    "kfffffffffffffffffffffffffffhhhhhhhhhhhhhhhhhhhhhhhfffffffffffffffffffffffffffkk\n"
    "kfwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwfss\n"
    "kfhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss\n"
    "kffffffffffffffffffffffffffffffffffhhhhhhhhfffffffffffffffffffffffffffffffffffss\n"
    "kkksssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
    "wttwwwwwwwtttttwwwwwwwtttwwwwwwwtwwwwwwwwwtttwwwwwwwwtwwwwwwwwttwwwwwwwtwwwwwwww\n"
    "t 1E yellow on blue: window text, switch byte 1\n"
    "f 13 cyan on blue: frame\n"
    "h 3F white on cyan: header\n"
    "s 08 dark grey on black: shadow\n"
    "w 1F white on blue: title, switch text\n"
    "k 47 light grey on red: backdrop\n");
}

// The view mixes three kinds of rows. A zone or region line heads a group, and its independent
// nodes and its nets follow, indented by two columns.
TEST_F(BrowserTest, ZoneViewGroupsRegionsOverTheirNodes) {
  // Opens the zone under the cursor, which is zone 1 on a new browser.
  HandleKey(b_, Of(KeyKind::kEnter));
  HandleKey(b_, Of(KeyKind::kDown));
  ScreenModel screen = Draw();
  // The Nodes column leaves out the section's own line: net 100 shows 4, for the hub and nodes 11,
  // 12 and 13, though it has five entries with the host. Independent nodes have no count.
  EXPECT_PICTURE(CharPicture(screen, {2, 5, 78, 23}),
    "╒════════════════════════════ Zone 1: Test Zone ════════════════════════════╕\n"
    "│Net          Kind   Name                         Location             Nodes│\n"
    "│1:1          Zone   Test Zone                    Zedtown                  1│\n"
    "│  1:1/10     Node   Zone Gate                    Gatetown                  │\n"
    "│1:10         Region East Region                  Easttown                 1│\n"
    "│  1:10/20    Node   Indie Node                   Lonelyville               │\n"
    "│  1:100      Host   Net Hundred                  Centerville              4│\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "╘═════════════════════════════════ 2 of 5 ══════════════════════════════════╛\n");
  // Limited to screen rows 5 to 12, enough to hold each kind of row: group lines in white, nodes
  // and nets in yellow, and the chosen row in the header colour, which takes the place of the
  // row's own.
  EXPECT_PICTURE(AttrPicture(screen, {2, 5, 78, 12}),
    "fffffffffffffffffffffffffffffhhhhhhhhhhhhhhhhhhhfffffffffffffffffffffffffffff\n"
    "fwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwf\n"
    "fwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwf\n"
    "fhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhf\n"
    "fwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "t 1E yellow on blue: window text, switch byte 1\n"
    "f 13 cyan on blue: frame\n"
    "h 3F white on cyan: header\n"
    "w 1F white on blue: title, switch text\n");
}

// Reaches the net by its address rather than through the zone view. An address without a node part
// opens the net with the cursor on its first row.
TEST_F(BrowserTest, NetViewIndentsTheNodesOfAHub) {
  Type(b_, "g1:100");
  HandleKey(b_, Of(KeyKind::kEnter));
  // The rows after the hub are shifted by two columns, whether plain, Pvt or Down. The host line
  // has node number 0, and the hub keeps the host's indent.
  EXPECT_PICTURE(Main(),
    "╒═════════════════════════ Host 1:100: Net Hundred ═════════════════════════╕\n"
    "│Address       Kind   System               Sysop             Location       │\n"
    "│1:100/0       Host   Net Hundred          Host Sysop        Centerville    │\n"
    "│1:100/10      Hub    Hub Ten              Hub Sysop         Centerville    │\n"
    "│  1:100/11    Node   Under Hub            Ann User          Centerville    │\n"
    "│  1:100/12    Pvt    Private Node         Pat Private       Centerville    │\n"
    "│  1:100/13    Down   Gone Node            Old Sysop         Centerville    │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "╘═════════════════════════════════ 1 of 5 ══════════════════════════════════╛\n");
}

TEST_F(BrowserTest, NetViewWithCosts) {
  // The browser refers to the table by pointer, so the table has to live as long as keys are
  // handled and screens are drawn.
  auto table = std::make_unique<formats::CostTable>();
  // The length again leaves out the literal's closing NUL.
  formats::ParseCostBytes(kCostFile, sizeof kCostFile - 1, *table);
  // Replaces the fixture's browser before any key is typed, as views opened on the old one would
  // be lost with it.
  b_ = OpenBrowser(list_, table.get(), "TEST.CTL", "");
  Type(b_, "g1:100");
  HandleKey(b_, Of(KeyKind::kEnter));
  // Room for the Cost column comes from the others: System is two columns narrower than without
  // costs and Sysop one. The Down node is priced like the rest, since its number 1-555-1013 fits
  // the prefix; the Pvt node has no number and shows 300.
  EXPECT_PICTURE(Main(),
    "╒═════════════════════════ Host 1:100: Net Hundred ═════════════════════════╕\n"
    "│Address       Kind   System             Sysop            Location      Cost│\n"
    "│1:100/0       Host   Net Hundred        Host Sysop       Centerville     20│\n"
    "│1:100/10      Hub    Hub Ten            Hub Sysop        Centerville     20│\n"
    "│  1:100/11    Node   Under Hub          Ann User         Centerville     20│\n"
    "│  1:100/12    Pvt    Private Node       Pat Private      Centerville    300│\n"
    "│  1:100/13    Down   Gone Node          Old Sysop        Centerville     20│\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "╘═════════════════════════════════ 1 of 5 ══════════════════════════════════╛\n");
}

// Covers the one view that scrolls text instead of moving a cursor, with costs and a domain so
// that its optional parts appear.
TEST_F(BrowserTest, EntryView) {
  auto table = std::make_unique<formats::CostTable>();
  formats::ParseCostBytes(kCostFile, sizeof kCostFile - 1, *table);
  b_ = OpenBrowser(list_, table.get(), "TEST.CTL", "testnet");
  // A full address with a node opens the entry itself.
  Type(b_, "g1:100/11");
  HandleKey(b_, Of(KeyKind::kEnter));
  ScreenModel screen = Draw();
  EXPECT_PICTURE(CharPicture(screen, kWholeScreen),
    "╒═════════════════════════════════════════════════════════════════════════════╕ \n"
    "│Ambrel Nodelist Browser v1.0                              (c) Ambrel Software│ \n"
    "╘═════════════════════════════════════════════════════════════════════════════╛ \n"
    "                                                                                \n"
    " ╒═══════════════════════ 1:100/11@testnet Under Hub ════════════════════════╕  \n"
    " │ Address    1:100/11@testnet                                               │  \n"
    " │ Kind       Node                                                           │  \n"
    " │ System     Under Hub                                                      │  \n"
    " │ Location   Centerville                                                    │  \n"
    " │ Sysop      Ann User                                                       │  \n"
    " │ Phone      1-555-1011                                                     │  \n"
    " │ Speed      9600                                                           │  \n"
    " │ Flags      CM,V34,IBN:binkp.example.net:24555                             │  \n"
    " │ Cost       20 (prefix 1-555-10 of TEST.CTL)                               │  \n"
    " │ Line       8 of TESTLIST.001                                              │  \n"
    " │                                                                           │  \n"
    " │ Flags in words                                                            │  \n"
    " │   CM                     continuous mail                                  │  \n"
    " │   V34                    ITU-T V.34 modem, 28800 bps                      │  \n"
    " │   IBN:binkp.example.net:24555  binkp                                      │  \n"
    " │                                                                           │  \n"
    " │ Internet                                                                  │  \n"
    " ╘════════════════════════════ lines 1-17 of 25 ═════════════════════════════╛  \n"
    "                                                                                \n"
    " ↑↓ scroll  Esc back  / search  n N match  g go to  F1 help  q quit             \n");
  // Labels are white and values yellow, and no row has the colour of a chosen one, as there is no
  // cursor to show.
  EXPECT_PICTURE(AttrPicture(screen, {2, 5, 78, 12}),
    "ffffffffffffffffffffffffhhhhhhhhhhhhhhhhhhhhhhhhhhhhfffffffffffffffffffffffff\n"
    "ftwwwwwwwtttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwwttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwwwwttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwtttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwtttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "ftwwwwwtttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "t 1E yellow on blue: window text, switch byte 1\n"
    "f 13 cyan on blue: frame\n"
    "h 3F white on cyan: header\n"
    "w 1F white on blue: title, switch text\n");
  HandleKey(b_, Of(KeyKind::kEnd));
  // The host and port under Internet are taken from the entry's IBN flag. The route climbs from
  // the entry through hub, host and region to the zone, and its addresses go without the domain
  // that the title carries.
  EXPECT_PICTURE(Main(),
    "╒═══════════════════════ 1:100/11@testnet Under Hub ════════════════════════╕\n"
    "│ Cost       20 (prefix 1-555-10 of TEST.CTL)                               │\n"
    "│ Line       8 of TESTLIST.001                                              │\n"
    "│                                                                           │\n"
    "│ Flags in words                                                            │\n"
    "│   CM                     continuous mail                                  │\n"
    "│   V34                    ITU-T V.34 modem, 28800 bps                      │\n"
    "│   IBN:binkp.example.net:24555  binkp                                      │\n"
    "│                                                                           │\n"
    "│ Internet                                                                  │\n"
    "│   binkp    binkp.example.net:24555                      from flag         │\n"
    "│                                                                           │\n"
    "│ Route                                                                     │\n"
    "│   entry   1:100/11       Under Hub                                        │\n"
    "│   hub     1:100/10       Hub Ten                                          │\n"
    "│   host    1:100/0        Net Hundred                                      │\n"
    "│   region  1:10/0         East Region                                      │\n"
    "│   zone    1:1/0          Test Zone                                        │\n"
    "╘════════════════════════════ lines 9-25 of 25 ═════════════════════════════╛\n");
}

// The slash opens the search, and from then on letters go into the query. The matches are listed
// after each key, without Enter.
TEST_F(BrowserTest, SearchViewShowsMatchesAsTyped) {
  Type(b_, "/an");
  // The underscore after the text marks the typing place and is not part of the query. The text
  // row takes one row from the list, so the matches begin one row lower than in a net.
  EXPECT_PICTURE(Main(),
    "╒════════════════════ Search system, sysop and location ════════════════════╕\n"
    "│Find: an_                                                                  │\n"
    "│Address       Kind   System               Sysop             Location       │\n"
    "│1:100/11      Node   Under Hub            Ann User          Centerville    │\n"
    "│2:200/1       Node   Far Node             Ann Other         Farplace       │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "╘═════════════════════════════ 1 of 2 matches ══════════════════════════════╛\n");
  // Makes the query "ann_o". The typed underscore counts as a blank, so Ann_Other still fits and
  // Ann_User drops out.
  Type(b_, "n_o");
  // With a single match there is no row to move to, and the cursor stays on it.
  HandleKey(b_, Of(KeyKind::kDown));
  ScreenModel screen = Draw();
  // Extends down to row 25 to take in the status line, which in the search offers only keys that
  // still work as commands there; n, g and q are left out because they would be typed.
  EXPECT_PICTURE(CharPicture(screen, {2, 5, 78, 25}),
    "╒════════════════════ Search system, sysop and location ════════════════════╕\n"
    "│Find: ann_o_                                                               │\n"
    "│Address       Kind   System               Sysop             Location       │\n"
    "│2:200/1       Node   Far Node             Ann Other         Farplace       │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "│                                                                           │\n"
    "╘══════════════════════════════ 1 of 1 match ═══════════════════════════════╛\n"
    "                                                                             \n"
    "Type to search  ↑↓ choose  Enter open  Esc back  F1 help                     \n");
  // The chosen match has the same colour as a chosen row in the other views, though letters go to
  // the text row above it.
  EXPECT_PICTURE(AttrPicture(screen, {2, 5, 78, 9}),
    "fffffffffffffffffffffhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhfffffffffffffffffffff\n"
    "fwwwwwwtttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "fwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwf\n"
    "fhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhf\n"
    "ftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
    "t 1E yellow on blue: window text, switch byte 1\n"
    "f 13 cyan on blue: frame\n"
    "h 3F white on cyan: header\n"
    "w 1F white on blue: title, switch text\n");
}

// The help is laid over the view and replaces nothing: the zones remain visible around it, and the
// stack of views is not touched.
TEST_F(BrowserTest, HelpWindow) {
  HandleKey(b_, Of(KeyKind::kF1));
  ScreenModel screen = Draw();
  EXPECT_PICTURE(CharPicture(screen, kWholeScreen),
    "╒═════════════════════════════════════════════════════════════════════════════╕ \n"
    "│Ambrel Nodelist Browser v1.0                              (c) Ambrel Software│ \n"
    "╘═════════════════════════════════════════════════════════════════════════════╛ \n"
    "                                                                                \n"
    " ╒══════════════════════════ Zones of TESTLIST.001 ══════════════════════════╕  \n"
    " │ Zone  Nam╒═══════════════════════ Help ════════════════════════╕   Entries│  \n"
    " │    1  Tes│                                                     │         9│  \n"
    " │    2  Sec│ ↑ ↓           move (in an entry: scroll)            │         3│  \n"
    " │          │ PgUp PgDn     a page up or down                     │          │  \n"
    " │          │ Home End      the first or the last row             │          │  \n"
    " │          │ Enter         open the zone, net or entry chosen    │          │  \n"
    " │          │ Esc Backspace back one view                         │          │  \n"
    " │          │ /             search system, sysop and location     │          │  \n"
    " │          │               (as you type, any letter case)        │          │  \n"
    " │          │ n N           the next or the previous match        │          │  \n"
    " │          │ g             go to an address: 2:5020/1 opens the  │          │  \n"
    " │          │               entry, 2:5020/1.3 a point's, 2:5020   │          │  \n"
    " │          │               the net, 2: the zone                  │          │  \n"
    " │          │ F1 ?          this help                             │          │  \n"
    " │          │ q             leave nodebrowse (in the search:      │          │  \n"
    " │          │               Esc first, the keys type there)       │          │  \n"
    " │          ╘══════════════════ any key closes ═══════════════════╛          │  \n"
    " ╘═════════════════════════════════ 1 of 2 ══════════════════════════════════╛  \n"
    "                                                                                \n"
    " Any key closes the help                                                        \n");
  // The shadow recolours the cells it falls on but keeps their characters. On the bottom frame of
  // the zones window the text "1 of 2" is still drawn, in grey instead of its header colour.
  EXPECT_PICTURE(AttrPicture(screen, kWholeScreen),
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffk\n"
    "fwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwfs\n"
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffs\n"
    "kkssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
    "kfffffffffffffffffffffffffffhhhhhhhhhhhhhhhhhhhhhhhfffffffffffffffffffffffffffkk\n"
    "kfwwwwwwwwwwffffffffffffffffffffffffhhhhhhfffffffffffffffffffffffffwwwwwwwwwwfss\n"
    "kfhhhhhhhhhhftttttttttttttttttttttttttttttttttttttttttttttttttttttfsshhhhhhhhfss\n"
    "kfttttttttttfttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwttttttttttttfssttttttttfss\n"
    "kfttttttttttfttttttttttwwwwwwwwwwwwwwwwwwwwwwtttttttttttttttttttttfssttttttttfss\n"
    "kfttttttttttftttttttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwtttttttttttttfssttttttttfss\n"
    "kfttttttttttfttttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwttttfssttttttttfss\n"
    "kfttttttttttfttttwtttttttttwwwwwwwwwwwwwwtttttttttttttttttttttttttfssttttttttfss\n"
    "kfttttttttttfttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwtttttfssttttttttfss\n"
    "kfttttttttttftwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwttttttttfssttttttttfss\n"
    "kfttttttttttfttwtwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwttttttttfssttttttttfss\n"
    "kfttttttttttfttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwttfssttttttttfss\n"
    "kfttttttttttftwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwtttfssttttttttfss\n"
    "kfttttttttttftwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwttttttttttttttttttfssttttttttfss\n"
    "kfttttttttttftttwtwwwwwwwwwwwwwwwwwwwtttttttttttttttttttttttttttttfssttttttttfss\n"
    "kfttttttttttfttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwttttttfssttttttttfss\n"
    "kfttttttttttftwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwtttttttfssttttttttfss\n"
    "kfttttttttttfffffffffffffffffffhhhhhhhhhhhhhhhhffffffffffffffffffffssttttttttfss\n"
    "kfffffffffffffsssssssssssssssssssssssssssssssssssssssssssssssssssssssfffffffffss\n"
    "kkksssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
    "wtttttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "t 1E yellow on blue: window text, switch byte 1\n"
    "f 13 cyan on blue: frame\n"
    "h 3F white on cyan: header\n"
    "s 08 dark grey on black: shadow\n"
    "w 1F white on blue: title, switch text\n"
    "k 47 light grey on red: backdrop\n");
  // A letter that is no command shows that the window closes on whatever key comes, not just on
  // Esc or F1.
  HandleKey(b_, Char('x'));  // any key closes it
  EXPECT_EQ(b_.input, Input::kNone);
  // The question mark opens the same window as F1.
  HandleKey(b_, Char('?'));
  EXPECT_EQ(b_.input, Input::kHelp);
}

// The g opens the window and the rest is typed into it. Without Enter nothing is looked up yet, so
// an incomplete address such as 2:20 is fine here.
TEST_F(BrowserTest, GoToWindow) {
  Type(b_, "g2:20");
  ScreenModel screen = Draw();
  // The part of the screen is one cell wider than the window and its shadow on the left and top,
  // which fixes where the window stands over the empty rows of the zones view.
  EXPECT_PICTURE(CharPicture(screen, {18, 10, 64, 14}),
    "                                               \n"
    " ╒═════════════ Go to address ═════════════╕   \n"
    " │ Address: 2:20_                          │   \n"
    " ╘═════════════════════════════════════════╛   \n"
    "                                               \n");
  EXPECT_PICTURE(AttrPicture(screen, {18, 10, 64, 14}),
    "ttttttttttttttttttttttttttttttttttttttttttttttt\n"
    "tffffffffffffffhhhhhhhhhhhhhhhffffffffffffffttt\n"
    "tftwwwwwwwwwtttttttttttttttttttttttttttttttfsst\n"
    "tfffffffffffffffffffffffffffffffffffffffffffsst\n"
    "tttssssssssssssssssssssssssssssssssssssssssssst\n"
    "t 1E yellow on blue: window text, switch byte 1\n"
    "f 13 cyan on blue: frame\n"
    "h 3F white on cyan: header\n"
    "s 08 dark grey on black: shadow\n"
    "w 1F white on blue: title, switch text\n");
  // Row 25 alone: while the window is open, the status line describes the forms of address and the
  // two keys that end the input.
  EXPECT_PICTURE(CharPicture(screen, {1, 25, 80, 25}),
    " Type 2:5020/1, 2:5020 or 2:   Enter go   Esc cancel                            \n");
}

// What a key leads to: the stack of views and what the last one shows.
TEST_F(BrowserTest, Keys) {
  // Reduces the stack to its kinds, bottom first, so that one comparison checks both its depth and
  // its order. It reads b_ anew on each call.
  auto kinds = [&] {
    std::vector<ViewKind> k;
    for (const View& v : b_.views) k.push_back(v.kind);
    return k;
  };
  using V = ViewKind;
  // Going to an entry also puts its zone and its net on the stack, as if they had been opened one
  // after the other, so that Esc leads back through them.
  Type(b_, "g1:100/11\r");
  EXPECT_EQ(kinds(), (std::vector<V>{V::kZones, V::kZone, V::kNet, V::kEntry}));
  EXPECT_EQ(b_.views.back().subject, 6u);
  // Each view below has its cursor on the row that leads to the one above. In net 100 the host is
  // row 0, the hub row 1 and node 11 row 2.
  EXPECT_EQ(b_.views[2].cursor, 2);  // the net's row of the entry
  HandleKey(b_, Of(KeyKind::kEsc));
  // Outside the search Backspace goes back one view just as Esc does, so the two keys together
  // take off the entry and the net.
  HandleKey(b_, Of(KeyKind::kBackspace));
  EXPECT_EQ(kinds(), (std::vector<V>{V::kZones, V::kZone}));
  // Row 4 of zone 1: the zone line, Zone_Gate, the region and Indie_Node come before net 100.
  EXPECT_EQ(b_.views[1].cursor, 4);  // the net's row in its zone
  // The stack is built again from the zones view instead of growing: zone 2 takes the place of
  // zone 1, and the depth stays at two.
  Type(b_, "g2:\r");
  EXPECT_EQ(kinds(), (std::vector<V>{V::kZones, V::kZone}));
  EXPECT_EQ(b_.views[1].subject, 1u);
  Type(b_, "g2:\r");
  // A region can be opened like a net. It is section 1, and the subject of a net view is that
  // section's place, not the number 10.
  Type(b_, "g1:10\r");  // a region: its own nodes
  EXPECT_EQ(kinds(), (std::vector<V>{V::kZones, V::kZone, V::kNet}));
  EXPECT_EQ(b_.views.back().subject, 1u);
  // A well-formed address that is not found leaves a message and the views as they were.
  Type(b_, "g9:1/1\r");
  EXPECT_EQ(b_.message, "9:1/1: not in the list");
  // Text that cannot be read as an address gets a different message, which quotes it and names the
  // accepted forms.
  Type(b_, "gbad\r");
  EXPECT_EQ(b_.message, "\"bad\" is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)");
  // Esc in the go-to window just closes it. The Esc on the next line is the one that takes off the
  // region's view, which also shows that the two failed addresses had left the stack alone.
  Type(b_, "g1:\x1b");
  HandleKey(b_, Of(KeyKind::kEsc));  // the go-to window closed; this goes back
  EXPECT_EQ(kinds(), (std::vector<V>{V::kZones, V::kZone}));
  // More presses than there are views: the first leaves the zone and the others find the bottom
  // view, which is not removed.
  for (int i = 0; i < 5; ++i) HandleKey(b_, Of(KeyKind::kEsc));
  EXPECT_EQ(kinds(), (std::vector<V>{V::kZones}));  // the zones stay
  HandleKey(b_, Of(KeyKind::kEnd));
  EXPECT_EQ(b_.views[0].cursor, 1);
  // A page is longer than the two rows, so the cursor stops at the first row instead of going
  // below 0.
  HandleKey(b_, Of(KeyKind::kPageUp));
  EXPECT_EQ(b_.views[0].cursor, 0);

  // n and N before any search, then over the matches of "ann".
  HandleKey(b_, Char('n'));
  EXPECT_EQ(b_.message, "No search yet: / searches system, sysop and location");
  Type(b_, "/ann");
  // Opens the first match directly on top of the search, with no zone or net view between them,
  // unlike an address typed after g.
  HandleKey(b_, Of(KeyKind::kEnter));
  EXPECT_EQ(kinds(), (std::vector<V>{V::kZones, V::kSearch, V::kEntry}));
  EXPECT_EQ(b_.views.back().subject, 6u);
  // The next match replaces the entry on top rather than being stacked on it; the depth of 3 below
  // confirms that, and one Esc still leads to the search.
  HandleKey(b_, Char('n'));
  EXPECT_EQ(b_.views.back().subject, 11u);
  EXPECT_EQ(b_.views.size(), 3u);
  // Entry 11 is the last match and n does not start over from the first. The view stays on it, so
  // the N that follows goes back to entry 6.
  HandleKey(b_, Char('n'));
  EXPECT_EQ(b_.message, "No match after this one");
  HandleKey(b_, Char('N'));
  EXPECT_EQ(b_.views.back().subject, 6u);
  HandleKey(b_, Of(KeyKind::kEsc));
  // The search view's cursor follows n and N, and after N it is on entry 6, the first match.
  EXPECT_EQ(b_.views.back().cursor, 0);  // the search view, on that match
  // In the search view q is a letter of the query, so the browser does not quit.
  Type(b_, "q");                      // typed into the search
  EXPECT_FALSE(b_.quit);
  EXPECT_EQ(b_.search.query, "annq");
  // Here Backspace takes a letter off the query instead of leaving the view. Since "annq" matched
  // nothing, the two matches of "ann" cannot come from narrowing the last result and have to be
  // found again.
  HandleKey(b_, Of(KeyKind::kBackspace));
  EXPECT_EQ(b_.search.matches.size(), 2u);
  // Leaves the search for the zones view, where q is a command again.
  HandleKey(b_, Of(KeyKind::kEsc));
  HandleKey(b_, Char('q'));
  EXPECT_TRUE(b_.quit);
}

}  // namespace
}  // namespace nodebrowse
