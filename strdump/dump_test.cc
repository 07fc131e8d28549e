/*
 * Checks the dump steps and the command line reader on data built in memory. DataFileOf lays out a
 * data file from a few slots; most tests open it with OpenStringFile under a chosen group and
 * compare the text a step gives, while the structure tests overwrite or cut single bytes first.
 * DocumentExample is the small sound file that several of them share. Since a StringFile only
 * views its bytes, each test keeps them in a variable of its own for as long as it uses the
 * StringFile.
 */
#include "strdump/dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "strdump/cmdline.h"
#include "strdump/testing.h"

namespace strdump {
namespace {

using testing::DataFileOf;
using testing::Slot;

// The cases set CR LF pairs against a lone carriage return or line feed, including a carriage
// return as the last byte, where there is no next byte to pair it with. The zero byte case gives
// its length, since a string built from the bare literal would stop before that byte. The same
// high bytes are run with utf8 on and off: glyphs in one case, "\xNN" in the other.
TEST(VisibleBody, ControlBytesShown) {
  struct Case {
    std::string body;
    bool utf8;
    std::string shown;
  } cases[] = {
      {"Paging the operator...\r\n", true, "Paging the operator...\n"},
      {"\x1B[1;33mHi\x1B[0m", true, "\\e[1;33mHi\\e[0m"},
      {"a\rb\nc\r", true, "a\\x0Db\\x0Ac\\x0D"},
      {"\r\n\r\n", true, "\n\n"},
      {"tab\there\a\x7F", true, "tab\\x09here\\x07\\x7F"},
      {std::string("nul\0", 4), true, "nul\\x00"},
      {"C:\\BBS\\", true, "C:\\\\BBS\\\\"},
      {"\xC9\xCD\xBB \x82t\xE1", true, "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC3\xA9t\xC3\x9F"},
      {"\xC9\xCD\xBB \x82t\xE1", false, "\\xC9\\xCD\\xBB \\x82t\\xE1"},
      {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleBody(c.body, c.utf8), c.shown) << c.body;
}

// Covers both directory separators and mixed letter case, then the names that must give 0: another
// extension, none, something after it, an unknown name and a group name with a letter in front.
TEST(GroupOfFileName, NameDirectoryAndCase) {
  struct Case {
    const char* path;
    int group;
  } cases[] = {
      {"MSTRMSG.DAT", 1},     {"board/mstrclr.dat", 2}, {"C:\\BBS\\TstrMsg.Dat", 3}, {"/srv/bbs/RSTRCLR.DAT", 4},
      {"MSTRMSG.TXT", 0},     {"MSTRMSG", 0},           {"KELMORN.DAT", 0},          {"MSTRMSG.DAT.OLD", 0},
      {"XMSTRMSG.DAT", 0},    {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupOfFileName(c.path), c.group) << c.path;
}

// The example of the format document: MSTRCLR with slot 61 (17 bytes, no
// line end) and slot 13 (24 bytes, bang).
std::string DocumentExample() {
  // The bodies follow the 1647-byte directory in the order given, not by slot number: slot 61
  // takes 1647 to 1663 and slot 13 starts at 1664. Tests below count on these offsets.
  return DataFileOf({Slot{61, "Enter your name: ", 0}, Slot{13, "Paging the operator...\r\n", formats::kBangFlag}});
}

// The size is 1647 + 17 + 24 = 1688. A file with no slot defined is sound as well. The last check
// guards both limits: 16384 bytes is allowed, and so is an offset equal to the file's size when
// the body is empty.
TEST(StructureFaults, SoundFiles) {
  EXPECT_EQ(DocumentExample().size(), 1688u);
  EXPECT_TRUE(StructureFaults(DocumentExample()).empty());
  EXPECT_TRUE(StructureFaults(DataFileOf({})).empty());
  // A body of exactly the limit, and an empty one right at the end.
  EXPECT_TRUE(StructureFaults(DataFileOf({Slot{1, std::string(16384, 'x'), 0}, Slot{2, "", 0}})).empty());
}

TEST(StructureFaults, DamagedFiles) {
  // Overwrites bytes in place, so the size and all other entries stay as they were and a case
  // shows one fault alone.
  auto with = [](std::size_t at, std::string bytes) {
    std::string d = DocumentExample();
    d.replace(at, bytes.size(), bytes);
    return d;
  };
  // In an entry the offset takes the first four bytes, the length two more at +4, and the flags
  // one at +6, low byte first. Hence "\x01\x40" at +4 is 0x4001, or 16385. That case also adds
  // 16384 bytes to the file: slot 61 would otherwise run past the end and give a second fault.
  const std::size_t slot13 = formats::SlotEntryAt(13), slot61 = formats::SlotEntryAt(61);
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::string> faults;
  } cases[] = {
      {"empty file", "", {"the file is 0 bytes, shorter than the directory of 1647"}},
      {"cut inside the directory", DocumentExample().substr(0, 1000),
       {"the file is 1000 bytes, shorter than the directory of 1647"}},
      {"count", with(0, std::string("\xEA\x00", 2)), {"the slot count is 234, not 235"}},
      {"cut inside a body", DocumentExample().substr(0, 1680),
       {"slot 13: body of 24 bytes at offset 1664 runs past the end of the file (1680 bytes)"}},
      {"negative offset", with(slot13, std::string("\xFF\xFF\xFF\xFF", 4)), {"slot 13: body offset -1 is negative"}},
      {"offset inside the directory", with(slot61, std::string("\x10\x00\x00\x00", 4)),
       {"slot 61: body offset 16 lies inside the directory"}},
      {"length over the limit", with(slot61 + 4, std::string("\x01\x40", 2)) + std::string(16384, 'x'),
       {"slot 61: length 16385 is over the limit of 16384"}},
      {"flags", with(slot13 + 6, "\x03"), {"slot 13: flags 03 set bits other than the bang flag (01)"}},
      {"undefined with a length", with(formats::SlotEntryAt(5) + 4, "\x05"),
       {"slot 5: undefined (offset 0) but its length or flags are set"}},
      {"a slot no identifier is filed in", DataFileOf({Slot{200, "x", 0}}),
       {"slot 200: defined, but no identifier is filed in it"}},
  };
  // Whole lists are compared, so an extra message fails a case just as a missing one does. Offset
  // -1, for instance, must be called negative and not also be said to lie inside the directory.
  for (const Case& c : cases) EXPECT_EQ(StructureFaults(c.data), c.faults) << c.what;
}

TEST(SlotListing, DocumentExample) {
  std::string data = DocumentExample();
  StringFile f;
  ASSERT_TRUE(OpenStringFile(data, formats::FindGroup("MSTRCLR"), &f));
  // Slot 13 comes first although its body lies second in the file. Slot 61 has no line end of its
  // own, yet its line is ended in the listing; only the length, 17, tells the difference.
  EXPECT_EQ(SlotListing(f, "MSTRCLR.DAT", true),
            "MSTRCLR.DAT: group MSTRCLR, first identifier set, 2 slots defined, 1688 bytes\n"
            " 13  CHAT_BELL                                   24  !\n"
            "     Paging the operator...\n"
            " 61  LOGON_NAME_ONLY                             17\n"
            "     Enter your name: \n");
}

// Before the cut the file has 1647 + 0 + 14 + 1 = 1662 bytes. Slot 100 must still be counted and
// get its line, with a note in place of the body, while the empty slot 1 gets a line and nothing
// under it. The empty line inside slot 44 shows as a bare indent.
TEST(SlotListing, SecondSetBodyLinesAndBrokenSlots) {
  std::string data = DataFileOf({Slot{1, "", 0}, Slot{44, "\x1B[2J\r\n\r\nMenu\r\n", 0}, Slot{100, "x", 0}});
  data.resize(data.size() - 1);  // slot 100's body now runs past the end
  StringFile f;
  ASSERT_TRUE(OpenStringFile(data, formats::FindGroup("RSTRCLR"), &f));
  EXPECT_EQ(SlotListing(f, "R.DAT", false),
            "R.DAT: group RSTRCLR, second identifier set, 3 slots defined, 1661 bytes\n"
            "  1  BROWSE_HEADER_NORMAL                         0\n"
            " 44  USER_SPECIAL_FLAG_HELP                      14\n"
            "     \\e[2J\n"
            "     \n"
            "     Menu\n"
            "100  USER_BIRTHDAY                                1\n"
            "     (the body lies outside the file)\n");
}

// The file's name heads the listing and the definition file; a control
// byte in it is escaped (in the definition file a carriage return would
// otherwise start a line of its own, perhaps a header).
TEST(SlotListing, FileNameEscaped) {
  std::string data = DataFileOf({Slot{13, "Bell", 0}});
  StringFile f;
  ASSERT_TRUE(OpenStringFile(data, formats::FindGroup("MSTRCLR"), &f));
  // rfind from position 0 can match only at the very start, so a result of 0 means the text begins
  // with this prefix. The name's ESC comes out as "\x1b", not as the "\e" that VisibleBody uses
  // for bodies.
  EXPECT_EQ(SlotListing(f, "a\x1b[2J.dat", false).rfind("a\\x1b[2J.dat: group MSTRCLR", 0), 0u);
  EXPECT_EQ(DefinitionFile(f, "a\r*CHAT_END\r.dat").text.rfind("Definitions of a\\x0d*CHAT_END\\x0d.dat, ", 0), 0u);
}

// The same bytes are opened under two groups, which shows that the group alone chooses the set of
// identifiers.
TEST(UndefinedListing, TheGroupsSetInTableOrder) {
  std::string data = DocumentExample();
  StringFile f;
  ASSERT_TRUE(OpenStringFile(data, formats::FindGroup("MSTRMSG"), &f));
  std::string first = UndefinedListing(f);
  EXPECT_EQ(first.rfind("  1  ACCESS_DENIED_POST_CALL\n  2  ACCESS_DENIED_SECTION_PRIVILEGE\n", 0), 0u);
  EXPECT_EQ(first.find("CHAT_BELL"), std::string::npos);
  EXPECT_EQ(first.find("LOGON_NAME_ONLY\n"), std::string::npos);
  EXPECT_NE(first.find(" 62  LOGON_NAME_OR_HANDLE\n"), std::string::npos);
  // One line for each identifier: the first set has 191, and slots 13 and 61 are defined, which
  // leaves 189.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 189);
  ASSERT_TRUE(OpenStringFile(data, formats::FindGroup("TSTRMSG"), &f));
  std::string second = UndefinedListing(f);
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 43);  // slot 13 is defined
  EXPECT_EQ(second.find("FILE_INTERIOR_LISTING_HEADER"), std::string::npos);  // id 5013, slot 13
  EXPECT_EQ(second.rfind("  1  BROWSE_HEADER_NORMAL\n", 0), 0u);
}

// Slot 15 gathers the lines that cannot stand as they are: a "*", a "*" among spaces, one ending
// in the marker, and one too long to be read whole. Each must come out joined and followed by an
// empty line. The 600 characters split into 252 + 252 + 96.
TEST(DefinitionFile, LinesTheCompilerReadsBack) {
  std::string long_line(600, 'L');
  std::string data = DataFileOf({
      Slot{13, "Paging the operator...\r\n", formats::kBangFlag},
      Slot{61, "Enter your name: ", 0},
      Slot{14, "", 0},
      Slot{15, "*\r\n  *  \r\nends@@@\r\n" + long_line + "\r\n", 0},
  });
  StringFile f;
  ASSERT_TRUE(OpenStringFile(data, formats::FindGroup("MSTRCLR"), &f));
  Definitions defs = DefinitionFile(f, "MSTRCLR.DAT");
  EXPECT_TRUE(defs.faults.empty());
  std::string want =
      "Definitions of MSTRCLR.DAT, string group MSTRCLR, written by strdump.\r\n"
      "Saved as MSTRCLR.TXT, they compile back into the same slots; a message group wants an empty file of "
      "default definitions beside it.\r\n"
      "\r\n*!CHAT_BELL\r\nPaging the operator...\r\n*\r\n"
      "\r\n*LOGON_NAME_ONLY\r\nEnter your name: @@@\r\n*\r\n"
      "\r\n*CHAT_END\r\n*\r\n"
      "\r\n*CHAT_LEAVE_MESSAGE\r\n*@@@\r\n\r\n  *  @@@\r\n\r\nends@@@@@@\r\n\r\n" +
      std::string(252, 'L') + "@@@\r\n" + std::string(252, 'L') + "@@@\r\n" + std::string(96, 'L') + "@@@\r\n\r\n*\r\n";
  // Compared as a whole, so the order counts too: 13, 61, 14, 15, as the bodies lie in the file.
  EXPECT_EQ(defs.text, want);
}

// Slots 1, 2 and 200 are left out for three different reasons. Slot 3 stays: its flags 05 hold the
// bang bit and one that cannot be written, so it gets both a fault and a "*!" header.
TEST(DefinitionFile, SlotsNoDefinitionFileCanGive) {
  std::string data = DataFileOf({Slot{1, "lone\rCR", 0}, Slot{2, "Ctrl-Z \x1A", 0}, Slot{3, "ok", 0x05},
                                 Slot{200, "nobody's", 0}});
  StringFile f;
  ASSERT_TRUE(OpenStringFile(data, formats::FindGroup("MSTRCLR"), &f));
  Definitions defs = DefinitionFile(f, "MSTRCLR.DAT");
  EXPECT_EQ(defs.faults,
            (std::vector<std::string>{
                "slot 1: its body holds a carriage return without a line feed, which a definition file cannot hold; "
                "left out",
                "slot 2: its body holds a Ctrl-Z (1A), which ends a definition file; left out",
                "slot 3: flags 05 cannot be written; only the bang flag is kept",
                "slot 200: no identifier is filed in it; left out"}));
  // The identifiers of slots 1 and 2 both begin with ACCESS_DENIED, so this shows that neither a
  // header nor a body of theirs was begun.
  EXPECT_EQ(defs.text.find("ACCESS_DENIED"), std::string::npos);
  EXPECT_NE(defs.text.find("\r\n*!AUTO_MESSAGE_EDITOR_BAR\r\nok@@@\r\n*\r\n"), std::string::npos);
}

// Some cases turn on position: --help wins before or after a file name, and then no file is kept;
// after "--" even "--check" is a file name. A group name is taken in any letter case, after a
// space or after "=", and an empty one is refused like an unknown one.
TEST(CommandLine, OptionsAndRefusals) {
  struct Case {
    std::vector<const char*> args;
    Command command;
    std::string file;
    int group;
    std::string error;
  } cases[] = {
      {{"MSTRMSG.DAT"}, Command::kList, "MSTRMSG.DAT", 0, ""},
      {{"--undefined", "x.dat", "--group", "tstrmsg"}, Command::kUndefined, "x.dat", 3, ""},
      {{"--group=RSTRCLR", "--definitions", "x"}, Command::kDefinitions, "x", 4, ""},
      {{"--check", "-"}, Command::kCheck, "-", 0, ""},
      {{"--help"}, Command::kHelp, "", 0, ""},
      {{"-h"}, Command::kHelp, "", 0, ""},
      {{"--version"}, Command::kVersion, "", 0, ""},
      {{}, Command::kRefuse, "", 0, "strdump: no string data file named"},
      {{"--check"}, Command::kRefuse, "", 0, "strdump: no string data file named"},
      {{"--", "--check"}, Command::kList, "--check", 0, ""},
      {{"a", "--help"}, Command::kHelp, "", 0, ""},
      {{"--help", "a"}, Command::kHelp, "", 0, ""},
      {{"a.dat", "b.dat"}, Command::kRefuse, "", 0,
       "strdump: unexpected argument \"b.dat\" (one data file at a time)"},
      {{"--check", "--undefined", "a"}, Command::kRefuse, "", 0, "strdump: option --undefined cannot go with --check"},
      {{"--check", "--check", "a"}, Command::kRefuse, "", 0, "strdump: option --check given twice"},
      {{"--group", "KSTRMSG", "a"}, Command::kRefuse, "", 0,
       "strdump: option --group takes a group name (MSTRMSG, MSTRCLR, TSTRMSG, RSTRCLR), not \"KSTRMSG\""},
      {{"--group=", "a"}, Command::kRefuse, "", 0,
       "strdump: option --group takes a group name (MSTRMSG, MSTRCLR, TSTRMSG, RSTRCLR), not \"\""},
      {{"--group=MSTRMSG", "--group=MSTRCLR", "a"}, Command::kRefuse, "", 0, "strdump: option --group given twice"},
      {{"a", "--group"}, Command::kRefuse, "", 0, "strdump: option --group needs a value (NAME)"},
      {{"--verbose", "a"}, Command::kRefuse, "", 0, "strdump: unknown option \"--verbose\""},
  };
  for (const Case& c : cases) {
    CommandLine got = ParseCommandLine(c.args);
    std::string shown;
    // Joins the arguments again so that a failed case can be told from the others in the test's
    // output.
    for (const char* a : c.args) shown += std::string(" ") + a;
    EXPECT_EQ(got.command, c.command) << shown;
    EXPECT_EQ(got.error, c.error) << shown;
    // A refused command line promises only its error; what file and group hold then is left open.
    if (c.command != Command::kRefuse) {
      EXPECT_EQ(got.file, c.file) << shown;
      EXPECT_EQ(got.group, c.group) << shown;
    }
  }
}

}  // namespace
}  // namespace strdump
