/*
 * Checks the comparison of two nodelists through its counts, its text lines and its JSON lines.
 * The first tests derive both lists from one small fixture: Week gives the lines, Edited alters
 * some by index and Join makes them the bytes that are compared. The last test compares two real
 * lists a second time with a much simpler reader, PlainEntries, words both results alike with Told
 * and expects equal sets of sentences. It is skipped when those lists are not in the shared data.
 */
#include "formats/nodelist_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace formats {
namespace {

namespace fs = std::filesystem;

// A small list of a zone, a region with a net under it, a hub and nodes.
std::vector<std::string> Week() {
  // Index i here is line i + 1 in a report, as the comment line at the top counts too. The
  // addresses are 2:2/0, 2:24/0, 2:240/0, 2:240/10, 2:240/11, 2:240/12 and 2:241/0. A node
  // appended to the list lands in net 241, the last host's.
  return {
      ";A Test Nodelist -- Day number 233 : 00000",
      "Zone,2,Europe,Somewhere,Zoe_Zone,-Unpublished-,300,CM",
      "Region,24,Germany,Somewhere,Rita_Region,49-30-555,9600,CM",
      "Host,240,Berlin_Net,Berlin,Hans_Host,49-30-556,9600,CM,XA",
      "Hub,10,Berlin_Hub,Berlin,Hub_Sysop,49-30-557,9600,CM,IBN,INA:hub.example",
      ",11,Node_Eleven,Berlin,Ella,49-30-558,9600,CM,V34,U,ENC",
      ",12,Node_Twelve,Berlin,Tom,49-30-559,9600,XA",
      "Host,241,Potsdam_Net,Potsdam,Paul_Host,49-331-555,9600,CM",
  };
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out + "\x1a";
}

// Week() with line i (its index) replaced by text, or dropped for "".
std::vector<std::string> Edited(std::vector<std::pair<std::size_t, std::string>> edits) {
  std::vector<std::string> lines = Week();
  std::sort(edits.begin(), edits.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (const auto& [i, text] : edits) {
    if (text.empty())
      lines.erase(lines.begin() + static_cast<long>(i));
    else
      lines[i] = text;
  }
  return lines;
}

// One comparison and its expected report. Both texts are compared whole, so the spacing and the
// order of the entries are part of what is expected.
struct Case {
  const char* what;
  std::vector<std::string> old_list, new_list;
  const char* counts;
  const char* lines;
};

TEST(NodelistChangesTest, FixturesGiveTheirReport) {
  std::vector<std::string> added = Week();
  added.push_back(",3,New_Node,Potsdam,Neu,49-331-556,9600,CM");
  // Dropped from net 240 and appended below Host 241, the same node has the address 2:241/12.
  // Entries are matched by address, so this counts as one gone and one new.
  std::vector<std::string> moved = Edited({{6, ""}});
  moved.push_back(",12,Node_Twelve,Berlin,Tom,49-30-559,9600,XA");
  std::vector<std::string> twice = Week();
  twice.insert(twice.begin() + 7, ",11,Second_Eleven,Berlin,Other,49-30-560,9600");
  const Case cases[] = {
      {"the same list", Week(), Week(), "0 new, 0 gone, 0 changed", ""},
      {"a node came", Week(), added, "1 new, 0 gone, 0 changed", "new      2:241/3  Node    New Node\n"},
      {"a node went", added, Week(), "0 new, 1 gone, 0 changed", "gone     2:241/3  Node    New Node\n"},
      {"a field changed", Week(), Edited({{6, ",12,Node_Twelve,Berlin,Tomas,49-30-560,9600,XA"}}),
       "0 new, 0 gone, 1 changed", "changed  2:240/12  sysop, phone\n"},
      {"a flag added and one removed", Week(), Edited({{6, ",12,Node_Twelve,Berlin,Tom,49-30-559,9600,IBN"}}),
       "0 new, 0 gone, 1 changed", "changed  2:240/12  flags +IBN -XA\n"},
      {"a flag's value changed", Week(),
       Edited({{4, "Hub,10,Berlin_Hub,Berlin,Hub_Sysop,49-30-557,9600,CM,IBN,INA:new.example"}}),
       "0 new, 0 gone, 1 changed", "changed  2:240/10  flags +INA:new.example -INA:hub.example\n"},
      {"a user flag removed, another order", Week(),
       Edited({{5, ",11,Node_Eleven,Berlin,Ella,49-30-558,9600,V34,CM"}}), "0 new, 0 gone, 1 changed",
       "changed  2:240/11  flags -U,ENC\n"},
      {"a user flag in the old form is the same flag", Week(),
       Edited({{5, ",11,Node_Eleven,Berlin,Ella,49-30-558,9600,CM,V34,UENC"}}), "0 new, 0 gone, 0 changed", ""},
      {"another order, a flag twice, the kind's case", Week(),
       Edited({{4, "HUB,10,Berlin_Hub,Berlin,Hub_Sysop,49-30-557,9600,IBN,CM,INA:hub.example,CM"}}),
       "0 new, 0 gone, 0 changed", ""},
      {"a kind changed", Week(), Edited({{6, "Down,12,Node_Twelve,Berlin,Tom,49-30-559,9600,XA"}}),
       "0 new, 0 gone, 1 changed", "changed  2:240/12  kind Node->Down\n"},
      {"a kind, a field and flags", Week(), Edited({{6, "Hold,12,Node_12,Berlin,Tom,49-30-559,9600,CM"}}),
       "0 new, 0 gone, 1 changed", "changed  2:240/12  kind Node->Hold, system, flags +CM -XA\n"},
      {"a node moved to another net", Week(), moved, "1 new, 1 gone, 0 changed",
       "gone     2:240/12  Node    Node Twelve\n"
       "new      2:241/12  Node    Node Twelve\n"},
      {"a host renumbered takes its nodes along", Week(), Edited({{3, "Host,242,Berlin_Net,Berlin,Hans_Host,49-30-556,9600,CM,XA"}}),
       "4 new, 4 gone, 0 changed",
       "gone     2:240/0   Host    Berlin Net\n"
       "gone     2:240/10  Hub     Berlin Hub\n"
       "gone     2:240/11  Node    Node Eleven\n"
       "gone     2:240/12  Node    Node Twelve\n"
       "new      2:242/0   Host    Berlin Net\n"
       "new      2:242/10  Hub     Berlin Hub\n"
       "new      2:242/11  Node    Node Eleven\n"
       "new      2:242/12  Node    Node Twelve\n"},
      {"a duplicate address: the first compared", twice, Edited({{5, ",11,Node_Eleven,Berlin,Ella,49-30-558,9600,CM,V34,U,ENC,XX"}}),
       "0 new, 0 gone, 1 changed; 1 duplicate address",
       "changed  2:240/11  flags +U,XX\n"
       "twice    2:240/11  OLD line 8 (line 6 compared)\n"},
      {"the zone and region lines by their own numbers", Week(),
       Edited({{1, "Zone,2,Europe,Somewhere,Zelda,-Unpublished-,300,CM"},
               {2, "Region,24,Germany,Somewhere,Rita_Region,49-30-555,9600,CM,IBN"}}),
       "0 new, 0 gone, 2 changed",
       "changed  2:2/0   sysop\n"
       "changed  2:24/0  flags +IBN\n"},
  };
  for (const Case& c : cases) {
    const std::string a = Join(c.old_list), b = Join(c.new_list);
    const NodelistChanges r = CompareNodelists(a, b);
    EXPECT_EQ(ChangeCounts(r), c.counts) << c.what;
    EXPECT_EQ(ChangeLines(r, "OLD", "NEW"), c.lines) << c.what;
  }
}

TEST(NodelistChangesTest, ChangedFieldsAndFlagsAsTheyAreWritten) {
  const std::string a = Join(Week());
  const std::string b = Join(Edited({{5, "Pvt,11,Node_Eleven,Berlin,Ella_Neu,-Unpublished-,9600,V34,INA:x,U,ENC,XYZ"}}));
  const NodelistChanges r = CompareNodelists(a, b);
  ASSERT_EQ(r.changes.size(), 1u);
  const EntryChange& c = r.changes[0];
  EXPECT_EQ(c.old_line, 6);
  EXPECT_EQ(c.new_line, 6);
  ASSERT_EQ(c.fields.size(), 3u);
  EXPECT_EQ(c.fields[0].field, kFieldKind);
  EXPECT_EQ(c.fields[0].after, "Pvt");
  EXPECT_EQ(c.fields[1].field, kFieldSysop);
  EXPECT_EQ(c.fields[1].before, "Ella");
  // The field keeps the list's underscore; the JSON below writes it as a space.
  EXPECT_EQ(c.fields[1].after, "Ella_Neu");
  EXPECT_EQ(c.fields[2].field, kFieldPhone);
  EXPECT_EQ(ChangeJsonLines(r, "NODELIST.233", "NODELIST.240"),
            "{\"address\":\"2:240/11\",\"change\":\"changed\",\"old_line\":6,\"line\":6,\"fields\":{"
            "\"kind\":{\"old\":\"Node\",\"new\":\"Pvt\"},\"sysop\":{\"old\":\"Ella\",\"new\":\"Ella Neu\"},"
            "\"phone\":{\"old\":\"49-30-558\",\"new\":\"-Unpublished-\"}},\"flags_added\":[\"INA:x\"],"
            "\"flags_removed\":[\"CM\"],\"user_flags_added\":[\"XYZ\"],\"user_flags_removed\":[]}\n"
            "{\"old\":\"NODELIST.233\",\"new\":\"NODELIST.240\",\"new_entries\":0,\"gone\":0,\"changed\":1,"
            "\"duplicates\":0}\n");
}

TEST(NodelistChangesTest, JsonOfNewGoneAndDuplicates) {
  std::vector<std::string> b = Edited({{7, ""}});
  b.push_back(",12,Again,Berlin,Tom,49-30-559,9600,XA");
  const std::string old_list = Join(Week()), new_list = Join(b);  // the report's views point into them
  const NodelistChanges r = CompareNodelists(old_list, new_list);
  EXPECT_EQ(ChangeJsonLines(r, "A", "B"),
            "{\"address\":\"2:241/0\",\"change\":\"gone\",\"line\":8,\"kind\":\"Host\",\"system\":\"Potsdam Net\"}\n"
            "{\"address\":\"2:240/12\",\"change\":\"duplicate\",\"list\":\"B\",\"line\":8,\"first_line\":7}\n"
            "{\"old\":\"A\",\"new\":\"B\",\"new_entries\":0,\"gone\":1,\"changed\":0,\"duplicates\":1}\n");
}

// Text quoted from the lists is escaped, and no line is wider than 80
// columns: many flags go on under the first, a long one is cut.
TEST(NodelistChangesTest, TextLinesEscapedAndWithinEightyColumns) {
  // Thirty flags are too many for one line, the INA value is too long for any line, and the last
  // flag ends in an escape byte: each calls on another rule of the layout. XA stays, so no flag is
  // told as removed.
  std::string flags;
  for (int i = 0; i < 30; ++i) flags += ",FLAG" + std::to_string(i);
  flags += ",INA:" + std::string(120, 'h') + ",X\x1b";
  const std::string old_list = Join(Week()),
                    new_list = Join(Edited({{6, ",12,Node_\x1b[2J,Berlin,Tom,49-30-559,9600,XA" + flags}, {7, ""}}));
  const NodelistChanges r = CompareNodelists(old_list, new_list);
  const std::string text = ChangeLines(r, "OLD", "NEW");
  std::istringstream lines(text);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  }
  EXPECT_GT(count, 3);
  EXPECT_NE(text.find("changed  2:240/12  system, flags +FLAG0 +FLAG1"), std::string::npos) << text;
  // A continued line begins with blanks and the next flag, without the address.
  EXPECT_NE(text.find("\n                   +FLAG"), std::string::npos) << text;
  EXPECT_NE(text.find("+X\\x1b"), std::string::npos) << text;
  EXPECT_NE(text.find("hhh..."), std::string::npos) << text;
  EXPECT_NE(text.find("gone     2:241/0   Host    Potsdam Net\n"), std::string::npos) << text;
}

// ---- The real pair of weeks, against a plain reading of its lines.

// The file of that name under the shared data, or "".
fs::path SharedList(const std::string& name) {
  // Given an error code, opening and advancing the walk do not throw: a missing directory leads to
  // the empty path, on which the test is skipped.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(SHARED_DATA_DIR, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().filename() == name) return it->path();
  return {};
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a plain reading tells of one entry: its kind, its five fields, its
// flags as a set of (user, text).
struct PlainEntry {
  std::string kind;
  std::vector<std::string> fields;
  std::set<std::pair<bool, std::string>> flags;
  // The same flags without repeats, in the order first written, which the worded parts follow.
  std::vector<std::pair<bool, std::string>> order;
};

// The first entry of each address, by splitting each line at its commas.
std::map<std::string, PlainEntry> PlainEntries(const std::string& bytes) {
  std::map<std::string, PlainEntry> entries;
  // Reading stops at the first Ctrl-Z; without one, find gives npos and substr takes everything.
  std::istringstream in(bytes.substr(0, bytes.find('\x1a')));
  // Both carry over from line to line, since a hub or node line holds its own number alone and
  // takes its zone and net from the lines above.
  long zone = 0, net = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    std::vector<std::string> f;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) f.push_back(field);
    // getline gives no field after a final comma, so the empty last one is added here: "a,b," has
    // three fields.
    if (!line.empty() && line.back() == ',') f.push_back("");
    if (f.size() < 2) continue;
    std::string kind = f[0];
    for (char& ch : kind) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    static const std::set<std::string> kinds = {"ZONE", "REGION", "HOST", "HUB", "", "HOLD", "PVT", "DOWN"};
    // The empty keyword is an ordinary node. A line with an unlisted word is passed over before it
    // can move the zone or net.
    if (!kinds.count(kind)) continue;
    const long number = std::stol(f[1]);
    long node = number;
    // Zone,2 is its own net and node 0, thus 2:2/0. A region or host replaces the net alone, so
    // Region,24 gives 2:24/0. Other kinds leave both as they are: number 10 under Host,240 is
    // 2:240/10.
    if (kind == "ZONE") zone = net = number, node = 0;
    if (kind == "REGION" || kind == "HOST") net = number, node = 0;
    const std::string address = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    // Tested after zone and net have moved, so the lines under a repeated host line still get that
    // host's net.
    if (entries.count(address)) continue;
    PlainEntry e;
    e.kind = kind;
    for (std::size_t i = 2; i < 7; ++i) e.fields.push_back(i < f.size() ? f[i] : "");
    bool user = false;
    for (std::size_t i = 7; i < f.size(); ++i) {
      std::string flag = f[i];
      if (flag.empty()) continue;
      if (flag == "U") {
        user = true;
        continue;
      }
      std::pair<bool, std::string> taken{user, flag};
      // The old form, with U joined to the flag, is brought to the new one: UENC and U,ENC both
      // give (true, "ENC"). A flag with a colon is not split at its U.
      if (!user && flag[0] == 'U' && flag.find(':') == std::string::npos) taken = {true, flag.substr(1)};
      if (e.flags.insert(taken).second) e.order.push_back(taken);
    }
    entries[address] = e;
  }
  return entries;
}

// One change told as a line of words, in a form both sides can give.
std::string Told(const std::string& address, const std::string& what, const std::vector<std::string>& parts) {
  // Gives, for example, "2:240/12 changed sysop +IBN -XA".
  std::string s = address + " " + what;
  for (const std::string& p : parts) s += " " + p;
  return s;
}

// As both results become sets, the order in which changes are reported does not matter here, but
// the order of the parts within one change does.
TEST(NodelistChangesTest, RealWeekEqualsAPlainComparisonOfItsLines) {
  const fs::path old_path = SharedList("nodelist.362"), new_path = SharedList("nodelist.003");
  if (old_path.empty() || new_path.empty()) GTEST_SKIP() << "no nodelist.362 and nodelist.003 in " << SHARED_DATA_DIR;
  const std::string a = Slurp(old_path), b = Slurp(new_path);
  const std::map<std::string, PlainEntry> before = PlainEntries(a), after = PlainEntries(b);
  static const char* const names[] = {"system", "location", "sysop", "phone", "speed"};
  std::set<std::string> plain;
  int new_count = 0, gone_count = 0, changed_count = 0;
  for (const auto& [address, e] : before)
    if (!after.count(address)) plain.insert(Told(address, "gone", {})), ++gone_count;
  for (const auto& [address, e] : after) {
    auto was = before.find(address);
    if (was == before.end()) {
      plain.insert(Told(address, "new", {}));
      ++new_count;
      continue;
    }
    std::vector<std::string> parts;
    if (was->second.kind != e.kind) parts.push_back("kind");
    for (int i = 0; i < 5; ++i)
      if (was->second.fields[i] != e.fields[i]) parts.push_back(names[i]);
    // Added flags follow the new list's order, then removed ones the old list's. The report has to
    // give the same sequence for the sentences to match.
    for (const auto& f : e.order)
      if (!was->second.flags.count(f)) parts.push_back((f.first ? "+U," : "+") + f.second);
    for (const auto& f : was->second.order)
      if (!e.flags.count(f)) parts.push_back((f.first ? "-U," : "-") + f.second);
    if (!parts.empty()) plain.insert(Told(address, "changed", parts)), ++changed_count;
  }

  const NodelistChanges r = CompareNodelists(a, b);
  std::set<std::string> told;
  for (const EntryChange& c : r.changes) {
    std::vector<std::string> parts;
    for (const FieldChange& f : c.fields) parts.emplace_back(kChangedFieldNames[f.field]);
    // The report holds a flag's name and value apart; joined again with a colon they read like the
    // plain reader's unsplit text.
    for (const NodelistFlag& f : c.added) parts.push_back((f.user ? "+U," : "+") + f.name + (f.has_value ? ":" + f.value : ""));
    for (const NodelistFlag& f : c.removed) parts.push_back((f.user ? "-U," : "-") + f.name + (f.has_value ? ":" + f.value : ""));
    told.insert(Told(AddressKeyText(c.address), std::string(kChangeKindNames[static_cast<int>(c.kind)]), parts));
  }
  EXPECT_EQ(r.new_count, new_count);
  EXPECT_EQ(r.gone_count, gone_count);
  EXPECT_EQ(r.changed_count, changed_count);
  EXPECT_GT(r.changed_count, 0);
  std::vector<std::string> missing, extra;
  // set_difference needs sorted ranges, which a std::set provides.
  std::set_difference(plain.begin(), plain.end(), told.begin(), told.end(), std::back_inserter(missing));
  std::set_difference(told.begin(), told.end(), plain.begin(), plain.end(), std::back_inserter(extra));
  // The message is built only when the check fails, and then front() has an element to give.
  EXPECT_TRUE(missing.empty()) << missing.size() << " not told, such as " << missing.front();
  EXPECT_TRUE(extra.empty()) << extra.size() << " told wrongly, such as " << extra.front();
}

}  // namespace
}  // namespace formats
