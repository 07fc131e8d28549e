// nodelookup end to end: KELMORN builds the index of the sample board or of
// a real nodelist in a scratch directory, and the built nodelookup answers
// from it; answers are checked against the nodelist's own text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formats/kelmorn_dat.h"
#include "platform/test_support.h"
#include "platform/version.h"

namespace nodelookup {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::RunResult;
using platform::testing::WriteBytes;

// Just enough JSON to read nodelookup's lines back: objects, arrays,
// strings, numbers, true, false, null.
struct Json {
  // A value starts as null, which is also what a missing member reads as; a test that expects
  // kNull therefore accepts both a null and an absent key.
  enum Kind { kNull, kBool, kNumber, kString, kObject, kArray } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::map<std::string, Json> members;
  std::vector<Json> items;
  // Looks a member up without inserting it. A missing key, or a value that is no object, gives one
  // shared null, so chains such as j[0]["sysop"].text never fail on the way and yield an empty
  // text, 0 or false.
  const Json& operator[](const std::string& key) const {
    static const Json none;
    auto it = members.find(key);
    return it == members.end() ? none : it->second;
  }
};

// A recursive-descent reader over one text: at is the next byte to read, and ok turns false at a
// fault and is not set back. The caller must check ok and also that at reached the end, since
// Value stops after one value. The text is viewed, not owned, so it must outlive the reader.
struct JsonReader {
  std::string_view s;
  std::size_t at = 0;
  bool ok = true;

  void Blanks() {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  }
  // Skips blanks before it compares, and the blanks stay skipped even when c is not there.
  bool Take(char c) {
    Blanks();
    if (at < s.size() && s[at] == c) return ++at, true;
    return false;
  }
  std::string String() {
    std::string out;
    // The comma operator sets ok to false and then returns out, still empty; the same form is used
    // in Value.
    if (!Take('"')) return ok = false, out;
    while (at < s.size() && s[at] != '"') {
      char c = s[at++];
      if (c == '\\' && at < s.size()) {
        char e = s[at++];
        if (e == 'u') {
          out += static_cast<char>(std::stoi(std::string(s.substr(at, 4)), nullptr, 16));
          at += 4;
        } else {
          // Apart from \n, an escape gives the character after the backslash, which is right for
          // an escaped quote or backslash.
          out += e == 'n' ? '\n' : e;
        }
      } else {
        // JSON allows no raw control byte inside a string, so an unescaped one, such as a bare ESC
        // from a nodelist line, makes the line fail.
        ok = ok && static_cast<unsigned char>(c) >= 32;
        out += c;
      }
    }
    // A string cut off before its closing quote ends the loop at the end of the text and fails
    // here.
    ok = ok && Take('"');
    return out;
  }
  // Picks the kind by the first byte after blanks and leaves at just behind the value. Objects and
  // arrays call Value again for their parts, and a fault inside one stops the enclosing loops
  // through ok.
  Json Value() {
    Json v;
    Blanks();
    if (at >= s.size()) return ok = false, v;
    if (s[at] == '{') {
      ++at;
      v.kind = Json::kObject;
      // The empty object is settled first, because the loop below demands at least one key.
      if (Take('}')) return v;
      do {
        std::string key = String();
        if (!Take(':')) return ok = false, v;
        // A key given twice keeps its last value.
        v.members[key] = Value();
      } while (ok && Take(','));
      ok = ok && Take('}');
    } else if (s[at] == '[') {
      ++at;
      v.kind = Json::kArray;
      if (Take(']')) return v;
      do v.items.push_back(Value());
      while (ok && Take(','));
      ok = ok && Take(']');
    } else if (s[at] == '"') {
      v.kind = Json::kString;
      // The opening quote is still unread here; String takes it itself.
      v.text = String();
    } else if (s.substr(at, 4) == "true" || s.substr(at, 5) == "false") {
      v.kind = Json::kBool;
      // The first letter decides, and at then moves past the 4 letters of true or the 5 of false.
      v.boolean = s[at] == 't';
      at += v.boolean ? 4 : 5;
    } else if (s.substr(at, 4) == "null") {
      // The kind is kNull already, so the word just has to be passed over.
      at += 4;
    } else {
      std::size_t used = 0;
      v.kind = Json::kNumber;
      // Reads the longest number at the front and reports its length in used: "12,..." gives 12
      // and moves at by 2. Text that is no number at all makes stod throw, which the test
      // framework reports as a failure.
      v.number = std::stod(std::string(s.substr(at)), &used);
      at += used;
    }
    return v;
  }
};

// Every line of out as a JSON object; a line that is not one fails the test.
std::vector<Json> JsonLines(const std::string& out) {
  std::vector<Json> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    // Without a last newline end is npos; the count is then far too large and substr cuts it to
    // the rest of the text.
    std::string line = out.substr(start, end - start);
    JsonReader r{line};
    Json v = r.Value();
    r.Blanks();
    // Blanks may follow the object but nothing else may, hence the test of at after Blanks. As an
    // EXPECT it lets the reading go on, and the faulty value is still added, so the counts in the
    // callers stay those of the lines.
    EXPECT_TRUE(r.ok && r.at == line.size() && v.kind == Json::kObject) << line;
    lines.push_back(v);
    start = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

// Splits at newlines without making an empty last line: "a\nb\n" gives two lines, as does "a\nb".
// An empty line in the middle is kept.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find('\n', start);
    lines.push_back(out.substr(start, end - start));
    start = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

// The nodelist line at offset, its fields split by commas.
std::vector<std::string> LineFieldsAt(const std::string& list, std::size_t offset) {
  // A line ends at CR, LF or Ctrl-Z, or at the end of the text when none follows, so lists of
  // every line-end style are read alike.
  std::string line = list.substr(offset, list.find_first_of("\r\n\x1a", offset) - offset);
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    std::size_t comma = line.find(',', start);
    // Empty fields are kept, so positions hold: ",5,Fifth" gives "", "5" and "Fifth". At npos the
    // rest of the line is the last field.
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// Nodelists write blanks as underscores; the answers show blanks, so the list's raw fields pass
// through here before they are compared.
std::string Blanks(std::string s) {
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

// Gives each test its own scratch directory and runs the built programs in it. A test calls
// SampleBoard or RealList first to have an index, then Lookup. Some tests point work_ elsewhere,
// and later runs start there.
class NodelookupRun : public ::testing::Test {
 protected:
  // The arguments go to the program as a list, after its own path, and it runs with work_ as its
  // current directory, so relative names in a test are names in work_.
  RunResult Lookup(const std::vector<std::string>& args, const platform::testing::RunOptions& options = {}) {
    std::vector<std::string> argv = {NODELOOKUP_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::testing::RunProgram(argv, work_, options);
  }
  RunResult Kelmorn(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {KELMORN_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::testing::RunProgram(argv, work_);
  }
  // Copies the sample board into work_ and has KELMORN build the index there. A failed ASSERT here
  // leaves this function alone, not the test that called it; the test then goes on without an
  // index.
  void SampleBoard() {
    fs::copy(fs::path(SOURCE_DIR) / "examples" / "board", work_, fs::copy_options::recursive);
    ASSERT_EQ(Kelmorn({"PARSELST.CFG"}).exit_code, 0);
  }
  // The real nodelist named under data/nodelists, copied in upper case, and
  // its index built with the cost table named under data/costfiles.
  bool RealList(const std::string& rel, const std::string& costs = "netherl.ctl") {
    // Returns false, without failing, when the data is absent, so that the caller can skip its
    // test.
    fs::path data = SHARED_DATA_DIR;
    if (!fs::is_directory(data / "nodelists")) return false;
    std::string name = fs::path(rel).filename().string();
    // The upper-case name is the one the tests expect to see in messages: nodelist.003 is answered
    // as NODELIST.003.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fs::copy_file(data / "nodelists" / rel, work_ / name);
    fs::copy_file(data / "costfiles" / costs, work_ / costs);
    // Kept so that the offsets in the answers can be followed into the very bytes KELMORN indexed.
    list_ = ReadBytes(work_ / name);
    // An EXPECT because a function that returns a value cannot hold an ASSERT.
    EXPECT_EQ(Kelmorn({costs}).exit_code, 0);
    return true;
  }

  platform::testing::ScratchDir scratch_{"nodelookup_test"};
  // Set from scratch_, so it must be declared after it: members are initialised in the order of
  // their declaration.
  fs::path work_ = scratch_.root;
  std::string list_;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which
// must be the test itself. The ## drops the comma when no cost table is given.
#define REAL_LIST(rel, ...) \
  if (!RealList(rel, ##__VA_ARGS__)) GTEST_SKIP() << "no real nodelists in " << SHARED_DATA_DIR

TEST_F(NodelookupRun, SampleBoardNodesNetsAndZones) {
  SampleBoard();
  // Host 0 is asked for after hub 100 and answered after it: the answers follow the operands, not
  // the index. Both stand in one table, so the columns fit the longer of the two names.
  RunResult r = Lookup({"1:120/100", "1:120/0"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "1:120/100  Hub   Los Angeles Hub 1     Bob Baker   Los Angeles\n"
            "1:120/0    Host  Los Angeles Net Host  Ann Archer  Los Angeles\n");
  // With --long the cost joins the columns, and the location stands before the sysop instead of
  // after.
  r = Lookup({"--long", "1:120/100", "1:120/0"});
  EXPECT_EQ(r.out,
            "1:120/100  Hub   10  Los Angeles Hub 1     Los Angeles  Bob Baker   1-213-555-0100  9600  CM,XA\n"
            "1:120/0    Host  10  Los Angeles Net Host  Los Angeles  Ann Archer  1-213-555-0120  9600  CM,XA,V32B\n");

  std::vector<std::string> net = Lines(Lookup({"1:120"}).out);
  // The count guards the fixed positions read below, of which 18 is the last.
  ASSERT_EQ(net.size(), 19u);  // the host, two hubs of eight nodes each
  EXPECT_EQ(net[0].substr(0, 16), "1:120/0    Host ");
  EXPECT_EQ(net[1].substr(0, 16), "1:120/100  Hub  ");
  EXPECT_EQ(net[18].substr(0, 16), "1:120/208  Node ");

  std::vector<Json> zone = JsonLines(Lookup({"--json", "3:"}).out);
  ASSERT_FALSE(zone.empty());
  EXPECT_EQ(zone[0]["kind"].text, "Zone");
  EXPECT_EQ(zone[0]["address"].text, "3:3/0");
  uint64_t last = 0;
  for (const Json& e : zone) {
    EXPECT_EQ(e["zone"].number, 3);
    // The key is built from the ordinal, not the zone number, because that is what the index is
    // sorted by. Keys may be equal but must not fall.
    uint64_t key = formats::KeyOf(static_cast<uint8_t>(e["ordinal"].number), static_cast<uint16_t>(e["net"].number),
                                  static_cast<uint16_t>(e["node"].number));
    EXPECT_GE(key, last);
    last = key;
  }
}

// Fixes the three exit codes: 0 for a full answer, 1 for an address not found or an index that is
// damaged, 2 for a refused argument or a file that cannot be opened. Where one address of two is
// missing, the code is 1 although the other was answered.
TEST_F(NodelookupRun, ExitCodesAndMessages) {
  SampleBoard();
  struct Case {
    std::vector<std::string> args;
    int code;
    // An empty text is stricter than it looks: every text contains it, so such cases also require
    // below that standard error holds nothing.
    std::string err;  // a part of standard error
  } cases[] = {
      {{"1:120/100", "9:1/1"}, 1, "9:1/1: not in KELMORN.DAT"},
      {{"1:120/999"}, 1, "1:120/999: not in"},
      {{"1:999"}, 1, "1:999: not in"},
      {{"1:120/5.1"}, 1, "1:120/5.1: not in KELMORN.DAT"},  // the index holds no points
      {{"1:120/5.x"}, 2, "nodelookup: \"1:120/5.x\" is no address"},
      {{}, 2, "no address given"},
      {{"--frobnicate", "1:120"}, 2, "nodelookup: unknown option \"--frobnicate\""},
      {{"--verify", "1:120"}, 2, "nodelookup: unexpected argument \"1:120\""},
      {{"--index", "NONE.DAT", "1:120"}, 2, "cannot open NONE.DAT"},
      {{"--nodelist", "NONE.045", "1:120"}, 2, "cannot open NONE.045"},
      {{"--index", "/dev/zero", "1:120"}, 2, "cannot open /dev/zero: not a regular file"},
      {{"--index", "FIFO.DAT", "1:120"}, 2, "cannot open FIFO.DAT: not a regular file"},
      {{"--nodelist", "/dev/zero", "1:120"}, 2, "cannot open /dev/zero: not a regular file"},
      {{"--cost", "/dev/zero", "1-555"}, 2, "cannot open /dev/zero: not a regular file"},
      {{"--cost", "NONE.CFG", "1-555"}, 2, "cannot open NONE.CFG: No such file or directory"},
      {{"--verify", "--index", "SHORT.DAT"}, 1, "SHORT.DAT is no index: 30 bytes, not a whole number of records"},
      {{"--verify", "--index", "EMPTY.DAT"}, 1, "EMPTY.DAT is no index: 0 bytes"},
      {{"--index", "SHORT.DAT", "1:120"}, 1, "SHORT.DAT is no index"},
      {{"--verify"}, 0, ""},
      {{"--stats"}, 0, ""},
      {{"--help"}, 0, ""},
      {{"--version"}, 0, ""},
  };
  // A plain open for reading would wait on a FIFO that has no writer; the case passes when the
  // program refuses the file instead.
  ASSERT_EQ(mkfifo((work_ / "FIFO.DAT").c_str(), 0644), 0);
  // Two whole records of 12 bytes and 6 bytes of a third, which gives the 30 bytes of the message.
  WriteBytes(work_ / "SHORT.DAT", ReadBytes(work_ / formats::kIndexFileName).substr(0, 30));
  WriteBytes(work_ / "EMPTY.DAT", "");
  for (const Case& c : cases) {
    RunResult r = Lookup(c.args);
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    EXPECT_EQ(r.exit_code, c.code) << args << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << args << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << args;
    }
  }
  EXPECT_EQ(Lookup({"--version"}).out, std::string("nodelookup ") + platform::kVersion + "\n");
  EXPECT_NE(Lookup({"--help"}).out.find("Exit status:"), std::string::npos);
  std::vector<Json> j = JsonLines(Lookup({"--json", "9:1/1"}).out);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_FALSE(j[0]["found"].boolean);
  // The boolean of a missing member is false as well, so the check above would pass without the
  // key; the kind shows that "found" is really there.
  EXPECT_EQ(j[0]["found"].kind, Json::kBool);
}

// Removes the nodelist but keeps the index. Lookups go on with kind and cost and exit with 0,
// --stats names the missing file, and --verify, which needs both files, gives 2.
TEST_F(NodelookupRun, WithoutItsNodelistTheIndexAloneAnswers) {
  SampleBoard();
  fs::remove(work_ / "nodelist" / "NODELIST.045");
  RunResult r = Lookup({"1:120/100"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1:120/100  Hub\n");
  EXPECT_EQ(Lookup({"--long", "1:120/100"}).out, "1:120/100  Hub  10\n");
  // r is still the first run; the --long run above was not stored in it.
  EXPECT_NE(r.err.find("cannot open nodelist/NODELIST.045"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("what the index alone holds"), std::string::npos) << r.err;
  std::vector<Json> j = JsonLines(Lookup({"--json", "1:120/100"}).out);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["cost"].number, 10);
  // The text fields are null and not empty strings, which tells an unread line from an empty
  // field.
  EXPECT_EQ(j[0]["sysop"].kind, Json::kNull);
  r = Lookup({"--verify"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("cannot be checked without its nodelist"), std::string::npos) << r.err;
  r = Lookup({"--stats"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("(nodelist/NODELIST.045 is missing)\n"), std::string::npos) << r.out;
}

TEST_F(NodelookupRun, ColorOnlyOnATerminalWithoutNoColor) {
  SampleBoard();
  // Captured output is no terminal and must hold no escape. The pseudo-terminal run then shows the
  // address in bold, and the one with NO_COLOR set to 1 is plain again though it too has a
  // terminal.
  EXPECT_EQ(Lookup({"1:120/0"}).out.find('\x1b'), std::string::npos);
  platform::testing::PtyRun tty = platform::testing::RunOnPty({NODELOOKUP_BIN, "1:120/0"}, work_, {{"NO_COLOR", {}}});
  EXPECT_NE(tty.bytes.find("\x1b[1m1:120/0\x1b[0m"), std::string::npos) << tty.bytes;
  tty = platform::testing::RunOnPty({NODELOOKUP_BIN, "1:120/0"}, work_, {{"NO_COLOR", "1"}});
  EXPECT_EQ(tty.bytes.find('\x1b'), std::string::npos) << tty.bytes;
  // Makes sure that the answer was printed at all; a run that wrote nothing would also hold no
  // escape.
  EXPECT_NE(tty.bytes.find("1:120/0"), std::string::npos) << tty.bytes;
}

// Each answer's fields are those of the nodelist line at its offset.
void ExpectFieldsOfTheirLines(const std::vector<Json>& entries, const std::string& list) {
  // Follows each answer's offset into the raw list, so a wrong offset, a wrong split or a wrong
  // conversion of underscores shows up here. The list given must be the one the answers were made
  // from, byte for byte.
  for (const Json& e : entries) {
    std::vector<std::string> f = LineFieldsAt(list, static_cast<std::size_t>(e["offset"].number));
    // Guards the reads up to f[6]. Being an ASSERT it ends the whole helper, so the entries after
    // a broken one are not checked.
    ASSERT_GE(f.size(), 7u) << e["address"].text;
    // The second field of a line is a net number on Zone, Region and Host lines and a node number
    // on the others: "Host,120,..." is compared with net 120, ",5,Fifth,..." with node 5.
    EXPECT_EQ(f[1], std::to_string(static_cast<int>(e[e["kind"].text == "Zone" || e["kind"].text == "Region" ||
                                                            e["kind"].text == "Host"
                                                        ? "net"
                                                        : "node"]
                                                       .number)));
    EXPECT_EQ(e["system"].text, Blanks(f[2]));
    EXPECT_EQ(e["sysop"].text, Blanks(f[4]));
    EXPECT_EQ(e["phone"].text, f[5]);
    EXPECT_EQ(e["speed"].text, f[6]);
  }
}

TEST_F(NodelookupRun, RealListsAnswerAsTheirTextSays) {
  REAL_LIST("spool-fidonet-nodepatch/nodelist.362");
  // Compares an entry whose line is known with the complete output, so the column order and the
  // blanks between columns are fixed too.
  RunResult r = Lookup({"2:2432/885"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "2:2432/885  Node  Let's smile Fileserver  Thomas Lienkamp  Warendorf\n");
  // The user flags (after U) apart.
  EXPECT_EQ(Lookup({"--long", "2:2432/885"}).out,
            "2:2432/885  Node  110  Let's smile Fileserver  Warendorf  Thomas Lienkamp  49-2583-940175  9600  "
            "CM,XA,MO,V34  U,X75\n");
  std::vector<Json> net = JsonLines(Lookup({"--json", "2:280"}).out);
  // Keeps the loop and net[0] below from passing, or failing, on an empty answer.
  ASSERT_GT(net.size(), 10u);
  EXPECT_EQ(net[0]["kind"].text, "Host");
  EXPECT_EQ(net[0]["sysop"].text, "Max Keizer");
  // Within the net the node numbers must rise strictly, so a node listed twice would fail as well.
  // The loop starts at 1 to have a predecessor.
  for (std::size_t i = 1; i < net.size(); ++i) EXPECT_GT(net[i]["node"].number, net[i - 1]["node"].number);
  ExpectFieldsOfTheirLines(net, list_);
  // The zone's first entry is its ZONE line; zone 1 follows the order of zone 1's sections.
  std::vector<Json> zone = JsonLines(Lookup({"--json", "1:"}).out);
  // Also makes begin() + 200 below a valid position.
  ASSERT_GT(zone.size(), 1000u);
  EXPECT_EQ(zone[0]["kind"].text, "Zone");
  EXPECT_EQ(zone[0]["ordinal"].number, 1);
  ExpectFieldsOfTheirLines({zone.begin(), zone.begin() + 200}, list_);
}

// In this list the section of zone 2 comes first, so ordinal and zone number differ for zones 1
// and 2. It shows that a zone is found by its real number while its records carry the ordinal.
TEST_F(NodelookupRun, ZonesInTheOrder2134MapToTheirOrdinals) {
  REAL_LIST("Mithgol-node-fidonet-nodelist/NODELIST.122");
  struct Case {
    const char* zone;
    int ordinal;
  } cases[] = {{"2:", 1}, {"1:", 2}, {"3:", 3}, {"4:", 4}};
  for (const Case& c : cases) {
    std::vector<Json> z = JsonLines(Lookup({"--json", c.zone}).out);
    ASSERT_FALSE(z.empty()) << c.zone;
    EXPECT_EQ(z[0]["kind"].text, "Zone") << c.zone;
    // A zone's own entry has the zone number as its net and node 0: "2:" becomes "2:" + "2" +
    // "/0", that is 2:2/0.
    EXPECT_EQ(z[0]["address"].text, std::string(c.zone) + std::string(c.zone).substr(0, 1) + "/0");
    for (const Json& e : z) ASSERT_EQ(e["ordinal"].number, c.ordinal) << c.zone << " " << e["address"].text;
    // Checks up to 50 entries; the minimum keeps the end of the range inside a shorter zone.
    ExpectFieldsOfTheirLines({z.begin(), z.begin() + std::min<std::size_t>(z.size(), 50)}, list_);
  }
  std::vector<Json> host = JsonLines(Lookup({"--json", "1:1"}).out);
  // Net 1:1 may be absent from the list, but if it is there it must carry ordinal 2, not 1.
  EXPECT_TRUE(host.empty() || host[0]["ordinal"].number == 2);
  EXPECT_EQ(Lookup({"5:"}).exit_code, 1);
}

TEST_F(NodelookupRun, VerifyIsCleanOnEveryRealList) {
  fs::path dir = fs::path(SHARED_DATA_DIR) / "nodelists";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no real nodelists in " << SHARED_DATA_DIR;
  int seen = 0;
  for (const fs::path& path : platform::testing::RawNodelistsUnder(dir)) {
    // Every list gets a directory of its own, and work_ is moved to it, so the index and list of
    // the previous round cannot be picked up in this one.
    platform::testing::ScratchDir one("nodelookup_verify");
    work_ = one.root;
    // RealList wants the path below nodelists, hence the relative form. The directory is known to
    // exist here, so false would be a fault and not a reason to skip.
    ASSERT_TRUE(RealList(fs::relative(path, dir).string(), "FDNODE.CTL"));
    RunResult r = Lookup({"--verify"});
    EXPECT_EQ(r.exit_code, 0) << path << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(" agree: "), std::string::npos) << r.out;
    std::vector<Json> j = JsonLines(Lookup({"--verify", "--json"}).out);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_TRUE(j[0]["ok"].boolean);
    ++seen;
  }
  // Without this a directory that holds no list would pass with nothing checked.
  EXPECT_GT(seen, 0);
}

TEST_F(NodelookupRun, VerifyFindsADamagedIndexAndATruncatedList) {
  REAL_LIST("spool-fidonet-nodepatch/nodelist.003");
  // The intact index is kept in memory; the damaged copy goes to another name, so that KELMORN.DAT
  // can serve the second half of the test.
  std::string index = ReadBytes(work_ / formats::kIndexFileName);
  // Record 1000 pointed one byte into its line.
  std::size_t at = 1000 * formats::kIndexRecordSize;
  formats::IndexRecord rec = formats::DecodeRecord(reinterpret_cast<const unsigned char*>(&index[at]));
  std::size_t line_no = 1 + static_cast<std::size_t>(std::count(list_.begin(), list_.begin() + rec.LineOffset, '\n'));
  // The record now points at the second byte of its line, where no entry line begins. One damage
  // gives two problems: the record is wrong, and the line it left has no record.
  ++rec.LineOffset;
  formats::EncodeRecord(rec, reinterpret_cast<unsigned char*>(&index[at]));
  WriteBytes(work_ / "DAMAGED.DAT", index);
  RunResult r = Lookup({"--verify", "--index", "DAMAGED.DAT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("NODELIST.003:" + std::to_string(line_no) + ": record 1000 ("), std::string::npos) << r.out;
  // The line it should point at has no record now.
  EXPECT_NE(r.out.find("NODELIST.003:" + std::to_string(line_no) + ": " + std::to_string(rec.Zone) + ":" + std::to_string(rec.Net) + "/" + std::to_string(rec.Node) + " " +
                                                  std::string(formats::EntryTypeName(rec.Type)) + " is missing"),
            std::string::npos)
      << r.out;
  // The total is checked as well, so one damaged record must not set off further complaints.
  EXPECT_NE(r.out.find("2 problems in DAMAGED.DAT"), std::string::npos) << r.out;

  // Now the index is whole and the list is cut in half. The CRC in the first line no longer fits,
  // and the records of the second half point beyond the end of the file.
  WriteBytes(work_ / "NODELIST.003", list_.substr(0, list_.size() / 2));
  r = Lookup({"--verify"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("NODELIST.003:1: the first line gives the CRC 02616"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("past the nodelist's end"), std::string::npos) << r.out;
  std::vector<Json> j = JsonLines(Lookup({"--verify", "--json"}).out);
  ASSERT_GT(j.size(), 2u);
  EXPECT_EQ(j[0]["line"].number, 1);
  // The last object is the summary, after one object for each problem.
  EXPECT_FALSE(j.back()["ok"].boolean);
}

// The JSON begins with one object for the whole index, followed by the zones in the order of their
// ordinals, here zone 2 and then zone 1. The sums are checked against the total in that first
// object.
TEST_F(NodelookupRun, StatsCountTheIndex) {
  REAL_LIST("Mithgol-node-fidonet-nodelist/NODELIST.122");
  std::vector<Json> j = JsonLines(Lookup({"--stats", "--json"}).out);
  ASSERT_GE(j.size(), 5u);
  EXPECT_EQ(j[0]["day"].number, 122);
  double kinds = 0;
  // Adds up the counts of all kinds without naming them; together they must make up every record.
  for (const auto& [name, n] : j[0]["kinds"].members) kinds += n.number;
  EXPECT_EQ(kinds, j[0]["records"].number);
  EXPECT_EQ(j[1]["zone"].number, 2);
  EXPECT_EQ(j[1]["ordinal"].number, 1);
  EXPECT_EQ(j[2]["zone"].number, 1);
  double nodes = 0, costed = 0;
  // Zone objects are known by a numeric ordinal and cost objects by a numeric cost. A missing
  // member reads as null, so the other objects drop out by themselves.
  for (const Json& z : j)
    if (z["ordinal"].kind == Json::kNumber) nodes += z["nodes"].number + z["nets"].number;
  for (const Json& c : j)
    if (c["cost"].kind == Json::kNumber) costed += c["records"].number;
  EXPECT_LE(nodes, j[0]["records"].number);
  // Costs split the records completely, so this must be equal, while nets and nodes above need
  // only stay within the total.
  EXPECT_EQ(costed, j[0]["records"].number);
  RunResult r = Lookup({"--stats"});
  EXPECT_NE(r.out.find("Zone  Ordinal  Nets  Nodes"), std::string::npos) << r.out;
}

TEST_F(NodelookupRun, CostOfPhoneNumbersAsKelmornGivesIt) {
  fs::path data = SHARED_DATA_DIR;
  if (!fs::is_directory(data / "costfiles")) GTEST_SKIP() << "no real cost tables in " << SHARED_DATA_DIR;
  // Each case gives a table, a number, the cost expected and the rule named for it. A matching
  // prefix is expected to win over the fall-backs, so 31-478-555 costs 5 and not the 230 that the
  // same table gives a number without one.
  struct Case {
    const char* table;
    const char* phone;
    int cost;
    const char* rule;
  } cases[] = {
      {"netherl.ctl", "49-2583-940175", 110, "prefix 49-"},
      {"netherl.ctl", "31-478-555", 5, "prefix 31-478"},
      {"netherl.ctl", "1-212-555", 20, "fall-back for 1- numbers"},
      {"netherl.ctl", "-Unpublished-", 230, "fall-back"},
      {"FDNODE.CTL", "99-1", 350, "fall-back"},
      {"luxxo.ctl", "1-1", 75, "prefix 1-"},  // a table of tab-separated entries
  };
  for (const Case& c : cases) {
    // "--" before a phone number that begins with "-".
    RunResult r = Lookup({"--cost", (data / "costfiles" / c.table).string(), "--", c.phone});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> cols;
    std::string out = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(out.substr(0, std::strlen(c.phone)), c.phone);
    // The blank in front keeps a longer number from matching: cost 5 is not found in 15.
    EXPECT_NE(out.find(" " + std::to_string(c.cost) + "  " + c.rule), std::string::npos) << c.table << ": " << out;
    std::vector<Json> j = JsonLines(Lookup({"--cost", (data / "costfiles" / c.table).string(), "--json", "--", c.phone}).out);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["cost"].number, c.cost);
  }
  // The costs KELMORN gave the index are the ones --cost gives for the same phone numbers.
  REAL_LIST("spool-fidonet-nodepatch/nodelist.362");
  std::vector<Json> net = JsonLines(Lookup({"--json", "2:2432"}).out);
  ASSERT_FALSE(net.empty());
  std::vector<std::string> args = {"--cost", "netherl.ctl", "--json"};
  // All phones of the net go into one run, which must answer with one line each in the same order;
  // the loop below pairs them by position.
  for (const Json& e : net) args.push_back(e["phone"].text);
  std::vector<Json> costs = JsonLines(Lookup(args).out);
  ASSERT_EQ(costs.size(), net.size());
  for (std::size_t i = 0; i < net.size(); ++i) EXPECT_EQ(costs[i]["cost"].number, net[i]["cost"].number) << i;
  EXPECT_EQ(Lookup({"--cost", "NONE.CTL", "1-1"}).exit_code, 2);
}

// The index's records, header first, 12 bytes each.
std::vector<std::string> Records(const std::string& index) {
  std::vector<std::string> records;
  // Stops before an incomplete record, so trailing bytes are left out.
  for (std::size_t at = 0; at + formats::kIndexRecordSize <= index.size(); at += formats::kIndexRecordSize)
    records.push_back(index.substr(at, formats::kIndexRecordSize));
  return records;
}

// The damages that a check of each record alone lets pass: the index cut
// to its first record or in half, every record doubled, every record a copy
// of record 1. --verify fails on each, names the nodelist line of every
// problem (the first 20, then a count) and, with --quiet, writes them to
// standard error alone.
TEST_F(NodelookupRun, VerifyFailsOnARecordMissingDoubledOrRepeated) {
  SampleBoard();
  const std::vector<std::string> r = Records(ReadBytes(work_ / formats::kIndexFileName));
  // Element 0 is the header, so with n = 257 the entries are r[1] to r[257].
  const std::size_t n = r.size() - 1;  // 257 entries
  // Each damaged index keeps the original header and has a whole number of records, so OpenSession
  // accepts all four and the damage is left for --verify to find.
  std::string first = r[0] + r[1], half = r[0], doubled = r[0], copies = r[0];
  for (std::size_t i = 1; i < r.size(); ++i) {
    // With n = 257, n / 2 is 128: records 1 to 128 stay and 129 are missing.
    if (i <= n / 2) half += r[i];
    doubled += r[i] + r[i];
    // The 256 records from 2 on repeat the line of record 1, and the 256 lines they should stand
    // for are missing, which makes the 2 * 256 = 512 problems expected.
    copies += r[1];
  }
  struct Case {
    const char* name;
    std::string index;
    std::size_t problems;
    std::string says;  // in the first problem
  } cases[] = {
      {"FIRST.DAT", first, n - 1, "is missing from the index: \""},
      {"HALF.DAT", half, n - n / 2, "is missing from the index: \""},
      {"DOUBLED.DAT", doubled, n, "record 2 (1:1/0 Zone) points at the same line as record 1"},
      {"COPIES.DAT", copies, 2 * (n - 1), "record 2 (1:1/0 Zone) points at the same line as record 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(work_ / c.name, c.index);
    RunResult v = Lookup({"--verify", "--index", c.name});
    EXPECT_EQ(v.exit_code, 1) << v.out;
    std::vector<std::string> lines = Lines(v.out);
    // Twenty problems, the line that counts the rest, and the total. For the halved index these
    // are 20 shown, "109 more" and 129 in all.
    ASSERT_EQ(lines.size(), 22u) << v.out;
    for (std::size_t i = 0; i < 20; ++i) EXPECT_TRUE(lines[i].starts_with("nodelist/NODELIST.045:")) << lines[i];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(lines[20], "... and " + std::to_string(c.problems - 20) + " more problems");
    EXPECT_TRUE(lines[21].starts_with(std::to_string(c.problems) + " problems in " + c.name)) << lines[21];
    RunResult quiet = Lookup({"--verify", "--quiet", "--index", c.name});
    EXPECT_EQ(quiet.exit_code, 1);
    EXPECT_EQ(quiet.out, "");
    // The same text moves from standard output to standard error; nothing is shortened.
    EXPECT_EQ(quiet.err, v.out);
  }
  RunResult good = Lookup({"--verify", "--quiet"});
  EXPECT_EQ(good.exit_code, 0);
  // An index that agrees with its list writes nothing to either stream when quiet, so the exit
  // code alone tells the result.
  EXPECT_EQ(good.out + good.err, "");
  EXPECT_TRUE(Lookup({"--verify"}).out.starts_with(
      "KELMORN.DAT and nodelist/NODELIST.045 agree: 257 records, 257 entry lines, CRC "));
}

// --verify --zone and --net take KELMORN's lists: the index of a selection
// agrees with the same selection only. Zones count ZONE sections in the
// nodelist's order: in a list whose zones come 2, 1, 3, 4, zone 2 is zone 1.
TEST_F(NodelookupRun, VerifyTakesTheSelectionKelmornWasGiven) {
  // Sets the files up by hand instead of through RealList, because KELMORN must be run with a
  // selection and not on the full list.
  fs::path data = SHARED_DATA_DIR;
  if (!fs::is_directory(data / "nodelists")) GTEST_SKIP() << "no real nodelists in " << SHARED_DATA_DIR;
  fs::copy_file(data / "nodelists" / "Mithgol-node-fidonet-nodelist" / "NODELIST.122", work_ / "NODELIST.122");
  fs::copy_file(data / "costfiles" / "netherl.ctl", work_ / "netherl.ctl");
  // Zone 1 is the list's second section.
  ASSERT_EQ(Kelmorn({"netherl.ctl", "/ZONE=2", "/NET=100-199"}).exit_code, 0);
  struct Case {
    std::vector<std::string> args;
    int code;
    // A text expected on standard output for agreement and for failure alike. The selections
    // differ by direction: too narrow a one leaves records that are "not in the selection", too
    // wide a one leaves lines "missing from the index".
    std::string says;
  } cases[] = {
      {{"--zone", "2", "--net", "100-199"}, 0, " selected of "},
      {{"--zone=2", "--net=100-149", "--net=150-199"}, 0, " selected of "},  // lists add up, as KELMORN's do
      {{"--zone", "2,5", "--net", "100-199, 65000,,"}, 0, " selected of "},
      {{}, 1, "2:2/0 Zone is missing from the index: \"Zone,2,"},  // the first section is zone 2
      {{"--zone", "1", "--net", "100-199"}, 1, " is not in the selection: "},
      {{"--zone", "2", "--net", "100-149"}, 1, " is not in the selection: \""},
      {{"--zone", "2", "--net", "100-299"}, 1, " is missing from the index: "},
  };
  for (const Case& c : cases) {
    // Each case is run on the same index; just the selection given to --verify changes.
    std::vector<std::string> args = {"--verify"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Lookup(args);
    EXPECT_EQ(r.exit_code, c.code) << r.out << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  // Every record is of the second section.
  std::vector<std::string> records = Records(ReadBytes(work_ / formats::kIndexFileName));
  // Makes the loop below mean something: an index of the header alone would pass it.
  ASSERT_GT(records.size(), 100u);
  // The first byte of a record holds the zone's ordinal. The loop begins at 1 to pass over the
  // header.
  for (std::size_t i = 1; i < records.size(); ++i) ASSERT_EQ(records[i][0], 2) << i;
}

// The board's Status.Dat, naming dir as its nodelist directory.
void WriteStatusDat(const fs::path& path, const std::string& dir) {
  // A record of zero bytes with one text in it: byte 1025 holds the length and the text starts at
  // 1026. A name of 30 characters sets byte 1025 to 30 and fills bytes 1026 to 1055. The length is
  // a single byte, so the name can have at most 255 characters.
  std::string record(6253, '\0');
  record[1025] = static_cast<char>(dir.size());
  // Replaces as many bytes as it writes, so the record keeps its size.
  record.replace(1026, dir.size(), dir);
  WriteBytes(path, record);
}

// Run outside the nodelist directory, nodelookup takes KELMORN.DAT there as
// it takes the nodelist, and every path it shows is as it stands on disk (a
// lower-case directory and list name, though Status.Dat names the directory
// in upper case).
TEST_F(NodelookupRun, OutsideTheNodelistDirectoryTheIndexIsFoundThere) {
  // The index has to be built before the files are moved, as KELMORN works in the board's own
  // directory.
  SampleBoard();
  const fs::path dir = work_ / "srv" / "bbs" / "nodelist";
  fs::create_directories(dir);
  fs::rename(work_ / "nodelist" / "NODELIST.045", dir / "nodelist.045");
  fs::rename(work_ / formats::kIndexFileName, dir / formats::kIndexFileName);
  const fs::path home = work_ / "home";
  fs::create_directories(home);
  std::string upper = dir.string() + "/";
  // The directory exists in its original letter case, so the upper-case name in Status.Dat leads
  // to it just when the lookup ignores case.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  WriteStatusDat(home / "Status.Dat", upper);
  // From here on the program starts in home, which holds Status.Dat and neither the index nor the
  // list.
  work_ = home;
  // The expected paths are built from the real directory, not from the upper-case name, and so
  // check that the paths shown are those on disk.
  const std::string list = dir.string() + "/nodelist.045", index = dir.string() + "/KELMORN.DAT";

  RunResult r = Lookup({"1:120/100"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("1:120/100  Hub  Los Angeles Hub 1")) << r.out;
  r = Lookup({"--verify"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(r.out.starts_with(index + " and " + list + " agree: 257 records")) << r.out;
  EXPECT_TRUE(Lookup({"--stats"}).out.starts_with(index + ": 257 records, nodelist day 45 (" + list + ")\n"));
  std::vector<Json> j = JsonLines(Lookup({"--stats", "--json"}).out);
  ASSERT_FALSE(j.empty());
  EXPECT_EQ(j[0]["nodelist"].text, list);
  j = JsonLines(Lookup({"--verify", "--json"}).out);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["nodelist"].text, list);
  EXPECT_EQ(j[0]["index"].text, index);

  r = Lookup({"--where"});
  EXPECT_EQ(r.exit_code, 0);
  // Status.Dat lies in the current directory and is shown without a path; the other three are full
  // paths below the nodelist directory.
  EXPECT_EQ(r.out, "Status.Dat          Status.Dat\n"
                   "nodelist directory  " + dir.string() + "\n"
                   "index               " + index + "\n"
                   "nodelist            " + list + "\n");
  j = JsonLines(Lookup({"--where", "--json"}).out);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["status_file"].text, "Status.Dat");
  EXPECT_TRUE(j[0]["index_found"].boolean);
  EXPECT_TRUE(j[0]["nodelist_found"].boolean);

  // An index in the current directory comes first; without any, both places are named.
  fs::remove(dir / formats::kIndexFileName);
  // With the index gone, the message names the file in the current directory, with the nodelist
  // directory added in parentheses. The list is still there, but --where cannot name it, because
  // its day came from the index.
  r = Lookup({"1:120/100"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "nodelookup: cannot open KELMORN.DAT: No such file or directory (neither in the current "
                   "directory nor in the nodelist directory " + dir.string() + ")\n");
  EXPECT_EQ(Lines(Lookup({"--where"}).out)[2], "index               KELMORN.DAT (missing)");
  EXPECT_EQ(Lines(Lookup({"--where"}).out)[3], "nodelist            unknown: no index gives its day");
  // Without Status.Dat the nodelist directory falls back to "./", and index and nodelist are
  // looked for in the current directory alone.
  fs::remove(home / "Status.Dat");
  EXPECT_EQ(Lookup({"--where"}).out,
            "Status.Dat          none found (looked for in the current directory, beside the program and along PATH)\n"
            "nodelist directory  ./ (the current directory)\n"
            "index               KELMORN.DAT (missing)\n"
            "nodelist            unknown: no index gives its day\n");
}

// One wording for a refused argument, quoted and escaped; every refusal is
// exit code 2 with a pointer to --help.
TEST_F(NodelookupRun, RefusedArgumentsAreNamedQuotedAndEscaped) {
  SampleBoard();
  // Far longer than a message should repeat; the checks further down show how it is cut.
  const std::string long_arg(100000, '7');
  struct Case {
    std::vector<std::string> args;
    std::string line;  // the first line of standard error
  } cases[] = {
      {{"-x"}, "unknown option \"-x\""},
      {{"--bogus", "1:120"}, "unknown option \"--bogus\""},
      {{"--cost", "PARSELST.CFG", "-Unpublished-"}, "unknown option \"-Unpublished-\""},
      {{"-\x1b[2J"}, "unknown option \"-\\x1b[2J\""},
      {{"--verify", "\a1:1"}, "unexpected argument \"\\x071:1\""},
      {{"--verify", "--zone", "0"}, "option --zone takes numbers and ranges from 1 to 255 joined by commas, not \"0\""},
      {{"--verify", "--net", "280;281"},
       "option --net takes numbers and ranges from 1 to 65534 joined by commas, not \"280;281\""},
      {{"--verify", "--zone"}, "option --zone needs a value (LIST)"},
      {{"--verify", "--zone=1", "--zone", "0"},
       "option --zone takes numbers and ranges from 1 to 255 joined by commas, not \"0\""},
      {{"--verify", "--stats"}, "option --stats cannot go with --verify"},
      {{"--verify", "--verify"}, "option --verify given twice"},
      {{"--index=A.DAT", "--index", "B.DAT", "1:1"}, "option --index given twice"},
      {{"--index=", "1:1"}, "option --index needs a file name"},
      {{"--json=yes", "1:1"}, "option --json takes no value"},
      {{"--zone", "1", "1:120"}, "options --zone and --net go with --verify"},
      {{"--stats", "--quiet"}, "option --quiet goes with --verify"},
      {{"--verify", "--quiet", "--json"}, "option --quiet cannot go with --json"},
      {{"--cost", "PARSELST.CFG", "--country", "1000", "1-1"},
       "option --country takes a country calling code from 1 to 999, not \"1000\""},
      {{"--country", "31", "1:120"}, "option --country goes with --cost"},
      {{"--cost"}, "option --cost needs a value (COSTFILE)"},
      {{"--cost="}, "option --cost needs a file name"},
  };
  for (const Case& c : cases) {
    RunResult r = Lookup(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.line;
    // The whole of standard error is compared, so each refusal is exactly one message and the
    // pointer to --help, with nothing before or after.
    EXPECT_EQ(r.err, "nodelookup: " + c.line + "\nTry 'nodelookup --help' for more information.\n");
    EXPECT_EQ(r.out, "");
  }
  // A lone "-" is no option: an operand, here no address.
  RunResult r = Lookup({"-"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "nodelookup: \"-\" is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)\n");
  // A terminal would obey these bytes and change its window title. The message must show them as
  // \x1b and \x07 instead.
  r = Lookup({"\x1b]0;owned\a"});
  EXPECT_EQ(r.err, "nodelookup: \"\\x1b]0;owned\\x07\" is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)\n");
  r = Lookup({long_arg});
  EXPECT_EQ(r.exit_code, 2);
  // The first 200 characters are quoted and "..." stands for the other 99800.
  EXPECT_EQ(r.err, "nodelookup: \"" + std::string(200, '7') + "...\" is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)\n");
  // Sends a long name and an escape character through the path of a file that cannot be opened,
  // whose message is built elsewhere than the one for a refused address. It too must be escaped
  // and stay below 300 bytes.
  r = Lookup({"--index", "X\x1b" + long_arg, "1:1"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_LT(r.err.size(), 300u) << r.err.size();
  // A zone that the index does not hold is named as a zone.
  r = Lookup({"7:", "1:120/999"});
  // The first address not found does not end the run: both are reported, in the order given, and
  // the code stays 1.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "nodelookup: zone 7 is not in KELMORN.DAT (nodelookup --stats lists its zones)\n"
                   "nodelookup: 1:120/999: not in KELMORN.DAT\n");
}

// An address given to --cost is looked up and the phone of its nodelist
// line costed; the cost is the one KELMORN gave the record.
TEST_F(NodelookupRun, CostOfAnAddressIsThatOfItsNodelistPhone) {
  SampleBoard();
  // Asks once by address and once by the phone number that the address has, so that both rows must
  // agree.
  RunResult r = Lookup({"--cost", "PARSELST.CFG", "1:120/100", "1-213-555-0100"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_TRUE(lines[0].starts_with("1:120/100  1-213-555-0100  ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("           1-213-555-0100  ")) << lines[1];
  // The first column is 11 wide, the 9 characters of "1:120/100" and two blanks, and is blank in
  // the row of a bare number. Behind it the phone, the cost and the rule must be the same.
  EXPECT_EQ(lines[0].substr(11), lines[1].substr(11));
  std::vector<Json> net = JsonLines(Lookup({"--json", "2:"}).out);
  std::vector<Json> costs = JsonLines(Lookup({"--cost", "PARSELST.CFG", "--json", "2:"}).out);
  // Equal sizes let the loop pair the two answers by position: --cost on a zone must give one line
  // for each entry in the order of a plain lookup.
  ASSERT_EQ(costs.size(), net.size());
  for (std::size_t i = 0; i < net.size(); ++i) {
    EXPECT_EQ(costs[i]["address"].text, net[i]["address"].text);
    EXPECT_EQ(costs[i]["phone"].text, net[i]["phone"].text);
    EXPECT_EQ(costs[i]["cost"].number, net[i]["cost"].number) << net[i]["address"].text;
  }
  r = Lookup({"--cost", "PARSELST.CFG", "9:1/1", "1-1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "nodelookup: 9:1/1: not in KELMORN.DAT\n");
  // The address not found gives no row, but the phone number after it is still costed.
  EXPECT_EQ(Lines(r.out).size(), 1u);
  fs::remove(work_ / formats::kIndexFileName);
  r = Lookup({"--cost", "PARSELST.CFG", "1:120/100"});
  // An address needs the index to find its phone, so without one the run fails with 2.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("cannot open KELMORN.DAT"), std::string::npos) << r.err;
  EXPECT_EQ(Lookup({"--cost", "PARSELST.CFG", "1-1"}).exit_code, 0);  // phone numbers need no index
}

// --country: the first COST number goes to the numbers of the board's own
// country. With each real table, the nodes of its country that no prefix
// matches get it instead of the international cost.
TEST_F(NodelookupRun, CountryGivesTheOwnCountryTheFirstCost) {
  fs::path data = SHARED_DATA_DIR;
  if (!fs::is_directory(data / "nodelists")) GTEST_SKIP() << "no real nodelists in " << SHARED_DATA_DIR;
  struct Case {
    const char* table;
    const char* list;
    const char* country;
    int own, other;  // the COST line's two numbers
    std::size_t nodes;  // phone numbers of the country in the list that no prefix matches
    const char* abroad;  // a "1-" number no prefix matches, or nothing
  } cases[] = {
      {"luxxo.ctl", "spool-fidonet-nodepatch/nodelist.362", "352", 5, 125, 21, nullptr},
      {"FDNODE.CTL", "lshw-cfido_nodelist/NODELIST.346", "86", 35, 350, 162, "1-212-555"},
      {"netherl.ctl", "spool-fidonet-nodepatch/nodelist.003", "31", 20, 230, 0, "1-212-555"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    // The list is read as raw bytes here, so the phones do not depend on how nodelookup itself
    // reads a list.
    const std::string list = ReadBytes(data / "nodelists" / c.list), table = (data / "costfiles" / c.table).string();
    std::vector<std::string> phones;
    // Searches for a comma, the country code and a hyphen, such as ",31-", so the code must begin
    // a field and be complete: neither ",131-" nor ",310-" matches. The phone then runs from
    // behind the comma to the next one.
    for (std::size_t at = list.find(std::string(",") + c.country + "-"); at != std::string::npos;
         at = list.find(std::string(",") + c.country + "-", at + 1))
      phones.push_back(list.substr(at + 1, list.find(',', at + 1) - at - 1));
    ASSERT_FALSE(phones.empty());
    std::vector<std::string> args = {"--cost", table, "--json"};
    args.insert(args.end(), phones.begin(), phones.end());
    std::vector<Json> plain = JsonLines(Lookup(args).out);
    // Goes in behind the table's name, in front of --json and the phones. The same phones are thus
    // costed twice, without and with the country, and compared by position.
    args.insert(args.begin() + 2, {"--country", c.country});
    std::vector<Json> own = JsonLines(Lookup(args).out);
    ASSERT_EQ(plain.size(), phones.size());
    ASSERT_EQ(own.size(), phones.size());
    std::size_t fallen = 0;
    for (std::size_t i = 0; i < phones.size(); ++i) {
      // A prefix of the table outranks the country, so such a number must cost the same in both
      // runs. The others count as fallen back.
      if (plain[i]["prefix"].kind == Json::kString) {
        EXPECT_EQ(own[i]["cost"].number, plain[i]["cost"].number) << phones[i];
        continue;
      }
      ++fallen;
      // A number with no prefix costs the table's second number without --country and its first
      // with it: with luxxo.ctl, 125 becomes 5.
      EXPECT_EQ(plain[i]["cost"].number, c.other) << phones[i];
      EXPECT_EQ(own[i]["cost"].number, c.own) << phones[i];
      EXPECT_EQ(own[i]["fallback"].text, std::string(c.country) + "-");
    }
    // Zero in the table of cases means that the count is not checked for that list, not that none
    // is expected.
    if (c.nodes != 0) {
      EXPECT_EQ(fallen, c.nodes);
    }
    if (c.abroad == nullptr) continue;
    // With another country, a "1-" number is international.
    EXPECT_EQ(Lookup({"--cost", table, "--country", c.country, c.abroad}).out,
              std::string(c.abroad) + "  " + std::to_string(c.other) + "  fall-back\n");
    // Without --country a "1-" number gets the first cost; the check above shows it at the second
    // once another country is the own one.
    EXPECT_EQ(Lookup({"--cost", table, c.abroad}).out,
              std::string(c.abroad) + "  " + std::to_string(c.own) + "  fall-back for 1- numbers\n");
  }
}

// ---- Any nodelist read whole, without an index.

// A real list under data, copied into the scratch directory as name; false
// when the data is absent.
bool CopyList(const fs::path& work, const std::string& rel, const std::string& name, std::string* bytes = nullptr) {
  // Unlike RealList this takes a path below the data directory itself, keeps the name it is given
  // and builds no index. bytes receives the content when a caller wants it.
  const fs::path from = fs::path(SHARED_DATA_DIR) / rel;
  if (!fs::is_regular_file(from)) return false;
  fs::copy_file(from, work / name);
  if (bytes) *bytes = ReadBytes(from);
  return true;
}

constexpr char kFsxnet[] = "othernets/fsxnet/FSXNET.233";
constexpr char kFidonet[] = "nodelists/spool-fidonet-nodepatch/nodelist.362";

// A macro for the same reason as REAL_LIST: the skip must return from the test itself.
#define COPY_LIST(rel, name, ...) \
  if (!CopyList(work_, rel, name, ##__VA_ARGS__)) GTEST_SKIP() << "no " << rel << " in " << SHARED_DATA_DIR

// Columns of a UTF-8 line.
std::size_t Columns(const std::string& s) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: an e with an accent
  // takes two bytes and counts as one. Every character counts as one column, whatever its width on
  // a screen.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The entry lines of a list (no comment, seven fields or more, a kind of
// entry), their fields split by commas: the plain reading a test checks
// against.
std::vector<std::vector<std::string>> EntryLines(const std::string& list) {
  // Written apart from the program's own reader, so that counts and fields can be compared with a
  // second reading. A Ctrl-Z ends the list, and runs of CR and LF count as one line end, so blank
  // lines disappear.
  std::vector<std::vector<std::string>> lines;
  std::size_t start = 0;
  while (start < list.size() && list[start] != '\x1a') {
    std::size_t end = list.find_first_of("\r\n\x1a", start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    start = end;
    while (start < list.size() && (list[start] == '\r' || list[start] == '\n')) ++start;
    if (line.empty() || line[0] == ';') continue;
    std::vector<std::string> f = LineFieldsAt(line, 0);
    std::string kind = f[0];
    for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The kind is empty for a plain node. Lines with fewer than seven fields are passed over, so
    // callers may read f[0] to f[6] unchecked.
    if (f.size() < 7 || (kind != "" && kind != "ZONE" && kind != "REGION" && kind != "HOST" && kind != "HUB" &&
                         kind != "PVT" && kind != "HOLD" && kind != "DOWN"))
      continue;
    lines.push_back(f);
  }
  return lines;
}

// Whether the fields after the seventh hold the flag (NAME or NAME:...),
// in any letter case (real lists write v34 for V34), also as a user flag of
// the older form (UV34).
bool LineHasFlag(const std::vector<std::string>& f, const std::string& name) {
  // The first seven fields are never flags; f[7] is the first that can be one.
  for (std::size_t i = 7; i < f.size(); ++i) {
    std::string flag = f[i];
    for (char& c : flag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Asking for INA accepts "INA" and "INA:net1.fsxnet.nz", and asking for V34 accepts "UV34". A
    // longer name that merely begins alike does not match. The name asked for must be in upper
    // case, as just the list's side is converted.
    if (flag == name || flag.starts_with(name + ":") || flag == "U" + name) return true;
  }
  return false;
}

// A list of FidoNet's and one of fsxNet's are read without an index:
// whatever their line ends, with or without a Ctrl-Z, the answers are the
// same; the text fits 80 columns, the JSON carries every field and the
// flags as a list, user flags apart; --domain names the network.
TEST_F(NodelookupRun, AnyListIsReadWithoutAnIndex) {
  std::string list;
  COPY_LIST(kFsxnet, "FSXNET.233", &list);
  RunResult r = Lookup({"--nodelist", "FSXNET.233", "21:1/100"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "21:1/100  Hub  Risa HUB  Paul Hayton  Dunedin NZL\n");
  EXPECT_EQ(Lookup({"--nodelist", "FSXNET.233", "--domain", "fsxnet", "21:1/100"}).out,
            "21:1/100@fsxnet  Hub  Risa HUB  Paul Hayton  Dunedin NZL\n");
  std::vector<Json> j = JsonLines(Lookup({"--nodelist", "FSXNET.233", "--json", "--domain", "fsxnet", "21:1/100"}).out);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["domain"].text, "fsxnet");
  EXPECT_EQ(j[0]["flags"].text, "CM,MO,INA:net1.fsxnet.nz,IBN,SDS,PING,TRACE");
  // One item for each of the seven flags in the text above. INA at position 2 is split at its
  // colon into name and value; IBN at 3 has no value and gives null, not an empty text.
  ASSERT_EQ(j[0]["flag_list"].items.size(), 7u);
  EXPECT_EQ(j[0]["flag_list"].items[2]["name"].text, "INA");
  EXPECT_EQ(j[0]["flag_list"].items[2]["value"].text, "net1.fsxnet.nz");
  EXPECT_EQ(j[0]["flag_list"].items[3]["value"].kind, Json::kNull);
  EXPECT_TRUE(j[0]["user_flags"].items.empty());

  const std::vector<Json> all = JsonLines(Lookup({"--nodelist", "FSXNET.233", "--json", "21:"}).out);
  // Asking for the whole zone must give one answer for each entry line, so none is lost or
  // doubled.
  EXPECT_EQ(all.size(), EntryLines(list).size());
  ExpectFieldsOfTheirLines(all, list);
  r = Lookup({"--nodelist", "FSXNET.233", "21:"});
  for (const std::string& line : Lines(r.out)) EXPECT_LE(Columns(line), 80u) << line;
  EXPECT_EQ(Lines(r.out).size(), all.size());

  // Other line ends, no Ctrl-Z: the same entries.
  std::string lf, cr;
  // Copies the text up to the last Ctrl-Z twice, once without the CRs and once without the LFs.
  // The offsets differ from the original's in the first copy and in the second, so the loop below
  // compares addresses, line numbers and flags but not offsets.
  for (char c : list.substr(0, list.rfind('\x1a'))) {
    if (c != '\r') lf += c;
    if (c != '\n') cr += c;
  }
  for (const auto& [name, bytes] : {std::pair{"LF.233", lf}, {"CR.233", cr}}) {
    WriteBytes(work_ / name, bytes);
    std::vector<Json> same = JsonLines(Lookup({"--nodelist", name, "--json", "21:"}).out);
    ASSERT_EQ(same.size(), all.size()) << name;
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(same[i]["address"].text, all[i]["address"].text);
      EXPECT_EQ(same[i]["line"].number, all[i]["line"].number);
      EXPECT_EQ(same[i]["flags"].text, all[i]["flags"].text);
    }
  }

  // The user flags after U, apart; the older UENC form too.
  std::string fido;
  COPY_LIST(kFidonet, "COPY.362", &fido);
  j = JsonLines(Lookup({"--nodelist", "COPY.362", "--json", "2:2432/885", "1:102/100"}).out);
  ASSERT_EQ(j.size(), 2u);
  // The line of this node ends in "CM,XA,MO,V34,U,X75": four ordinary flags, and X75 apart because
  // it follows the U. The U itself is a separator and appears in neither list.
  ASSERT_EQ(j[0]["user_flags"].items.size(), 1u);
  EXPECT_EQ(j[0]["user_flags"].items[0]["name"].text, "X75");
  EXPECT_EQ(j[0]["flag_list"].items.size(), 4u);
}

// A NODELIST.nnn with its index is looked up through the index, as ever;
// the same list under another name is read whole, and gives the same
// entries in the same order.
TEST_F(NodelookupRun, TheListReadWholeAnswersAsItsIndexDoes) {
  REAL_LIST("spool-fidonet-nodepatch/nodelist.362");
  // The copy has the same bytes under a name that does not belong to the index, so it is read
  // whole. Both ways can then be compared entry by entry.
  fs::copy_file(work_ / "NODELIST.362", work_ / "OTHER.362");
  for (const char* a : {"2:280", "2:2432", "1:", "3:"}) {
    std::vector<Json> indexed = JsonLines(Lookup({"--nodelist", "NODELIST.362", "--json", a}).out);
    std::vector<Json> read = JsonLines(Lookup({"--nodelist", "OTHER.362", "--json", a}).out);
    ASSERT_EQ(read.size(), indexed.size()) << a;
    ASSERT_FALSE(read.empty());
    // A cost comes from the index, so a number here and a null below prove that the two runs
    // really took different ways.
    EXPECT_EQ(indexed[0]["cost"].kind, Json::kNumber);
    EXPECT_EQ(read[0]["cost"].kind, Json::kNull);
    for (std::size_t i = 0; i < read.size(); ++i) {
      ASSERT_EQ(read[i]["address"].text, indexed[i]["address"].text) << a << " " << i;
      EXPECT_EQ(read[i]["offset"].number, indexed[i]["offset"].number);
      EXPECT_EQ(read[i]["sysop"].text, indexed[i]["sysop"].text);
    }
    // The short text form shows no cost, so both ways must print it identically.
    EXPECT_EQ(Lookup({"--nodelist", "OTHER.362", a}).out, Lookup({"--nodelist", "NODELIST.362", a}).out) << a;
  }
  // An index of another day is not taken for this list.
  fs::copy_file(work_ / "NODELIST.362", work_ / "NODELIST.355");
  // The name has the ending 355 while the index was built from day 362. The null cost shows that
  // the list was read without it, even though both lie in the same directory and the bytes are the
  // same.
  EXPECT_EQ(JsonLines(Lookup({"--nodelist", "NODELIST.355", "--json", "2:280/0"}).out)[0]["cost"].kind, Json::kNull);
}

// --find matches system, sysop and location in any case, "_" as a blank,
// inside the address patterns given.
TEST_F(NodelookupRun, FindAKnownSysop) {
  COPY_LIST(kFidonet, "NODELIST.362");
  struct Case {
    std::vector<std::string> args;
    // Zero stands for a search that must find nothing: exit code 1, and a message instead of
    // answers.
    std::size_t at_least;  // entries found
  } cases[] = {
      {{"--find", "thomas_LIENKAMP"}, 1},
      {{"--find", "Thomas Lienkamp", "2:2432"}, 1},
      {{"--find", "warendorf", "2:"}, 1},
      {{"--find", "lienkamp", "1:", "3:"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--nodelist", "NODELIST.362", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Lookup(args);
    std::vector<Json> found = JsonLines(r.out);
    EXPECT_EQ(r.exit_code, c.at_least ? 0 : 1) << r.err;
    EXPECT_GE(found.size(), c.at_least);
    if (c.at_least == 0) {
      EXPECT_EQ(r.err, "nodelookup: no entry of NODELIST.362 matches\n");
      continue;
    }
    bool seen = false;
    // Other entries may match as well; the known one has to be among them.
    for (const Json& e : found) seen = seen || e["address"].text == "2:2432/885";
    EXPECT_TRUE(seen) << r.out;
  }
  // Every answer holds the text; every line that holds it is answered.
  std::vector<Json> found = JsonLines(Lookup({"--nodelist", "NODELIST.362", "--json", "--find", "moscow"}).out);
  std::size_t lines = 0;
  for (const std::vector<std::string>& f : EntryLines(ReadBytes(work_ / "NODELIST.362"))) {
    // The three fields are joined by newlines, so a match cannot run from the end of one field
    // into the next. They are system, location and sysop, the fields that --find searches.
    std::string text = f[2] + "\n" + f[3] + "\n" + f[4];
    for (char& c : text) c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lines += text.find("moscow") != std::string::npos;
  }
  // Rules out that both counts agree because both are near zero.
  EXPECT_GT(found.size(), 100u);
  EXPECT_EQ(found.size(), lines);
}

// --flag counts agree with a plain count of the lines that carry the flag.
TEST_F(NodelookupRun, FlagCountsAgreeWithTheListsLines) {
  std::string fsx, fido, ibn;
  COPY_LIST(kFsxnet, "FSXNET.233", &fsx);
  COPY_LIST(kFidonet, "NODELIST.362", &fido);
  COPY_LIST("nodelists/Mithgol-node-fidonet-nodelist/NODELIST.122", "NODELIST.122", &ibn);
  struct Case {
    const char* list;
    const std::string* bytes;
    std::vector<std::string> flags;
  } cases[] = {
      {"FSXNET.233", &fsx, {"IBN"}},
      {"FSXNET.233", &fsx, {"IBN", "INA"}},
      {"NODELIST.122", &ibn, {"IBN"}},
      {"NODELIST.122", &ibn, {"IBN", "INA"}},
      {"NODELIST.362", &fido, {"CM", "V34"}},
  };
  for (const Case& c : cases) {
    std::size_t plain = 0;
    for (const std::vector<std::string>& f : EntryLines(*c.bytes)) {
      // Several --flag options narrow the search: an entry must carry all of them, so {"IBN",
      // "INA"} counts lines that have both.
      bool all = true;
      for (const std::string& flag : c.flags) all = all && LineHasFlag(f, flag);
      plain += all;
    }
    std::vector<std::string> args = {"--nodelist", c.list, "--json"};
    for (const std::string& flag : c.flags) args.insert(args.end(), {"--flag", flag});
    std::vector<Json> found = JsonLines(Lookup(args).out);
    // A flag that no line carries would make the comparison below agree on zero and prove nothing.
    EXPECT_GT(plain, 0u) << c.list << " " << c.flags[0];
    EXPECT_EQ(found.size(), plain) << c.list << " " << c.flags[0];
  }
  // A value must match; a name with a pattern.
  std::vector<Json> ina = JsonLines(Lookup({"--nodelist", "FSXNET.233", "--json", "--flag", "ina:NET1.fsxnet.nz", "21:1"}).out);
  ASSERT_FALSE(ina.empty());
  for (const Json& e : ina) {
    EXPECT_EQ(e["net"].number, 1);
    EXPECT_NE(e["flags"].text.find("INA:net1.fsxnet.nz"), std::string::npos);
  }
}

// An RFC 4180 reader: records of fields, quoted fields with doubled
// quotes, CR LF between records.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text, bool* ok) {
  // Reads strictly and reports through ok, so a fault of the export cannot be smoothed over. Each
  // round of the loop reads one field; the byte after it decides whether the record goes on.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  std::size_t i = 0;
  *ok = true;
  while (i < text.size()) {
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '"') {
          // Inside quotes a doubled quote stands for one, and a single quote ends the field: "a
          // ""b""" is read as a "b". Commas and line ends in between belong to the field.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
          } else {
            break;
          }
        } else {
          field += text[i];
        }
      }
      // The text ended before the closing quote.
      if (i >= text.size()) *ok = false;
      ++i;
    }
    while (i < text.size() && text[i] != ',' && text[i] != '\r') {
      // An unquoted field may hold neither a quote nor a bare LF. Text after a closing quote is
      // read by this loop too, so a stray quote there is caught as well.
      if (text[i] == '"' || text[i] == '\n') *ok = false;
      field += text[i++];
    }
    row.push_back(field);
    field.clear();
    // The record goes on, and the next round adds a field even if it is empty: "a," before CR LF
    // gives "a" and "".
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    // Each record, the last one too, must end in CR LF.
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') i += 2;
    else *ok = false;
    rows.push_back(row);
    row.clear();
  }
  return rows;
}

// --export csv, read back: one row for every entry line with its fields
// (underscores as blanks) and flags, and the cost KELMORN gave it.
TEST_F(NodelookupRun, ExportedCsvReadsBackAsTheListsFields) {
  REAL_LIST("spool-fidonet-nodepatch/nodelist.362");
  COPY_LIST(kFsxnet, "FSXNET.233");
  for (const char* name : {"NODELIST.362", "FSXNET.233"}) {
    SCOPED_TRACE(name);
    const std::string list = ReadBytes(work_ / name);
    RunResult r = Lookup({"--export", "csv", "--cost", "netherl.ctl", "--nodelist", name, "--domain", "net"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    bool ok = false;
    std::vector<std::vector<std::string>> rows = ReadCsv(r.out, &ok);
    ASSERT_TRUE(ok);
    const std::vector<std::vector<std::string>> lines = EntryLines(list);
    // One row more than the entry lines, for the header; so row i below belongs to line i - 1.
    ASSERT_EQ(rows.size(), lines.size() + 1);
    const std::vector<std::string> header = {"domain", "address", "zone", "net",   "node",  "kind",
                                             "region", "hub",     "line", "system", "location", "sysop",
                                             "phone",  "speed",   "flags", "user_flags", "cost"};
    EXPECT_EQ(rows[0], header);
    std::map<std::string, std::size_t> col;
    // Columns are looked up by name from here on, so the checks do not depend on counted
    // positions.
    for (std::size_t i = 0; i < header.size(); ++i) col[header[i]] = i;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const std::vector<std::string>& row = rows[i];
      const std::vector<std::string>& f = lines[i - 1];
      ASSERT_EQ(row.size(), header.size()) << i;
      EXPECT_EQ(row[col["domain"]], "net");
      EXPECT_EQ(row[col["system"]], Blanks(f[2])) << i;
      EXPECT_EQ(row[col["location"]], Blanks(f[3])) << i;
      EXPECT_EQ(row[col["sysop"]], Blanks(f[4])) << i;
      EXPECT_EQ(row[col["phone"]], f[5]) << i;
      EXPECT_EQ(row[col["speed"]], f[6]) << i;
      std::string flags;
      // The list's own flags joined again without empty fields, since two commas in a row carry no
      // flag.
      for (std::size_t k = 7; k < f.size(); ++k)
        if (!f[k].empty()) flags += (flags.empty() ? "" : ",") + f[k];
      std::string rejoined = row[col["flags"]];
      const std::string& user = row[col["user_flags"]];
      // Puts the two columns together as a list would write them: "CM" and "X75" become
      // "CM,U,X75".
      if (!user.empty()) rejoined += (rejoined.empty() ? "U," : ",U,") + user;
      // Lines with a flag that begins with U are left out, because user flags can be written in
      // more than one way and would not come back letter for letter.
      if (flags.find(",U") == std::string::npos && !flags.starts_with("U")) {
        EXPECT_EQ(rejoined, flags) << i;
      }
      // Every row has a cost, also those of the list that has no index: --cost works it out from
      // the table.
      EXPECT_FALSE(row[col["cost"]].empty());
    }
    // JSON export: the same entries, one object a line.
    std::vector<Json> j = JsonLines(Lookup({"--export", "json", "--nodelist", name}).out);
    ASSERT_EQ(j.size(), lines.size());
    EXPECT_EQ(j.back()["address"].text, rows.back()[col["address"]]);
    // This export was given no cost table, so its cost is null.
    EXPECT_EQ(j.back()["cost"].kind, Json::kNull);
  }
  // The costs are those of the index.
  std::vector<Json> net = JsonLines(Lookup({"--json", "2:2432"}).out);
  bool ok = false;
  std::vector<std::vector<std::string>> rows =
      ReadCsv(Lookup({"--export", "csv", "--cost", "netherl.ctl", "--nodelist", "NODELIST.362", "2:2432"}).out, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(rows.size(), net.size() + 1);
  std::map<std::string, std::string> cost;
  // Column 1 is the address and the last one the cost. The map lets the index's entries be checked
  // without relying on the order of the rows.
  for (std::size_t i = 1; i < rows.size(); ++i) cost[rows[i][1]] = rows[i].back();
  for (const Json& e : net) EXPECT_EQ(cost[e["address"].text], std::to_string(static_cast<int>(e["cost"].number)));
}

// --route: the entry, its hub, host, region and zone coordinator.
TEST_F(NodelookupRun, RouteGoesUpThroughHubHostRegionAndZone) {
  // Walks up from a node to its zone, as JSON steps. Region and zone have the same address here,
  // 21:21/0, and are told apart by their kind, so each must be found by its own line.
  COPY_LIST(kFsxnet, "FSXNET.233");
  std::vector<Json> j = JsonLines(Lookup({"--nodelist", "FSXNET.233", "--route", "21:1/101", "--json"}).out);
  struct Step {
    const char* role;
    const char* address;
    const char* kind;
  } want[] = {{"entry", "21:1/101", "Node"},
              {"hub", "21:1/100", "Hub"},
              {"host", "21:1/0", "Host"},
              {"region", "21:21/0", "Region"},
              {"zone", "21:21/0", "Zone"}};
  ASSERT_EQ(j.size(), std::size(want));
  for (std::size_t i = 0; i < j.size(); ++i) {
    EXPECT_EQ(j[i]["role"].text, want[i].role);
    EXPECT_EQ(j[i]["address"].text, want[i].address);
    EXPECT_EQ(j[i]["kind"].text, want[i].kind);
  }
  RunResult r = Lookup({"--nodelist", "FSXNET.233", "--route", "21:1/100"});
  EXPECT_EQ(r.exit_code, 0);
  // Entry, host, region and zone: the step for a hub is left out rather than shown empty.
  EXPECT_EQ(Lines(r.out).size(), 4u) << r.out;  // a hub has no hub above it
  EXPECT_TRUE(r.out.starts_with("entry   21:1/100  Hub ")) << r.out;
  // Mail to a Pvt node goes through its hub; a Down node gets none.
  r = Lookup({"--nodelist", "FSXNET.233", "--route", "21:1/103"});
  EXPECT_EQ(r.exit_code, 0);
  // The note goes to standard error and the route is still given, so the exit code stays 0.
  EXPECT_EQ(r.err, "nodelookup: 21:1/103 is Pvt: its mail goes through its hub\n");
  r = Lookup({"--nodelist", "FSXNET.233", "--route", "21:1/107"});
  EXPECT_EQ(r.err, "nodelookup: 21:1/107 is Down: no mail reaches it\n");
  // The route is printed for a Down node too, with its kind in the first step.
  EXPECT_TRUE(r.out.starts_with("entry   21:1/107  Down ")) << r.out;
  r = Lookup({"--nodelist", "FSXNET.233", "--route", "21:9/9999"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "nodelookup: 21:9/9999: not in FSXNET.233\n");
}

// Nothing is set up here: the scratch directory is empty, so a refusal that came after an attempt
// to open a file would show a different message.
TEST_F(NodelookupRun, SearchExportAndRouteRefusals) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--export", "xml"}, "option --export takes csv or json, not \"xml\""},
      {{"--route", "2:5020"}, "option --route takes an address ZONE:NET/NODE, not \"2:5020\""},
      {{"--route", "2:5020/1", "2:5020"}, "unexpected argument \"2:5020\""},
      {{"--domain", "fido net", "1:1/1"},
       "option --domain takes a network name of letters, digits, \"-\", \"_\" and \".\", not \"fido net\""},
      {{"--flag", ":x"}, "option --flag takes a flag NAME or NAME:VALUE, not \":x\""},
      {{"--find", ""}, "option --find needs a text to find"},
      {{"--find", "x", "--stats"}, "options --find and --flag go with addresses or --export"},
      {{"--long", "--json", "1:1"}, "option --long cannot go with --json"},
      {{"--export", "csv", "--json"}, "option --json cannot go with --export (--export json)"},
      {{"--export", "csv", "--verify"}, "option --verify cannot go with --export"},
      {{"--domain", "x", "--stats"}, "option --domain goes with addresses, --find, --flag, --route, --export, --connect or --binkd"},
  };
  for (const Case& c : cases) {
    RunResult r = Lookup(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.line;
    EXPECT_EQ(r.err, "nodelookup: " + c.line + "\nTry 'nodelookup --help' for more information.\n");
  }
  RunResult r = Lookup({"--nodelist", "NONE.233", "--find", "x"});
  EXPECT_EQ(r.exit_code, 2);
  // Arguments in order but no such file: the code is again 2, yet the pointer to --help is
  // missing, as the command line was not at fault.
  EXPECT_EQ(r.err, "nodelookup: cannot open NONE.233: No such file or directory\n");
  // Without --nodelist the export depends on the index, which does not exist here either.
  r = Lookup({"--export", "csv"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("cannot open KELMORN.DAT"), std::string::npos) << r.err;
}

// --changes OLD NEW: the entries new, gone and changed from one list to the
// other, as text and as JSON Lines; its refusals.
TEST_F(NodelookupRun, ChangesOfTwoLists) {
  const std::string head = ";A Test Nodelist -- Day number 001 : 00000\r\n";
  // The two lists differ in nodes 5 and 7. Node 5 becomes Hold, gets a longer sysop name and swaps
  // XA for IBN; node 7 is gone and node 9 takes its line. Zone and host are the same and must not
  // be reported.
  const std::string a = head +
                        "Zone,1,North_America,Ann_Arbor_MI,Zone_Coordinator,1-313-555-0100,9600,CM\r\n"
                        "Host,120,Detroit_Net,Detroit_MI,Host_Person,1-313-555-0120,9600,CM\r\n"
                        ",5,Fifth,Detroit_MI,Sam,1-313-555-0125,9600,XA\r\n"
                        ",7,Seventh,Detroit_MI,Pat,1-313-555-0127,9600\r\n";
  const std::string b = head +
                        "Zone,1,North_America,Ann_Arbor_MI,Zone_Coordinator,1-313-555-0100,9600,CM\r\n"
                        "Host,120,Detroit_Net,Detroit_MI,Host_Person,1-313-555-0120,9600,CM\r\n"
                        "Hold,5,Fifth,Detroit_MI,Sam_Smith,1-313-555-0125,9600,IBN\r\n"
                        ",9,Ninth,Detroit_MI,Nia,1-313-555-0129,9600\r\n";
  WriteBytes(work_ / "OLD.001", a);
  WriteBytes(work_ / "NEW.008", b);
  RunResult r = Lookup({"--changes", "OLD.001", "NEW.008"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The text names a changed field such as sysop without its values, but shows both kinds and the
  // flags that came and went.
  EXPECT_EQ(r.out,
            "OLD.001  ->  NEW.008\n"
            "1 new, 1 gone, 1 changed\n"
            "changed  1:120/5  kind Node->Hold, sysop, flags +IBN -XA\n"
            "gone     1:120/7  Node    Seventh\n"
            "new      1:120/9  Node    Ninth\n");
  r = Lookup({"--changes", "--json", "OLD.001", "NEW.008"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The JSON gives old and new values of each changed field and keeps the flags out of "fields",
  // in lists of their own. The last object holds the totals and is told from the changes by having
  // no "change" member.
  EXPECT_EQ(r.out,
            "{\"address\":\"1:120/5\",\"change\":\"changed\",\"old_line\":4,\"line\":4,\"fields\":{\"kind\":{\"old\":"
            "\"Node\",\"new\":\"Hold\"},\"sysop\":{\"old\":\"Sam\",\"new\":\"Sam Smith\"}},\"flags_added\":[\"IBN\"],"
            "\"flags_removed\":[\"XA\"],\"user_flags_added\":[],\"user_flags_removed\":[]}\n"
            "{\"address\":\"1:120/7\",\"change\":\"gone\",\"line\":5,\"kind\":\"Node\",\"system\":\"Seventh\"}\n"
            "{\"address\":\"1:120/9\",\"change\":\"new\",\"line\":5,\"kind\":\"Node\",\"system\":\"Ninth\"}\n"
            "{\"old\":\"OLD.001\",\"new\":\"NEW.008\",\"new_entries\":1,\"gone\":1,\"changed\":1,\"duplicates\":0}\n");
  // A list against itself: nothing.
  r = Lookup({"--changes", "OLD.001", "OLD.001"});
  EXPECT_EQ(r.out, "OLD.001  ->  OLD.001\n0 new, 0 gone, 0 changed\n");
  // Names too long for the line are shown as their file names.
  const std::string deep = std::string(70, 'd');
  fs::create_directory(work_ / deep);
  WriteBytes(work_ / deep / "NEW.008", b);
  r = Lookup({"--changes", "OLD.001", deep + "/NEW.008"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "OLD.001  ->  NEW.008");
  r = Lookup({"--changes", "OLD.001", "NONE.008"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "nodelookup: cannot open NONE.008: No such file or directory\n");
  // Both lists are opened before anything is written, so a missing second list leaves no heading
  // behind.
  EXPECT_EQ(r.out, "");
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--changes", "OLD.001"}, "option --changes takes two lists, OLD NEW"},
      {{"--changes", "OLD.001", "NEW.008", "X"}, "option --changes takes two lists, OLD NEW"},
      {{"--changes", "--nodelist", "OLD.001", "OLD.001", "NEW.008"},
       "option --changes reads the two lists it is given, without --index or --nodelist"},
      {{"--changes", "--stats", "OLD.001", "NEW.008"}, "option --stats cannot go with --changes"},
      {{"--changes", "--long", "OLD.001", "NEW.008"}, "option --long goes with addresses, --find, --flag or --route"},
  };
  for (const Case& c : cases) {
    r = Lookup(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.line;
    EXPECT_EQ(r.err, "nodelookup: " + c.line + "\nTry 'nodelookup --help' for more information.\n");
  }
}

// The real week: the counts a plain comparison gives
// (formats/nodelist_changes_test.cc), every line within 80 columns, and in
// JSON one object a change.
TEST_F(NodelookupRun, ChangesOfTheRealWeek) {
  fs::path old_list, new_list;
  std::error_code ec;
  // Looks for the two lists by name at any depth. Errors go to ec instead of being thrown, so an
  // absent data directory ends the walk at once, both paths stay empty and the test is skipped.
  for (fs::recursive_directory_iterator it(SHARED_DATA_DIR, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() == "nodelist.362") old_list = it->path();
    if (it->path().filename() == "nodelist.003") new_list = it->path();
  }
  if (old_list.empty() || new_list.empty()) GTEST_SKIP() << "no nodelist.362 and nodelist.003 in " << SHARED_DATA_DIR;
  RunResult r = Lookup({"--changes", old_list.string(), new_list.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> text;
  for (std::string line; std::getline(lines, line);) text.push_back(line);
  // At least 514 lines: two of heading and one for each of the 512 changes. The number is a lower
  // bound for the text, while the JSON below must have exactly 513 lines, one for each change and
  // one for the totals.
  ASSERT_GE(text.size(), 2u + 49 + 165 + 298);
  EXPECT_EQ(text[0], "nodelist.362  ->  nodelist.003");
  EXPECT_EQ(text[1], "49 new, 165 gone, 298 changed");
  // Counted in characters and not bytes, so names with accents are not held to be too wide.
  for (const std::string& line : text) EXPECT_LE(Columns(line), 80u) << line;
  r = Lookup({"--changes", "--json", old_list.string(), new_list.string()});
  EXPECT_EQ(JsonLines(r.out).size(), 49u + 165 + 298 + 1);
}

}  // namespace
}  // namespace nodelookup
