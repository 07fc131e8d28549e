// "strcomp --check" on a table of faulty definition files, run end to end:
// the notes on standard error, the exit code, and no data file written.
#include "strcomp/check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "strcomp/testing.h"

namespace strcomp {
namespace {

using testing::DosLines;
using testing::RunStrcomp;
using testing::ScratchDir;
namespace fs = std::filesystem;

struct CheckCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // name, contents
  std::string notes;                                        // standard error
};

// A body of n bytes with CR LF line ends, in lines of at most 200 bytes.
std::string BodyOfSize(int n) {
  std::vector<std::string> lines;
  for (; n > 0; n -= 202) lines.push_back(std::string(static_cast<std::size_t>(std::min(n - 2, 200)), 'x'));
  return DosLines(lines);
}

TEST(StrcompCheck, FaultyDefinitionFiles) {
  const CheckCase cases[] = {
      {"clean files", {{"MSTRCLR.TXT", DosLines({"*CHAT_BELL", "Bell", "*", "*!chat_end", "End", "*"})}}, ""},
      {"clean message group",
       {{"TSTRMSG.TXT", DosLines({"*CONFIG_COM_PORT", "Port", "*"})},
        {"TSTRDEF.TXT", DosLines({"*CONFIG_COM_PORT", "Default port", "*", "*USER_EDITOR_HELP", "*"})}},
       ""},
      {"names that match nothing",
       {{"MSTRCLR.TXT", DosLines({"*LOGON_ANSII", "*", "*logon_ansi ; the ANSI question", "*", "* CHAT_BELL", "*",
                                  "*WELCOME_BACK_DEAR_CALLER", "*", "*!", "*"})}},
       "MSTRCLR.TXT:1: unknown string definition \"LOGON_ANSII\", did you mean LOGON_ANSI?\n"
       "MSTRCLR.TXT:3: unknown string definition \"logon_ansi ; the ANSI question\", did you mean LOGON_ANSI?\n"
       "MSTRCLR.TXT:5: unknown string definition \" CHAT_BELL\", did you mean CHAT_BELL?\n"
       "MSTRCLR.TXT:7: unknown string definition \"WELCOME_BACK_DEAR_CALLER\"\n"
       "MSTRCLR.TXT:9: unknown string definition \"\"\n"},
      {"a typo in a name of the second set",
       {{"RSTRCLR.TXT", DosLines({"*USER_EDITOR_HELPS", "*"})}},
       "RSTRCLR.TXT:1: unknown string definition \"USER_EDITOR_HELPS\", did you mean USER_EDITOR_HELP?\n"},
      {"a definition replaced",
       {{"mstrclr.txt", DosLines({"*CHAT_BELL", "One", "*", "*CHAT_END", "*", "*chat_bell", "Two", "*"})}},
       "mstrclr.txt:6: CHAT_BELL is defined again; this definition replaces the one of line 1\n"},
      {"identifiers of the other set, and two names of one slot",
       {{"MSTRCLR.TXT", DosLines({"*ACCESS_DENIED_POST_CALL", "*", "*BROWSE_HEADER_NORMAL", "*"})}},
       "MSTRCLR.TXT:3: BROWSE_HEADER_NORMAL belongs to the second identifier set; MSTRCLR takes the first\n"
       "MSTRCLR.TXT:3: BROWSE_HEADER_NORMAL replaces ACCESS_DENIED_POST_CALL of line 1: both are filed in slot 1\n"},
      {"first-set names in a group of the second set",
       {{"RSTRCLR.TXT", DosLines({"*USER_LISTING_HEADER", "*", "*CHAT_BELL", "*"})}},
       "RSTRCLR.TXT:3: CHAT_BELL belongs to the first identifier set; RSTRCLR takes the second\n"},
      {"a default definition repeated, and one that the definition file already gives",
       {{"MSTRMSG.TXT", DosLines({"*CHAT_BELL", "Bell", "*"})},
        {"MSTRDEF.TXT", DosLines({"*CHAT_BELL", "Default", "*", "*CHAT_END", "A", "*", "*CHAT_END", "B", "*"})}},
       "MSTRDEF.TXT:7: CHAT_END is defined again; the definition of line 4 is used and this one dropped\n"},
      {"a forgotten terminator line",
       {{"MSTRCLR.TXT", DosLines({"*CHAT_BELL", "Bell", "  *chat_end  ", "End", "*", "*TIME_OUT", "*** Time ***", "*"})}},
       "MSTRCLR.TXT:3: \"*chat_end\" is body text of CHAT_BELL (line 1): is its \"*\" line missing?\n"},
      {"a body without its terminator line",
       {{"MSTRCLR.TXT", DosLines({"*CHAT_BELL", "Bell", "*", "*CHAT_END", "End"})},
        {"RSTRCLR.TXT", DosLines({"*USER_EDITOR_HELPS", "*"})}},
       "MSTRCLR.TXT:4: CHAT_END has no \"*\" line to end it; strcomp stops with \"Unexpected end of file.\"\n"
       "RSTRCLR.TXT:1: unknown string definition \"USER_EDITOR_HELPS\", did you mean USER_EDITOR_HELP?\n"},
      {"a body of exactly the limit, and one past it",
       {{"MSTRCLR.TXT", "*CHAT_BELL\r\n" + BodyOfSize(16160) + std::string(222, 'y') + "\r\n*\r\n" +
                            "*CHAT_END\r\n" + BodyOfSize(16160) + std::string(223, 'y') + "\r\nmore\r\n*\r\n"}},
       "MSTRCLR.TXT:165: the body of CHAT_END (line 84) passes 16384 bytes here; strcomp stops with its size "
       "error\n"},
      {"a missing default-definition file",
       {{"MSTRMSG.TXT", DosLines({"*CHAT_BELL", "*"})}},
       "MSTRDEF.TXT: missing; strcomp cannot compile MSTRMSG without it\n"},
      {"text that is not code page 437",
       {{"MSTRCLR.TXT", DosLines({"*CHAT_BELL", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9s", "\xC9\xCD\xCD\xBB \x82t\xE9",
                                  "Stra\xE1" "e \x1B[1m", "*"})}},
       "MSTRCLR.TXT:2: UTF-8 text \"\xC3\xA9\" (bytes C3 A9); the board shows code page 437, where \"\xC3\xA9\" "
       "is byte 82\n"
       "MSTRCLR.TXT:3: byte E9 between letters shows as \"\xCE\x98\"; if Latin-1 \"\xC3\xA9\" was meant, code "
       "page 437 has it as byte 82\n"},
      {"UTF-8 without a code page 437 character",
       {{"MSTRCLR.TXT", DosLines({"*CHAT_BELL", "\xE2\x82\xAC 5", "*"})}},
       "MSTRCLR.TXT:2: UTF-8 text \"\xE2\x82\xAC\" (bytes E2 82 AC); the board shows code page 437, which has no "
       "\"\xE2\x82\xAC\"\n"},
      {"a file saved on Linux, with a byte-order mark",
       {{"MSTRCLR.TXT", "\xEF\xBB\xBF*CHAT_BELL\nBell\n*\n*CHAT_BEL\n*\n"}},
       "MSTRCLR.TXT:4: unknown string definition \"CHAT_BEL\", did you mean CHAT_BELL?\n"},
      {"no definition file at all",
       {{"NOTES.TXT", "*CHAT_BELL\r\n"}},
       "no definition file here (MSTRMSG.TXT, MSTRCLR.TXT, TSTRMSG.TXT, RSTRCLR.TXT)\n"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const auto& [name, contents] : c.files) dir.Write(name, contents);
    std::vector<std::string> before = dir.Names();
    testing::RunResult r = RunStrcomp(dir, {"--check"});
    EXPECT_EQ(r.err, c.notes);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, c.notes.empty() ? 0 : 1);
    EXPECT_EQ(dir.Names(), before);  // no data file written
  }
}

TEST(StrcompCheck, BundledExamplesNoteOnlyTheirDeliberateUnknownNames) {
  ScratchDir dir;
  for (auto& e : fs::directory_iterator(fs::path(STRCOMP_SOURCE_DIR) / "examples" / "strcomp"))
    fs::copy_file(e.path(), dir / e.path().filename().string());
  testing::RunResult r = RunStrcomp(dir, {"--check"});
  EXPECT_EQ(r.exit_code, 1);
  std::size_t lines = 0;
  for (std::size_t p = 0; (p = r.err.find('\n', p)) != std::string::npos; ++p) ++lines;
  EXPECT_EQ(lines, 6u) << r.err;
  EXPECT_NE(r.err.find("MSTRMSG.TXT:81: unknown string definition \"MENU_HELP_HINT ; tried in the old format\"\n"),
            std::string::npos)
      << r.err;
}

TEST(NearestIdentifier, TyposAndFarNames) {
  EXPECT_EQ(NearestIdentifier("logon_ansii", false), "LOGON_ANSI");
  EXPECT_EQ(NearestIdentifier("CHAT_BEL", false), "CHAT_BELL");
  EXPECT_EQ(NearestIdentifier("USER_EXTRA_CHAR_5", false), "USER_EXTRA_CHAR_1");
  EXPECT_EQ(NearestIdentifier("CHAT_BELL and a comment", false), "CHAT_BELL");
  EXPECT_EQ(NearestIdentifier("SOMETHING_ELSE_ENTIRELY", false), "");
  EXPECT_EQ(NearestIdentifier("", false), "");
}

}  // namespace
}  // namespace strcomp
