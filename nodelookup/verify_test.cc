/*
 * Builds a small nodelist and its matching index in memory and runs WalkNodelist and VerifyIndex
 * over them, with no files or options involved. List makes the text and Index looks up each line's
 * offset in it, so an index fits only the list it was made from. The tests then damage one side or
 * the other, or add a selection, and look for the problems by file, line and message. They rely on
 * fixed places: line n of the list is kBody[n - 2], and record n of the index is the nth entry
 * line.
 */
#include "nodelookup/verify.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/nodelist_crc.h"

namespace nodelookup {
namespace {

using formats::IndexRecord;

const std::vector<std::string> kBody = {
    "Zone,1,Zone_Coordinator,Some_City,First_Sysop,1-800-555-0100,9600,CM",
    "Host,120,Net_Host,Other_City,Second_Sysop,1-212-555-0120,9600,XA",
    ",5,Node_Five,Other_City,Third_Sysop,1-212-555-0105,2400,",
    ";S a comment",
    "Zone,2,Europe,Somewhere,Z2_Sysop,44-1-555,9600,CM",
    "Region,24,Germany,Berlin,R24_Sysop,49-30-555,9600,CM",
    "Hub,7,Hub_Seven,Berlin,Hub_Sysop,49-30-556,9600,CM",
};

// A nodelist of kBody whose first line carries the right CRC, with line ends
// eol.
std::string List(const std::string& eol = "\r\n") {
  std::string body;
  for (const std::string& l : kBody) body += l + eol;
  std::string first = ";A Test Nodelist for Friday -- Day number 123 : ";
  std::string crc = std::to_string(formats::NodelistBodyCrc(first + "\r\n" + body));
  // A 16-bit CRC has at most five digits, so 5 - crc.size() does not wrap below zero; a CRC of 873
  // would be written 00873.
  return first + std::string(5 - crc.size(), '0') + crc + eol + body;
}

// The index KELMORN gives that list: every entry line, in key order.
std::vector<IndexRecord> Index(const std::string& list) {
  auto at = [&](int line) { return static_cast<uint32_t>(list.find(kBody[line - 2])); };
  // The fields run zone ordinal, net, node, kind, offset, cost. A ZONE line's net is its own
  // number (2, 2, 0); region 24 opens net 24, so hub 7 below it becomes 2, 24, 7.
  return {formats::HeaderRecord(123),
          {1, 1, 0, formats::kZoneEntry, at(2), 0},    {1, 120, 0, formats::kHostEntry, at(3), 0},
          {1, 120, 5, formats::kNodeEntry, at(4), 0},  {2, 2, 0, formats::kZoneEntry, at(6), 0},
          {2, 24, 0, formats::kRegionEntry, at(7), 0}, {2, 24, 7, formats::kHubEntry, at(8), 0}};
}

TEST(VerifyTest, WalksLinesAsTheScanDoes) {
  ListWalk walk = WalkNodelist(List("\n"));
  ASSERT_EQ(walk.lines.size(), 8u);
  EXPECT_FALSE(walk.lines[0].entry);
  EXPECT_FALSE(walk.lines[4].entry);  // the comment
  // The offset is copied from the result itself, so this compares only zone, net, node, kind and
  // cost.
  EXPECT_EQ(walk.lines[3].expect, (IndexRecord{1, 120, 5, formats::kNodeEntry, walk.lines[3].expect.LineOffset, 0}));
  EXPECT_EQ(walk.lines[7].expect.Zone, 2);
  EXPECT_EQ(walk.zone_numbers, (std::vector<uint16_t>{0, 1, 2}));
  // The "b" cut off by the Ctrl-Z still counts as a line, while the entry behind it does not.
  EXPECT_EQ(WalkNodelist("a\r\nb\x1a,1,x\r\n").lines.size(), 2u);  // a Ctrl-Z ends the list
}

TEST(VerifyTest, ACleanIndexInEitherLineEnd) {
  for (const std::string eol : {"\r\n", "\n"}) {
    std::string list = List(eol);
    VerifyResult r = VerifyIndex(Index(list), list, "KELMORN.DAT", "NODELIST.123");
    // The message is streamed only when the expectation fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(r.problems.empty()) << r.problems.front().message;
    EXPECT_EQ(r.records, 6);
    // Eight lines less the CRC line and the comment.
    EXPECT_EQ(r.entry_lines, 6);
  }
}

TEST(VerifyTest, EachFaultIsNamedWithItsLine) {
  struct Case {
    const char* name;
    std::function<void(std::vector<IndexRecord>&, std::string&)> damage;
    std::string file;
    int64_t line;
    std::string says;
  } cases[] = {
      {"offset inside a line", [](auto& r, auto&) { r[3].LineOffset += 1; }, "NODELIST.123", 4,
       "inside this line and not at its start"},
      {"offset at a comment", [](auto& r, auto& l) { r[3].LineOffset = static_cast<uint32_t>(l.find(";S")); },
       "NODELIST.123", 5, "no zone, region, host, hub or node entry"},
      {"another kind", [](auto& r, auto&) { r[3].Type = formats::kHubEntry; }, "NODELIST.123", 4,
       "the line is a Node line"},
      {"another node number", [](auto& r, auto&) { r[3].Node = 6; }, "NODELIST.123", 4, "the line's number is 5"},
      {"another net", [](auto& r, auto&) { r[3].Net = 121; }, "NODELIST.123", 4, "the line lies in net 120"},
      {"another zone ordinal", [](auto& r, auto&) { r[6].Zone = 3; }, "NODELIST.123", 8, "zone section 2"},
      {"out of order", [](auto& r, auto&) { std::swap(r[2], r[3]); }, "KELMORN.DAT", 0, "not in key order"},
      {"header day", [](auto& r, auto&) { r[0].Cost = 124; }, "KELMORN.DAT", 0, "the header's day is 124"},
      {"no header", [](auto& r, auto&) { r[0].LineOffset = 5; }, "KELMORN.DAT", 0, "record 0 is no header"},
      {"past the end", [](auto& r, auto&) { r[6].LineOffset = 100000; }, "KELMORN.DAT", 0, "past the nodelist's end"},
      {"truncated list", [](auto&, auto& l) { l.resize(l.size() - 20); }, "NODELIST.123", 1,
       "the first line gives the CRC"},
      {"no CRC", [](auto&, auto& l) { l.replace(l.find(" : "), 3, " - "); }, "NODELIST.123", 1,
       "the first line ends without a CRC"},
      {"two records for a line", [](auto& r, auto&) { r[3] = r[2]; }, "NODELIST.123", 3,
       "record 3 (1:120/0 Host) points at the same line as record 2"},
      {"the line it left", [](auto& r, auto&) { r[3] = r[2]; }, "NODELIST.123", 4,
       "1:120/5 Node is missing from the index: \",5,Node_Five,"},
      {"a record left out", [](auto& r, auto&) { r.pop_back(); }, "NODELIST.123", 8,
       "2:24/7 Hub is missing from the index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string list = List();
    // The offsets are taken before the damage, so a case that shortens or edits the list leaves
    // the index as it was for the whole list.
    std::vector<IndexRecord> records = Index(list);
    c.damage(records, list);
    VerifyResult r = VerifyIndex(records, list, "KELMORN.DAT", "NODELIST.123");
    // This must be an ASSERT, since the failure message further down reads problems.front().
    ASSERT_FALSE(r.problems.empty());
    bool named = false;
    for (const Problem& p : r.problems)
      named = named || (p.file == c.file && p.line == c.line && p.message.find(c.says) != std::string::npos);
    EXPECT_TRUE(named) << r.problems.front().file << ":" << r.problems.front().line << ": "
                       << r.problems.front().message;
  }
}

// With a selection, exactly the entries it takes: those of the zone
// sections (counted in the list's order) and the nets selected, a ZONE line
// counting in the net of its own number.
TEST(VerifyTest, TheSelectionKelmornWasGiven) {
  const std::string list = List();
  const std::vector<IndexRecord> all = Index(list);
  // Each selected index keeps the header, record 0. Net 24 leaves out all[4], because zone 2's
  // ZONE line counts in net 2.
  const std::vector<IndexRecord> zone2 = {all[0], all[4], all[5], all[6]};
  const std::vector<IndexRecord> net24 = {all[0], all[5], all[6]};
  // index refers to the vectors above, so they must outlive the cases. Problems are listed in the
  // order reported: records not selected first, by record number, then missing lines in list
  // order.
  struct Case {
    const char* name;
    const std::vector<IndexRecord>& index;
    const char* zones;
    const char* nets;
    std::vector<std::string> problems;
  } cases[] = {
      {"everything", all, "", "", {}},
      {"zone 2", zone2, "2", "", {}},
      {"zone 2 and net 24", net24, "2", "24", {}},
      {"net 24 alone", net24, "", "24", {}},
      {"zone 2 wanted, all given", all, "2", "", {"record 1 (1:1/0 Zone) is not in the selection: \"Zone,1,",
                                                   "record 2 (1:120/0 Host) is not in the selection",
                                                   "record 3 (1:120/5 Node) is not in the selection"}},
      {"all wanted, zone 2 given", zone2, "", "", {"1:1/0 Zone is missing", "1:120/0 Host is missing",
                                                   "1:120/5 Node is missing"}},
      {"zone 1 wanted, zone 2 given", zone2, "1", "", {"record 1 (2:2/0 Zone) is not in", "record 2 (2:24/0 Region) is not in",
                                                       "record 3 (2:24/7 Hub) is not in", "1:1/0 Zone is missing",
                                                       "1:120/0 Host is missing", "1:120/5 Node is missing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Selection selection;
    ASSERT_TRUE(formats::AddZoneList(selection.zones, c.zones));
    ASSERT_TRUE(formats::AddNetList(selection.nets, c.nets));
    VerifyResult r = VerifyIndex(c.index, list, "KELMORN.DAT", "NODELIST.123", selection);
    // Here the count must match exactly, so an extra problem fails the case. The ASSERT also keeps
    // c.problems[i] in range below; zone 1 wanted with zone 2 given, for example, needs 3 unwanted
    // records + 3 missing lines = 6.
    ASSERT_EQ(r.problems.size(), c.problems.size()) << (r.problems.empty() ? "" : r.problems.front().message);
    for (std::size_t i = 0; i < r.problems.size(); ++i)
      EXPECT_NE(r.problems[i].message.find(c.problems[i]), std::string::npos) << r.problems[i].message;
  }
}

}  // namespace
}  // namespace nodelookup
