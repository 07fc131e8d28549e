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
  // The contents carry their own line ends, CR LF, LF or a lone CR. The name is used as given: the
  // lower-case mstrclr.txt comes back in lower case in its note.
  std::vector<std::pair<std::string, std::string>> files;  // name, contents
  // The whole of standard error, in order; empty also stands for exit code 0, any text for 1.
  // {DIR} marks the place of the scratch directory's path, known only once the case runs.
  std::string notes;                                        // standard error
};

// A body of n bytes with CR LF line ends, in lines of at most 200 bytes.
std::string BodyOfSize(int n) {
  std::vector<std::string> lines;
  // A full line takes 200 characters and 2 bytes of line end, hence the step of 202; the last is
  // shortened to fit, so 300 gives lines of 200 and 96 characters. n must not leave 1 over after
  // the full lines: n - 2 would be -1, which the cast turns into a huge length.
  for (; n > 0; n -= 202) lines.push_back(std::string(static_cast<std::size_t>(std::min(n - 2, 200)), 'x'));
  return DosLines(lines);
}

// The expected text is compared as a whole, so a note too many, one missing or a different order
// fails the row. Rows with two files also fix that notes come group by group, and that a body
// without its terminator in one group does not keep the next group from being checked.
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
       "MSTRCLR.TXT:3: byte E9 in a word shows as \"\xCE\x98\"; if Latin-1 \"\xC3\xA9\" was meant, code "
       "page 437 has it as byte 82\n"},
      {"Latin-1 letters at the end and the start of a word, and code page 437 art beside words",
       {{"MSTRCLR.TXT", DosLines({"*CHAT_BELL", "caf\xE9", "\xDC" "ber", "\xC9\xCD\xBB Box \xC8\xCD\xBC",
                                  "\xDB\xDBword \xB3", "Men\x81 \xE9l\xE8ve", "*"})}},
       "MSTRCLR.TXT:2: byte E9 in a word shows as \"\xCE\x98\"; if Latin-1 \"\xC3\xA9\" was meant, code page 437 has "
       "it as byte 82\n"
       "MSTRCLR.TXT:3: byte DC in a word shows as \"\xE2\x96\x84\"; if Latin-1 \"\xC3\x9C\" was meant, code page "
       "437 has it as byte 9A\n"},
      {"body lines over 255 characters, which the compiler cuts",
       {{"MSTRCLR.TXT", "*CHAT_BELL\r\n" + std::string(255, 'a') + "\r\n" + std::string(256, 'b') + "\r\n" +
                            std::string(255, 'c') + "\r" + std::string(300, 'd') + "@@@\r\n*\r\n"},
        {"RSTRCLR.TXT", "*CHAT_BELL\n" + std::string(255, 'a') + "\n" + std::string(400, 'b') + "\n*\n"}},
       "MSTRCLR.TXT:3: the line is 256 characters long; strcomp keeps the first 255 and drops the rest (end a "
       "shorter piece with \"@@@\" to join the next line to it)\n"
       "MSTRCLR.TXT:5: the line is 303 characters long; strcomp keeps the first 255 and drops the rest (end a "
       "shorter piece with \"@@@\" to join the next line to it)\n"
       "RSTRCLR.TXT:1: CHAT_BELL belongs to the first identifier set; RSTRCLR takes the second\n"
       "RSTRCLR.TXT:3: the line is 400 characters long; strcomp keeps the first 255 and drops the rest (end a "
       "shorter piece with \"@@@\" to join the next line to it)\n"},
      {"byte-order marks the compiler does not pass over",
       {{"MSTRCLR.TXT", "\xEF\xBB\xBF\xEF\xBB\xBF*CHAT_BELL\r\nBell\r\n*\r\n\xEF\xBB\xBF*CHAT_END\r\n*\r\n"
                        "*TIME_OUT\r\n\xEF\xBB\xBFTime\r\n*\r\n"},
        {"RSTRCLR.TXT", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF colours\n*USER_EDITOR_HELP\n*\n"}},
       "MSTRCLR.TXT:1: the line begins with a byte-order mark (bytes EF BB BF) after the one at the start of the "
       "file, which is passed over; strcomp reads the line as a comment, not as the header \"*CHAT_BELL\", and "
       "compiles no definition from it\n"
       "MSTRCLR.TXT:4: the line begins with a byte-order mark (bytes EF BB BF); strcomp reads the line as a "
       "comment, not as the header \"*CHAT_END\", and compiles no definition from it\n"
       "MSTRCLR.TXT:7: a byte-order mark (bytes EF BB BF) in the text; the board shows it as "
       "\"\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90\"\n"
       "RSTRCLR.TXT:1: the line begins with 2 byte-order marks after the one at the start of the file, which is "
       "passed over; strcomp reads the line as a comment\n"},
      {"input quoted in a note, control bytes escaped and cut at 200 characters",
       {{"MSTRCLR.TXT", DosLines({"*CHAT_\x1B[2J\x07" "BEL\xFF", "*", "*" + std::string(299, 'A'), "*"})}},
       "MSTRCLR.TXT:1: unknown string definition \"CHAT_\\x1b[2J\\x07BEL\\xff\"\n"
       "MSTRCLR.TXT:3: unknown string definition \"" + std::string(200, 'A') + "...\"\n"},
      {"UTF-8 without a code page 437 character",
       {{"MSTRCLR.TXT", DosLines({"*CHAT_BELL", "\xE2\x82\xAC 5", "*"})}},
       "MSTRCLR.TXT:2: UTF-8 text \"\xE2\x82\xAC\" (bytes E2 82 AC); the board shows code page 437, which has no "
       "\"\xE2\x82\xAC\"\n"},
      {"a file saved on Linux, with a byte-order mark",
       {{"MSTRCLR.TXT", "\xEF\xBB\xBF*CHAT_BELL\nBell\n*\n*CHAT_BEL\n*\n"}},
       "MSTRCLR.TXT:4: unknown string definition \"CHAT_BEL\", did you mean CHAT_BELL?\n"},
      {"no definition file at all, as the compiler says",
       {{"NOTES.TXT", "*CHAT_BELL\r\n"}, {"TSTRDEF.TXT", "*CHAT_BELL\r\n*\r\n"}},
       "no definition file in {DIR} (looked for MSTRMSG.TXT, MSTRCLR.TXT, TSTRMSG.TXT or RSTRCLR.TXT, in any "
       "letter case)\n"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each row: a definition file left from the row before would add its own
    // notes.
    ScratchDir dir;
    for (const auto& [name, contents] : c.files) dir.Write(name, contents);
    // Taken after the definition files are in place, so a difference after the run is the
    // program's doing.
    std::vector<std::string> before = dir.Names();
    testing::RunResult r = RunStrcomp(dir, {"--check"});
    std::string notes = c.notes;
    // The program prints its current directory as the system reports it, with symbolic links
    // resolved, so the expected path goes through canonical as well; a temporary directory reached
    // through a link would not match otherwise.
    if (std::size_t at = notes.find("{DIR}"); at != std::string::npos)
      notes.replace(at, 5, fs::canonical(dir.root).string());
    EXPECT_EQ(r.err, notes);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, c.notes.empty() ? 0 : 1);
    EXPECT_EQ(dir.Names(), before);  // no data file written
  }
}

// However many notes there are, 20 are shown and a line counts the rest.
TEST(StrcompCheck, TwentyNotesThenACount) {
  // 20 is the most that is shown, 21 the first count with a rest and the singular wording, and 500
  // leaves 480 for the plural.
  for (int names : {20, 21, 500}) {
    SCOPED_TRACE(names);
    ScratchDir dir;
    std::string file, shown;
    for (int k = 1; k <= names; ++k) {
      file += "*NO_SUCH_NAME_" + std::to_string(k) + "\r\n*\r\n";
      if (k <= 20)
        shown += "MSTRCLR.TXT:" + std::to_string(2 * k - 1) + ": unknown string definition \"NO_SUCH_NAME_" +
                 std::to_string(k) + "\"\n";
    }
    dir.Write("MSTRCLR.TXT", file);
    testing::RunResult r = RunStrcomp(dir, {"--check"});
    EXPECT_EQ(r.exit_code, 1);
    std::string more = names == 20 ? "" : names == 21 ? "... and 1 more note\n" : "... and 480 more notes\n";
    EXPECT_EQ(r.err, shown + more);
  }
}

// What the check notes is what the compiler drops, and the compiler still
// drops it: a body line cut at 255 characters, a definition behind a second
// byte-order mark, a Latin-1 byte copied as it is.
TEST(StrcompCheck, TheCompilerDropsWhatTheCheckNotes) {
  ScratchDir dir;
  // Opening the file passes over one mark only. The second leaves 0xEF as the line's first byte,
  // which is neither "*" nor a byte that trims away, so ParseHeaderLine finds no header. "Bell"
  // and the lone "*" outside a body are no headers either, and nothing is defined.
  dir.Write("MSTRCLR.TXT", "\xEF\xBB\xBF\xEF\xBB\xBF*CHAT_BELL\r\nBell\r\n*\r\n");
  // CHAT_BELL is a first-set name in a second-set group, which the check notes too, but the
  // compiler files it all the same.
  dir.Write("RSTRCLR.TXT", "*CHAT_BELL\r\n" + std::string(300, 'x') + "\r\ncaf\xE9\r\n*\r\n");
  testing::RunResult check = RunStrcomp(dir, {"--check"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.err.find("MSTRCLR.TXT:1: "), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("RSTRCLR.TXT:2: the line is 300 characters long"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("RSTRCLR.TXT:3: byte E9 in a word"), std::string::npos) << check.err;
  // The same directory is compiled after the check, and the exit code is 0: what the check notes
  // here does not stop a compile.
  testing::RunResult compile = RunStrcomp(dir);
  EXPECT_EQ(compile.exit_code, 0);
  EXPECT_TRUE(testing::DirectoryAllZero(dir.Read("MSTRCLR.DAT")));
  // The cut line still gets its CR LF, as what is kept does not end in "@@@": 255 + 2 bytes, then
  // the 4 of the second line with 0xE9 unchanged, and 2 more, 263 in all.
  EXPECT_EQ(testing::BodyOf(dir.Read("RSTRCLR.DAT"), 13), std::string(255, 'x') + "\r\ncaf\xE9\r\n");
}

TEST(StrcompCheck, BundledExamplesNoteOnlyTheirDeliberateUnknownNames) {
  ScratchDir dir;
  for (auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "examples" / "strcomp"))
    fs::copy_file(e.path(), dir / e.path().filename().string());
  testing::RunResult r = RunStrcomp(dir, {"--check"});
  EXPECT_EQ(r.exit_code, 1);
  std::size_t lines = 0;
  for (std::size_t p = 0; (p = r.err.find('\n', p)) != std::string::npos; ++p) ++lines;
  // Six is below the 20 shown, so each line is a note and none is the closing count. An example
  // file changed so that it gains or loses a note changes this number.
  EXPECT_EQ(lines, 6u) << r.err;
  // In a header the text behind the name counts as part of it, so no identifier matches. The line
  // feed right after the closing quote shows that no suggestion follows.
  EXPECT_NE(r.err.find("MSTRMSG.TXT:81: unknown string definition \"MENU_HELP_HINT ; tried in the old format\"\n"),
            std::string::npos)
      << r.err;
}

TEST(NearestIdentifier, TyposAndFarNames) {
  EXPECT_EQ(NearestIdentifier("logon_ansii", false), "LOGON_ANSI");
  EXPECT_EQ(NearestIdentifier("CHAT_BEL", false), "CHAT_BELL");
  EXPECT_EQ(NearestIdentifier("USER_EXTRA_CHAR_5", false), "USER_EXTRA_CHAR_1");
  // Fourteen characters follow the name, so an edit distance over the whole text alone would put
  // it far off; the name must be found despite them.
  EXPECT_EQ(NearestIdentifier("CHAT_BELL and a comment", false), "CHAT_BELL");
  // An empty result is what keeps the "did you mean" part out of a note.
  EXPECT_EQ(NearestIdentifier("SOMETHING_ELSE_ENTIRELY", false), "");
  EXPECT_EQ(NearestIdentifier("", false), "");
}

}  // namespace
}  // namespace strcomp
