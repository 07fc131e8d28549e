// KELMORN on real FidoNet nodelists and real cost tables that nobody on this
// project wrote: what must hold whatever the code does inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/endian.h"
#include "platform/test_support.h"

namespace {

namespace fs = std::filesystem;

using platform::testing::ReadBytes;
using platform::testing::RunResult;

// Zone, net, node, type, offset.
using Entry = std::tuple<int, int, int, int, long>;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Strip(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool WholeNumber(const std::string& s, long* v) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *v = std::strtol(s.c_str(), nullptr, 10);
  return true;
}

// The entries a nodelist holds, found by reading it plainly: lines end at
// CR, LF or CR LF, the file at Ctrl-Z; a keyword and a number are the first
// two comma-terminated fields.
std::vector<Entry> ExpectedEntries(const std::string& text, int* zone_lines) {
  std::vector<Entry> out;
  int zone = 0, net = 0;
  *zone_lines = 0;
  std::size_t end = text.find('\x1a');
  if (end == std::string::npos) end = text.size();
  std::size_t pos = 0;
  while (pos < end) {
    std::size_t eol = text.find_first_of("\r\n", pos);
    if (eol == std::string::npos || eol > end) eol = end;
    std::string line = text.substr(pos, eol - pos);
    long at = static_cast<long>(pos);
    pos = eol;
    if (pos < end && text[pos] == '\r') ++pos;
    if (pos < end && text[pos] == '\n' && (pos == eol || text[pos - 1] == '\r')) ++pos;
    if (line.empty() || line[0] == ';') continue;
    std::size_t c1 = line.find(',');
    if (c1 == std::string::npos) continue;
    std::size_t c2 = line.find(',', c1 + 1);
    std::string keyword = Upper(Strip(line.substr(0, c1)));
    std::string number = c2 == std::string::npos ? "" : Strip(line.substr(c1 + 1, c2 - c1 - 1));
    if (keyword == "ZONE") {
      ++*zone_lines;
      ++zone;
    }
    long n;
    if (!WholeNumber(number, &n)) continue;
    static const std::vector<std::pair<std::string, int>> kinds = {
        {"ZONE", 0}, {"REGION", 1}, {"HOST", 2}, {"HUB", 3}, {"", 4}, {"HOLD", 5}, {"PVT", 6}, {"DOWN", 7}};
    auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == keyword; });
    if (kind == kinds.end()) continue;
    if (kind->second <= 2) {
      net = static_cast<int>(n);
      out.emplace_back(zone, net, 0, kind->second, at);
    } else {
      out.emplace_back(zone, net, static_cast<int>(n), kind->second, at);
    }
  }
  return out;
}

// Every number written in a cost file, with the fall-backs and 0.
std::set<int> PossibleCosts(const std::string& text) {
  std::set<int> costs = {0, 50, 300};
  std::string digits;
  for (char c : text + " ") {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else {
      if (!digits.empty() && digits.size() < 6) costs.insert(std::stoi(digits));
      digits.clear();
    }
  }
  return costs;
}

struct NodelistCase {
  const char* dir;
  const char* file;
  int day;
};

const NodelistCase kNodelists[] = {
    {"spool-fidonet-nodepatch", "nodelist.362", 362},
    {"spool-fidonet-nodepatch", "nodelist.003", 3},
    {"Mithgol-node-fidonet-nodelist", "NODELIST.122", 122},
    {"lshw-cfido_nodelist", "NODELIST.346", 346},
};
const char* const kCostFiles[] = {"FDNODE.CTL", "netherl.ctl", "luxxo.ctl"};

class RealData : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = SHARED_DATA_DIR;
    if (!fs::is_directory(data_ / "nodelists") || !fs::is_directory(data_ / "costfiles"))
      GTEST_SKIP() << "the real nodelists and cost tables are not here (" << data_.string() << ")";
  }
  RunResult Run(const std::string& cost, const std::vector<std::string>& switches = {}) {
    platform::testing::RunOptions options;
    options.env = {{"PATH", "/usr/bin:/bin"}};
    options.stdout_path = "/dev/null";
    std::vector<std::string> argv = {KELMORN_BIN, cost};
    argv.insert(argv.end(), switches.begin(), switches.end());
    return platform::testing::RunProgram(argv, work_, options);
  }
  fs::path data_;
  platform::testing::ScratchDir scratch_{"kelmorn_real"};
  fs::path work_ = scratch_.root;
};

TEST_F(RealData, EveryNodelistWithEveryCostTable) {
  for (const NodelistCase& nl : kNodelists) {
    fs::path source = data_ / "nodelists" / nl.dir / nl.file;
    ASSERT_TRUE(fs::exists(source)) << source;
    std::string text = ReadBytes(source);
    int zone_lines = 0;
    std::vector<Entry> expected = ExpectedEntries(text, &zone_lines);
    ASSERT_GT(expected.size(), 100u) << nl.file;
    std::sort(expected.begin(), expected.end());
    for (const char* cost : kCostFiles) {
      SCOPED_TRACE(std::string(nl.file) + " with " + cost);
      for (const auto& e : fs::directory_iterator(work_)) fs::remove(e.path());
      fs::create_symlink(source, work_ / nl.file);
      fs::create_symlink(data_ / "costfiles" / cost, work_ / cost);
      RunResult run = Run(cost);
      ASSERT_EQ(run.exit_code, 0) << run.err;
      std::string index = ReadBytes(work_ / "KELMORN.DAT");
      ASSERT_EQ(index.size() % 12, 0u);
      ASSERT_GE(index.size(), 12u);
      const auto* b = reinterpret_cast<const unsigned char*>(index.data());
      // The header: zeros and the day number.
      EXPECT_EQ(std::string(index.data(), 10), std::string(10, '\0'));
      EXPECT_EQ(platform::Get16(b + 10), nl.day);
      std::set<int> costs = PossibleCosts(ReadBytes(data_ / "costfiles" / cost));
      std::vector<Entry> got;
      long last_key = -1;
      bool sorted = true;
      int bad_offsets = 0, bad_costs = 0;
      for (std::size_t i = 12; i < index.size(); i += 12) {
        const unsigned char* r = b + i;
        int zone = r[0], net = platform::Get16(r + 1), node = platform::Get16(r + 3);
        long offset = static_cast<long>(platform::Get32(r + 6));
        long key = (static_cast<long>(zone) << 32) | (static_cast<long>(net) << 16) | node;
        if (key < last_key) sorted = false;
        last_key = key;
        if (offset != 0 && text[offset - 1] != '\n' && text[offset - 1] != '\r') ++bad_offsets;
        if (!costs.count(platform::Get16(r + 10))) ++bad_costs;
        got.emplace_back(zone, net, node, r[5], offset);
      }
      EXPECT_TRUE(sorted);
      EXPECT_EQ(bad_offsets, 0);
      EXPECT_EQ(bad_costs, 0);
      EXPECT_LE(std::get<0>(got.back()), zone_lines);
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got.size(), expected.size());
      EXPECT_TRUE(got == expected);
    }
  }
}

// The zones of the 2014 list come in the order 2, 1, 3, 4: the record field
// counts ZONE lines, and the zone number goes into the ZONE line's own net.
TEST_F(RealData, ZoneCountsZoneLinesNotZoneNumbers) {
  fs::create_symlink(data_ / "nodelists" / "Mithgol-node-fidonet-nodelist" / "NODELIST.122",
                     work_ / "NODELIST.122");
  fs::create_symlink(data_ / "costfiles" / "netherl.ctl", work_ / "netherl.ctl");
  ASSERT_EQ(Run("NETHERL.CTL").exit_code, 0);
  std::string index = ReadBytes(work_ / "KELMORN.DAT");
  std::vector<std::pair<int, int>> zone_records;  // (Zone, Net) of type 0
  for (std::size_t i = 12; i + 12 <= index.size(); i += 12) {
    const auto* r = reinterpret_cast<const unsigned char*>(index.data() + i);
    if (r[5] == 0) zone_records.emplace_back(r[0], platform::Get16(r + 1));
  }
  EXPECT_EQ(zone_records, (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {3, 3}, {4, 4}}));
  // So /ZONE=1 selects the first ZONE section, the one numbered 2.
  ASSERT_EQ(Run("NETHERL.CTL", {"/ZONE=1"}).exit_code, 0);
  index = ReadBytes(work_ / "KELMORN.DAT");
  ASSERT_GT(index.size(), 24u);
  EXPECT_EQ(index[12 + 0], 1);
  EXPECT_EQ(platform::Get16(reinterpret_cast<const unsigned char*>(index.data()) + 12 + 1), 2);  // Zone,2
  for (std::size_t i = 12; i + 12 <= index.size(); i += 12) ASSERT_EQ(index[i], 1) << i;
}

// Both lists of the year's turn in one directory: the new year's day 3 wins.
TEST_F(RealData, NewYearsListWinsOverDay362) {
  for (const char* f : {"nodelist.362", "nodelist.003"})
    fs::create_symlink(data_ / "nodelists" / "spool-fidonet-nodepatch" / f, work_ / f);
  fs::create_symlink(data_ / "costfiles" / "luxxo.ctl", work_ / "luxxo.ctl");
  ASSERT_EQ(Run("luxxo.ctl").exit_code, 0);
  std::string index = ReadBytes(work_ / "KELMORN.DAT");
  ASSERT_GE(index.size(), 12u);
  EXPECT_EQ(platform::Get16(reinterpret_cast<const unsigned char*>(index.data()) + 10), 3);
}

// The cost of an address (zone ordinal, net, node) in an index.
int CostOf(const std::string& index, int zone, int net, int node) {
  for (std::size_t i = 12; i + 12 <= index.size(); i += 12) {
    const auto* r = reinterpret_cast<const unsigned char*>(index.data() + i);
    if (r[0] == zone && platform::Get16(r + 1) == net && platform::Get16(r + 3) == node) return platform::Get16(r + 10);
  }
  return -1;
}

// The three real tables on the 1996 world list (zones in order 1 to 6):
// comments after the numbers, comment lines inside the block, tabs between
// prefix and cost, a COST line with a comment; longest prefixes win.
TEST_F(RealData, CostsOfRealTables) {
  struct Case {
    const char* cost_file;
    int zone, net, node;
    int cost;
    const char* why;
  } cases[] = {
      {"netherl.ctl", 2, 2432, 885, 110, "49-2583-940175: 49- 110"},
      {"netherl.ctl", 2, 284, 700, 5, "31-478-...: 31-478 5, not 31- 20"},
      {"netherl.ctl", 2, 2, 5, 230, "371-...: the international fall-back of Cost 20 230 ; comment"},
      {"netherl.ctl", 1, 1, 0, 20, "1-604-...: the first COST number"},
      {"luxxo.ctl", 2, 2432, 885, 21, "49-\\t\\t21"},
      {"luxxo.ctl", 2, 284, 700, 15, "31-\\t\\t15"},
      {"luxxo.ctl", 1, 1, 0, 75, "1-\\t\\t75"},
      {"luxxo.ctl", 2, 2, 5, 125, "the fall-back of COST 5 125"},
      {"FDNODE.CTL", 1, 1, 0, 35, "COST  35  350 ; comment, for a 1- number"},
      {"FDNODE.CTL", 2, 2, 5, 350, "COST  35  350 ; comment, for any other"},
      {"FDNODE.CTL", 6, 650, 0, 15, "86-10-6818-5231: 86-10- 15"},
  };
  fs::create_symlink(data_ / "nodelists" / "spool-fidonet-nodepatch" / "nodelist.362", work_ / "nodelist.362");
  std::string last_file;
  std::string index;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cost_file) + ": " + c.why);
    if (c.cost_file != last_file) {
      fs::remove(work_ / "cost.ctl");
      fs::create_symlink(data_ / "costfiles" / c.cost_file, work_ / "cost.ctl");
      RunResult run = Run("cost.ctl");
      ASSERT_EQ(run.exit_code, 0) << run.err;
      index = ReadBytes(work_ / "KELMORN.DAT");
      last_file = c.cost_file;
    }
    EXPECT_EQ(CostOf(index, c.zone, c.net, c.node), c.cost);
  }
}

// A cost table read plainly: the two COST numbers and the entries of the
// block (the first of equal prefixes), comments after ";" cut.
struct PlainTable {
  int home = 50, other = 300;
  std::vector<std::pair<std::string, int>> entries;
};

PlainTable ReadPlainTable(const std::string& text) {
  PlainTable t;
  bool in_block = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find_first_of("\r\n\x1a", pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = Strip(text.substr(pos, eol - pos).substr(0, text.substr(pos, eol - pos).find(';')));
    pos = eol + 1;
    std::size_t blank = line.find_first_of(" \t");
    std::string first = line.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : Strip(line.substr(blank));
    if (!in_block) {
      if (Upper(first) != "COST") continue;
      in_block = true;
      long a, b;
      std::size_t gap = rest.find_first_of(" \t");
      if (gap != std::string::npos && WholeNumber(rest.substr(0, gap), &a) && WholeNumber(Strip(rest.substr(gap)), &b)) {
        t.home = static_cast<int>(a);
        t.other = static_cast<int>(b);
      }
    } else if (Upper(line) == "END") {
      in_block = false;
    } else if (!rest.empty()) {
      long cost = 0;
      std::size_t digits = rest.find_first_not_of("0123456789");
      WholeNumber(rest.substr(0, digits), &cost);
      bool seen = false;
      for (const auto& e : t.entries) seen = seen || e.first == first;
      if (!seen) t.entries.emplace_back(first, static_cast<int>(cost));
    }
  }
  return t;
}

// The cost of a phone number by the longest-prefix rule, else the first COST
// number for a number of the board's country, the second for any other.
int PlainCost(const PlainTable& t, const std::string& phone, int country) {
  std::size_t best = 0;
  int cost = phone.rfind(std::to_string(country) + "-", 0) == 0 ? t.home : t.other;
  for (const auto& [prefix, c] : t.entries)
    if (prefix.size() > best && phone.rfind(prefix, 0) == 0) {
      best = prefix.size();
      cost = c;
    }
  return cost;
}

// The sixth field of the nodelist line at offset, trimmed.
std::string PhoneAt(const std::string& text, std::size_t offset) {
  std::size_t at = offset;
  for (int comma = 0; comma < 5; ++comma) at = text.find(',', at) + 1;
  return Strip(text.substr(at, text.find(',', at) - at));
}

// /COUNTRY= on the three real tables and the real lists: every record gets
// the cost the plain rule gives its nodelist phone number; the board's own
// country gets the first COST number (the Luxembourg nodes 5 with luxxo.ctl,
// the Chinese nodes 35 with FDNODE.CTL), and with /COUNTRY=31 the 1- numbers
// are international.
TEST_F(RealData, TheCountrySwitchOnRealTables) {
  struct Case {
    const char* dir;
    const char* nodelist;
    const char* cost_file;
    int country;
    const char* code;  // phone numbers of the country
    int at_home;       // how many of them, at least, take the first COST number; -1 none
  } cases[] = {
      {"spool-fidonet-nodepatch", "nodelist.362", "luxxo.ctl", 352, "352-", 21},
      {"spool-fidonet-nodepatch", "nodelist.362", "FDNODE.CTL", 86, "86-", 50},
      {"lshw-cfido_nodelist", "NODELIST.346", "FDNODE.CTL", 86, "86-", 100},
      {"spool-fidonet-nodepatch", "nodelist.362", "netherl.ctl", 31, "1-", -1},
      {"Mithgol-node-fidonet-nodelist", "NODELIST.122", "netherl.ctl", 31, "1-", -1},
      {"spool-fidonet-nodepatch", "nodelist.362", "FDNODE.CTL", 1, "1-", 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.nodelist) + " " + c.cost_file + " /COUNTRY=" + std::to_string(c.country));
    for (const auto& e : fs::directory_iterator(work_)) fs::remove(e.path());
    const fs::path source = data_ / "nodelists" / c.dir / c.nodelist;
    ASSERT_TRUE(fs::exists(source)) << source;
    fs::create_symlink(source, work_ / c.nodelist);
    fs::create_symlink(data_ / "costfiles" / c.cost_file, work_ / c.cost_file);
    RunResult run = Run(c.cost_file, {"/COUNTRY=" + std::to_string(c.country)});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string text = ReadBytes(source);
    const std::string index = ReadBytes(work_ / "KELMORN.DAT");
    const PlainTable table = ReadPlainTable(ReadBytes(data_ / "costfiles" / c.cost_file));
    ASSERT_GT(index.size(), 120u);
    int wrong = 0, at_home = 0, of_country = 0;
    for (std::size_t i = 12; i + 12 <= index.size(); i += 12) {
      const auto* r = reinterpret_cast<const unsigned char*>(index.data() + i);
      const std::string phone = PhoneAt(text, platform::Get32(r + 6));
      const int cost = platform::Get16(r + 10);
      if (cost != PlainCost(table, phone, c.country) && ++wrong <= 5) ADD_FAILURE() << phone << " costs " << cost;
      if (phone.rfind(c.code, 0) == 0) {
        ++of_country;
        at_home += cost == table.home;
      }
    }
    EXPECT_EQ(wrong, 0);
    if (c.at_home < 0) {
      EXPECT_EQ(at_home, 0);
    } else {
      EXPECT_GE(at_home, c.at_home);
    }
    EXPECT_GT(of_country, 0);
    if (c.country == 352) {
      EXPECT_EQ(at_home, of_country);  // luxxo.ctl has no 352- entry
    }
  }
}

// A real table saved with LF line ends, or with lone CRs, gives the index of
// its CR LF original byte for byte.
TEST_F(RealData, LineEndsOfTheCostFileDoNotMatter) {
  fs::create_symlink(data_ / "nodelists" / "spool-fidonet-nodepatch" / "nodelist.362", work_ / "nodelist.362");
  std::string original = ReadBytes(data_ / "costfiles" / "netherl.ctl");
  ASSERT_NE(original.find("\r\n"), std::string::npos);
  fs::create_symlink(data_ / "costfiles" / "netherl.ctl", work_ / "netherl.ctl");
  ASSERT_EQ(Run("netherl.ctl").exit_code, 0);
  const std::string want = ReadBytes(work_ / "KELMORN.DAT");
  ASSERT_EQ(CostOf(want, 2, 2432, 885), 110);
  std::string lf, cr;
  for (char c : original) {
    if (c != '\r') lf += c;
    if (c != '\n') cr += c;
  }
  for (const auto& [name, text] : {std::pair<const char*, std::string>{"lf.ctl", lf}, {"cr.ctl", cr}}) {
    platform::testing::WriteBytes(work_ / name, text);
    fs::remove(work_ / "KELMORN.DAT");
    RunResult run = Run(name);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(ReadBytes(work_ / "KELMORN.DAT") == want) << name;
  }
}

}  // namespace
