// The strdump program run end to end: the round trip through STRCOMP (dump a
// data file as definitions, compile them, compare every slot) on the bundled
// samples and on generated files, the listing, the check of damaged files,
// and the exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/string_data.h"
#include "formats/string_ids.h"
#include "platform/version.h"
#include "strdump/dump.h"
#include "strdump/testing.h"

namespace strdump {
namespace {

using testing::DataFileOf;
using testing::RunResult;
using testing::RunStrcomp;
using testing::RunStrdump;
using testing::ScratchDir;
using testing::Slot;
namespace fs = std::filesystem;

const std::vector<platform::testing::EnvChange> kPlainLocale = {
    {"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANG", std::string("C")}};

// The definitions strdump writes for the data file, compiled by STRCOMP in a
// directory of their own (a message group beside an empty default file).
std::string CompiledBack(const std::string& group, const std::string& definitions) {
  ScratchDir dir("strdump_back");
  dir.Write(group + ".TXT", definitions);
  if (group.ends_with("MSG")) dir.Write(group.substr(0, group.size() - 3) + "DEF.TXT", "");
  RunResult r = RunStrcomp(dir);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Skipped"), std::string::npos) << r.out;
  return dir.Read(formats::DataFileName(group));
}

// Every slot of b has the body and flags of the same slot of a.
void ExpectSameSlots(const std::string& a, const std::string& b, const std::string& what) {
  std::optional<formats::SlotDirectory> da = formats::DirectoryOfFile(a), db = formats::DirectoryOfFile(b);
  ASSERT_TRUE(da && db) << what;
  for (int slot = 1; slot <= formats::kSlotCount; ++slot) {
    SCOPED_TRACE(what + ", slot " + std::to_string(slot));
    std::optional<std::string_view> body_a = formats::SlotBody(a, *da, slot), body_b = formats::SlotBody(b, *db, slot);
    EXPECT_EQ(body_a.has_value(), body_b.has_value());
    if (body_a && body_b) {
      EXPECT_EQ(*body_a, *body_b);
    }
    EXPECT_EQ(da->slots[slot - 1].flags, db->slots[slot - 1].flags);
  }
}

// Dumps the data file as definitions, compiles them, compares; gives the
// compiled file.
std::string RoundTrip(const ScratchDir& dir, const std::string& group) {
  std::string name = formats::DataFileName(group);
  RunResult dump = RunStrdump(dir, {"--definitions", name});
  EXPECT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_EQ(dump.err, "");
  std::string back = CompiledBack(group, dump.out);
  ExpectSameSlots(dir.Read(name), back, name);
  // The compiled file dumps to the same definitions.
  ScratchDir again("strdump_again");
  again.Write(name, back);
  EXPECT_EQ(RunStrdump(again, {"--definitions", name}).out, dump.out) << name;
  return back;
}

TEST(StrdumpRoundTrip, BundledSamples) {
  ScratchDir dir;
  for (auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "examples" / "strcomp"))
    fs::copy_file(e.path(), dir / e.path().filename().string());
  ASSERT_EQ(RunStrcomp(dir).exit_code, 0);
  for (int g = 1; g <= formats::kGroupCount; ++g) RoundTrip(dir, std::string(formats::GroupName(g)));
}

// A body of the pieces that the definition file has to take care over.
std::string GeneratedBody(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {
      "Hello, caller", " ", "*", "  *  ", "@@@", "x@@@", "@@@ ", "\x1B[1;33m", "\x1B[0m", "\n", std::string(1, '\0'),
      "\xC9\xCD\xCD\xBB", "\t", "*LOGON_ANSI", "*!", "\r\n", "\r\n", "\r\n", "\r\n"};
  std::string body;
  int count = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int i = 0; i < count; ++i) {
    if (std::uniform_int_distribution<int>(0, 30)(rng) == 0)
      body += std::string(std::uniform_int_distribution<std::size_t>(200, 900)(rng), 'w');
    else
      body += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
  }
  if (std::uniform_int_distribution<int>(0, 40)(rng) == 0) body = std::string(16380, 'm') + "\r\n@@";  // the limit
  if (body.size() > static_cast<std::size_t>(formats::kMaxStringSize)) body.resize(formats::kMaxStringSize);
  if (body.ends_with('\r')) body.pop_back();  // a CR LF cut in two
  return body;
}

TEST(StrdumpRoundTrip, GeneratedFiles) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 12; ++round) {
    std::string group(formats::GroupName(1 + round % formats::kGroupCount));
    bool first_set = formats::GroupIdentifierSet(formats::FindGroup(group)) == formats::IdentifierSet::kFirst;
    int last_slot = first_set ? formats::kFirstSetSize : formats::kIdentifierCount - formats::kFirstSetSize;
    std::vector<int> slots;
    for (int s = 1; s <= last_slot; ++s)
      if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) slots.push_back(s);
    if (!first_set) slots.push_back(100);  // a slot only the other set files in
    std::shuffle(slots.begin(), slots.end(), rng);
    std::vector<Slot> content;
    for (int s : slots)
      content.push_back(Slot{s, GeneratedBody(rng),
                             static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 1)(rng))});
    ScratchDir dir;
    std::string name = formats::DataFileName(group);
    dir.Write(name, DataFileOf(content));
    SCOPED_TRACE("round " + std::to_string(round) + ", " + group);
    // Bodies back to back in the file's order come back byte for byte.
    EXPECT_EQ(RoundTrip(dir, group), dir.Read(name));
  }
}

TEST(Strdump, ListsTheSlotsOfACompiledFile) {
  ScratchDir dir;
  dir.Write("mstrclr.txt",
            "*LOGON_NAME_ONLY\r\nEnter your name: @@@\r\n*\r\n*!chat_bell\r\nPaging \x1B[5m\xC4\r\n*\r\n");
  ASSERT_EQ(RunStrcomp(dir).exit_code, 0);
  RunResult r = RunStrdump(dir, {"MSTRCLR.DAT"}, kPlainLocale);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "MSTRCLR.DAT: group MSTRCLR, first identifier set, 2 slots defined, 1678 bytes\n"
            " 13  CHAT_BELL                                   14  !\n"
            "     Paging \\e[5m\\xC4\n"
            " 61  LOGON_NAME_ONLY                             17\n"
            "     Enter your name: \n");
  RunResult utf8 = RunStrdump(dir, {"MSTRCLR.DAT"}, {{"LC_ALL", std::string("C.UTF-8")}});
  EXPECT_NE(utf8.out.find("     Paging \\e[5m\xE2\x94\x80\n"), std::string::npos) << utf8.out;
  RunResult undefined = RunStrdump(dir, {"--undefined", "mstrclr.dat"});
  EXPECT_EQ(undefined.exit_code, 0);
  EXPECT_EQ(undefined.out.rfind("  1  ACCESS_DENIED_POST_CALL\n", 0), 0u);
  // Read as a group of the second set, slot 13 is another identifier.
  fs::copy_file(dir / "MSTRCLR.DAT", dir / "copy.dat");
  RunResult as_second = RunStrdump(dir, {"--group", "RSTRCLR", "copy.dat"});
  EXPECT_EQ(as_second.exit_code, 0);
  EXPECT_NE(as_second.out.find(" 13  FILE_INTERIOR_LISTING_HEADER "), std::string::npos) << as_second.out;
}

TEST(Strdump, ChecksDamagedFiles) {
  ScratchDir dir;
  std::string sound = DataFileOf({Slot{13, "Bell\r\n", 1}, Slot{61, "Name: ", 0}});
  dir.Write("MSTRCLR.DAT", sound);
  RunResult ok = RunStrdump(dir, {"--check", "MSTRCLR.DAT"});
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out + ok.err, "");

  dir.Write("MSTRCLR.DAT", sound.substr(0, sound.size() - 3));
  RunResult cut = RunStrdump(dir, {"--check", "MSTRCLR.DAT"});
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err,
            "MSTRCLR.DAT: slot 61: body of 6 bytes at offset 1653 runs past the end of the file (1656 bytes)\n");
  // The listing shows what can be read and ends with 1 too.
  RunResult listed = RunStrdump(dir, {"MSTRCLR.DAT"});
  EXPECT_EQ(listed.exit_code, 1);
  EXPECT_EQ(listed.err, cut.err);
  EXPECT_NE(listed.out.find("     Bell\n"), std::string::npos) << listed.out;
  RunResult defs = RunStrdump(dir, {"--definitions", "MSTRCLR.DAT"});
  EXPECT_EQ(defs.exit_code, 1);
  EXPECT_NE(defs.err.find("MSTRCLR.DAT: slot 61: its body lies outside the file; left out\n"), std::string::npos);

  dir.Write("MSTRCLR.DAT", sound.substr(0, 100));
  RunResult short_file = RunStrdump(dir, {"MSTRCLR.DAT"});
  EXPECT_EQ(short_file.exit_code, 1);
  EXPECT_EQ(short_file.out, "");
  EXPECT_EQ(short_file.err, "MSTRCLR.DAT: the file is 100 bytes, shorter than the directory of 1647\n");
}

// A file that is no string data file at all (text, or a nodelist): said so
// first, then 20 problems and a count of the rest, in every mode. A data
// file whose count alone is damaged is not called that.
TEST(Strdump, NoDataFileAtAllGetsTwentyProblemsAndACount) {
  ScratchDir dir;
  std::string text;
  while (text.size() < 40000) text += ";S Sample nodelist for Friday, January 3, 2025 -- Day number 003 : 12345\r\n";
  dir.Write("MSTRCLR.DAT", text);
  std::size_t problems = StructureFaults(text).size();
  ASSERT_GT(problems, kProblemsShown);
  for (const char* mode : {"--check", "--undefined", "--definitions"}) {
    SCOPED_TRACE(mode);
    RunResult r = RunStrdump(dir, {mode, "MSTRCLR.DAT"});
    EXPECT_EQ(r.exit_code, 1);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(r.err.substr(at, end - at));
    ASSERT_EQ(lines.size(), kProblemsShown + 2) << r.err;
    EXPECT_EQ(lines[0], "MSTRCLR.DAT: no string data file: the slot count is 21307, not 235, and 235 of the 235 "
                        "slots are faulty");
    EXPECT_EQ(lines[1], "MSTRCLR.DAT: the slot count is 21307, not 235");
    EXPECT_EQ(lines.back().rfind("MSTRCLR.DAT: ... and ", 0), 0u) << lines.back();
    if (std::string(mode) == "--check") {
      EXPECT_EQ(lines.back(), "MSTRCLR.DAT: ... and " + std::to_string(problems - kProblemsShown) + " more problems");
    }
  }
  // A sound file with its count damaged: one problem, and a data file still.
  std::string damaged = DataFileOf({Slot{13, "Bell\r\n", 1}});
  damaged[0] = '\x01';
  dir.Write("MSTRCLR.DAT", damaged);
  RunResult r = RunStrdump(dir, {"--check", "MSTRCLR.DAT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "MSTRCLR.DAT: the slot count is 1, not 235\n");
}

TEST(Strdump, UsageAndFileErrors) {
  ScratchDir dir;
  dir.Write("strings.dat", DataFileOf({}));
  dir.Write("x\x1b.dat", DataFileOf({}));
  fs::create_directory(dir / "rstrclr.dat");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err_start;
  } cases[] = {
      {{"MSTRMSG.DAT"}, 2, "strdump: cannot open MSTRMSG.DAT: No such file or directory\n"},
      {{"RSTRCLR.DAT"}, 2, "strdump: cannot open RSTRCLR.DAT: not a regular file\n"},
      // A name is quoted with its control bytes escaped, at most 200 characters.
      {{"MSTR\x1b[2J\x07.DAT"}, 2, "strdump: cannot open MSTR\\x1b[2J\\x07.DAT: No such file or directory\n"},
      {{std::string(300, 'N') + ".DAT"}, 2, "strdump: cannot open " + std::string(200, 'N') + "...: "},
      {{"x\x1b.dat"}, 2, "strdump: x\\x1b.dat is not named after a string group"},
      {{"strings.dat"}, 2,
       "strdump: strings.dat is not named after a string group; name its group with --group (MSTRMSG, MSTRCLR, "
       "TSTRMSG, RSTRCLR)\n"},
      {{"--group", "mstrmsg", "strings.dat"}, 0, ""},
      {{}, 2, "strdump: no string data file named\nUsage: strdump "},
      {{"--frobnicate", "strings.dat"}, 2, "strdump: unknown option \"--frobnicate\"\nUsage: strdump "},
      {{"--help"}, 0, ""},
      {{"--version"}, 0, ""},
  };
  for (const Case& c : cases) {
    RunResult r = RunStrdump(dir, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.err_start;
    EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start);
    if (c.err_start.empty()) {
      EXPECT_EQ(r.err, "");
    }
  }
  RunResult help = RunStrdump(dir, {"--help"});
  EXPECT_EQ(help.out.rfind("Usage: strdump ", 0), 0u);
  for (const char* option : {"--undefined", "--definitions", "--check", "--group NAME", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(RunStrdump(dir, {"--version"}).out, std::string("strdump ") + platform::kVersion + "\n");
}

}  // namespace
}  // namespace strdump
