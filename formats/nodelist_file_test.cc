/*
 * Checks the nodelist walk on lists built in memory. The fixed list is read under several line
 * ends and endings and compared field by field with one table of expected entries; short inputs
 * then settle which lines count as entries. The last tests cut lists into pieces, summarize and
 * chain them, and require the pieces walked in turn to give exactly what one walk of the whole
 * list gives, so the whole walk serves as the reference there.
 */
#include "formats/nodelist_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace formats {
namespace {

// A small list: a zone, an independent node of a region, a net with a hub
// and nodes under it, a comment, a Point line (no entry), a line whose
// number does not convert.
std::string SmallList(const std::string& eol) {
  // Position in this array plus one is the line number the test expects, so a line put in or taken
  // out shifts the numbers in the want table.
  const char* lines[] = {
      ";A Test Nodelist -- Day number 233 : 00000",
      "Zone,21,fsxNet_ZC,Wellington,Kim_Keller,-Unpublished-,300,CM,INA:sample.example.nz,IBN",
      "Region,50,Russia_RC,Moscow,Ivan_Petrov,7-495-555,9600,CM",
      ",7,Independent,Moscow,Some_One,7-495-556,9600",
      ";S a comment",
      "Host,5020,Moscow_Net,Moscow,Net_Host,7-495-557,9600,CM,XA",
      "Hub,100,The_Hub,Moscow,Hub_Sysop,7-495-558,9600,CM",
      "Pvt,101,Private,Moscow,Pvt_Sysop,-Unpublished-,300,U,ENC",
      "Point,1,Not_An_Entry,Moscow,Joe,-Unpublished-,300",
      "Down,abc,Bad_Number,Moscow,Joe,-Unpublished-,300",
      "Hold,102,On_Hold,Moscow,Hold_Sysop,7-495-559,9600",
  };
  std::string out;
  // The last line gets its end too; the walk must not count an empty twelfth line after it.
  for (const char* l : lines) out += std::string(l) + eol;
  return out;
}

struct Want {
  uint8_t type;
  int64_t line;
  uint16_t zone, region, net, hub, node;
  const char* system;
};

TEST(NodelistFileTest, EveryLineEndAndNoCtrlZGiveTheSameEntries) {
  const Want want[] = {
      {kZoneEntry, 2, 21, 21, 21, 0, 0, "fsxNet_ZC"},       {kRegionEntry, 3, 21, 50, 50, 0, 0, "Russia_RC"},
      {kNodeEntry, 4, 21, 50, 50, 0, 7, "Independent"},     {kHostEntry, 6, 21, 50, 5020, 0, 0, "Moscow_Net"},
      {kHubEntry, 7, 21, 50, 5020, 100, 100, "The_Hub"},    {kPvtEntry, 8, 21, 50, 5020, 100, 101, "Private"},
      {kHoldEntry, 11, 21, 50, 5020, 100, 102, "On_Hold"},
  };
  // Each case owns its bytes and outlives the entries read from it, whose views point into them.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CR LF and Ctrl-Z", SmallList("\r\n") + "\x1a"},
      {"CR LF, no Ctrl-Z", SmallList("\r\n")},
      {"LF", SmallList("\n")},
      {"CR", SmallList("\r")},
      {"byte order mark", "\xEF\xBB\xBF" + SmallList("\r\n")},
      {"text after the Ctrl-Z", SmallList("\r\n") + "\x1a" + "Zone,9,x,y,z,1,1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NodelistFile f = ReadNodelistEntries(c.bytes);
    // The comments and the two lines that are no entry count; the Ctrl-Z and what follows it do
    // not.
    EXPECT_EQ(f.lines, 11);
    // Stops the test on a wrong count, since the loop indexes want and the checks below take entry
    // 5.
    ASSERT_EQ(f.entries.size(), std::size(want));
    for (std::size_t i = 0; i < f.entries.size(); ++i) {
      const NodelistEntry& e = f.entries[i];
      const Want& w = want[i];
      EXPECT_EQ(e.type, w.type) << i;
      EXPECT_EQ(e.line, w.line) << i;
      EXPECT_EQ(e.ordinal, 1) << i;
      EXPECT_EQ(e.zone, w.zone) << i;
      EXPECT_EQ(e.region, w.region) << i;
      EXPECT_EQ(e.net, w.net) << i;
      EXPECT_EQ(e.hub, w.hub) << i;
      EXPECT_EQ(e.node, w.node) << i;
      EXPECT_EQ(e.system, w.system) << i;
      // Offsets count from the first byte of the list, a byte order mark included: the Zone line
      // begins 3 bytes later in that case than in the plain CR LF one.
      EXPECT_EQ(c.bytes.substr(static_cast<std::size_t>(e.offset), e.keyword.size()), e.keyword) << i;
    }
    const NodelistEntry& pvt = f.entries[5];
    EXPECT_EQ(pvt.sysop, "Pvt_Sysop");
    EXPECT_EQ(pvt.phone, "-Unpublished-");
    EXPECT_EQ(pvt.speed, "300");
    // Flags keep their commas, being all that follows the seventh.
    EXPECT_EQ(pvt.flags, "U,ENC");
    EXPECT_EQ(f.entries[0].flags, "CM,INA:sample.example.nz,IBN");
  }
}

// An entry needs a comma after its number: "Zone,1" has one comma and gives none, "Zone,1," has
// two and gives one. An empty keyword is a plain node, even before any zone.
TEST(NodelistFileTest, ShortLinesAndEmptyLists) {
  struct Case {
    std::string bytes;
    std::size_t entries;
  } cases[] = {
      {"", 0},
      {"\x1a", 0},
      {";only a comment", 0},
      {"Zone,1", 0},  // no comma after the number: no entry, as KELMORN reads it
      {"Zone,1,", 1},
      {",5,a", 1},
      {"\r\n\n\r", 0},
  };
  for (const Case& c : cases) {
    const NodelistFile f = ReadNodelistEntries(c.bytes);
    EXPECT_EQ(f.entries.size(), c.entries) << c.bytes;
  }
  // The views stay good after the call because they point into a string literal.
  const NodelistFile f = ReadNodelistEntries(",5,a");
  ASSERT_EQ(f.entries.size(), 1u);
  EXPECT_EQ(f.entries[0].system, "a");
  EXPECT_EQ(f.entries[0].location, "");
  EXPECT_EQ(f.entries[0].flags, "");
}

// Everything the walk gives of an entry, as one line of text.
std::string Described(const NodelistEntry& e) {
  // Copies the text out of the views, as the walk fills the same entry again for the next line.
  // std::to_string also shows the one-byte type and ordinal as numbers, not characters.
  return std::to_string(e.line) + " " + std::to_string(e.offset) + " " + std::to_string(e.type) + " " +
         std::to_string(e.ordinal) + " " + std::to_string(e.zone) + ":" + std::to_string(e.net) + "/" +
         std::to_string(e.node) + " r" + std::to_string(e.region) + " h" + std::to_string(e.hub) + " " +
         std::string(e.system) + "|" + std::string(e.flags);
}

// Lists whose walk state crosses any cut: zones (one whose number fails, one
// in lower case), regions, hosts with leading blanks, hubs, nodes before
// any zone, a first byte from 128 up, a long line, a Ctrl-Z before the end,
// a byte order mark, every line end.
std::vector<std::string> PieceLists() {
  const char* lines[] = {
      ",1,Before_Any_Zone,Nowhere,A,-Unpublished-,300",
      "Hub,7,Hub_Before_Zone,Nowhere,A,-Unpublished-,300",
      "Zone,2,Zone_Two,Europe,Z,-Unpublished-,300,CM",
      ",1,Zone_Node,Europe,B,-Unpublished-,300",
      "Region,24,Region_24,Germany,R,-Unpublished-,300",
      ",5,Region_Node,Germany,C,-Unpublished-,300",
      "  Host,2400,Net_2400,Berlin,H,-Unpublished-,300,XA",
      ",1,Net_Node,Berlin,D,-Unpublished-,300",
      "hub,10,Hub_10,Berlin,E,-Unpublished-,300",
      ",11,Under_Hub,Berlin,F,-Unpublished-,300",
      "Pvt,12,Private,Berlin,G,-Unpublished-,300,U,ENC",
      ";S comment",
      "Zone,x3,Bad_Zone,Nowhere,Z,-Unpublished-,300",
      ",2,After_Bad_Zone,Nowhere,I,-Unpublished-,300",
      "\x84Host,5,Not_Host,Nowhere,J,-Unpublished-,300",
      "zone,3,Zone_Three,Asia,Z,-Unpublished-,300",
      "Host,300,Net_300,Tokyo,K,-Unpublished-,300",
      ",1,Tokyo_Node,Tokyo,L,-Unpublished-,300",
      "Hold,2,Held,Tokyo,M,-Unpublished-,300",
      "Region,30,Region_30,Japan,N,-Unpublished-,300",
      "Down,4,Gone,Japan,O,-Unpublished-,300",
  };
  // Longer than the 255 characters the scan reads, so keyword and number come from the cut line
  // while the other fields come from the whole one.
  std::string long_line = ",9,Long," + std::string(300, 'x') + ",P,-Unpublished-,300";
  std::vector<std::string> lists;
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    std::string list;
    // From the second round on, the lines before the first Zone inherit zone 3 and region 30 from
    // the round before, so a piece beginning there needs the state carried over.
    for (int round = 0; round < 3; ++round) {
      for (const char* l : lines) list += std::string(l) + eol;
      list += long_line + eol;
    }
    lists.push_back(list);
    lists.push_back("\xEF\xBB\xBF" + list);
    // The Ctrl-Z goes in at half the length, wherever in a line that falls.
    lists.push_back(list.substr(0, list.size() / 2) + "\x1a" + list.substr(list.size() / 2));
  }
  // A Ctrl-Z at a line start in the middle ends the list there.
  std::string ended;
  for (const char* l : lines) ended += std::string(l) + "\r\n";
  // The same lines follow the Ctrl-Z, so a piece walked beyond it would add entries the whole walk
  // lacks.
  lists.push_back(ended + "\x1a\r\n" + ended);
  return lists;
}

TEST(NodelistFileTest, PiecesWalkedInTurnGiveTheWholeWalk) {
  for (const std::string& list : PieceLists()) {
    std::vector<std::string> whole;
    VisitNodelistEntries(list, [&](const NodelistEntry& e) { whole.push_back(Described(e)); });
    // The lists have at most 66 lines, so 200 asks for more pieces than there are lines to begin
    // them.
    for (std::size_t count : {1, 2, 3, 5, 8, 13, 40, 200}) {
      std::vector<NodelistPiece> pieces = CutNodelist(list, count);
      std::vector<PieceSummary> summaries;
      // A summary needs only its piece's bounds; it must stand at the same index as the piece for
      // the chaining.
      for (const NodelistPiece& p : pieces) summaries.push_back(SummarizePiece(list, p));
      // Must come before the walk below: it sets each piece's starting state and line count, and
      // may shorten the vector.
      ChainPieces(pieces, summaries);
      std::vector<std::string> walked;
      for (const NodelistPiece& p : pieces)
        VisitPieceEntries(list, p, [&](const NodelistEntry& e) { walked.push_back(Described(e)); });
      EXPECT_EQ(walked, whole) << "cut into " << count << ": " << list.substr(0, 40);
    }
  }
}

TEST(NodelistFileTest, PiecesStartAfterLineFeeds) {
  // The line feeds allow cuts at offsets 9 and 14 only; offset 19 follows a lone CR and must not
  // begin a piece, though ten are asked for.
  const std::string list = "\xEF\xBB\xBF,1,a\r\n,2,b\n,3,c\r,4,d\r\n";
  const std::vector<NodelistPiece> pieces = CutNodelist(list, 10);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front().from, 3u);
  EXPECT_EQ(pieces.back().to, list.size());
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    // Pieces that touch leave no line out and walk none twice.
    EXPECT_EQ(pieces[i].from, pieces[i - 1].to);
    EXPECT_EQ(list[pieces[i].from - 1], '\n');
  }
  // A list without a line feed stays whole.
  EXPECT_EQ(CutNodelist(",1,a\r,2,b\r", 4).size(), 1u);
}

}  // namespace
}  // namespace formats
