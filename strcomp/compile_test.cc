/*
 * Compiles definition files in scratch directories and checks the console text, the status and the
 * data files against the line rules. Single lines go straight to the header and body parsers
 * first; the later tests write source files through ScratchDir, compile them with CompileIn, and
 * read the data file back with BodyOf and DirectoryOf or byte for byte. Most expected results are
 * written out by hand, while the randomised test works them out with DataFileByTheLineRules, a
 * line-at-a-time model that shares the parsers but not the compiler's own reading. Failing
 * compiles are also checked for the data file they leave in place.
 */
#include "strcomp/compile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "formats/string_data.h"
#include "formats/string_ids.h"
#include "platform/textfile.h"
#include "strcomp/testing.h"

namespace strcomp {
namespace {

using testing::BodyOf;
using testing::DefaultReading;
using testing::DirectoryAllZero;
using testing::DirectoryOf;
using testing::DosLines;
using testing::GroupStart;
using testing::CompileIn;
using testing::CompileRun;
using testing::ScratchDir;

// ---- The line rules ----

TEST(HeaderLine, Rules) {
  // Blanks are trimmed around the whole line only, so "* CHAT_BELL" keeps the blank in its text
  // and later matches no name. One "!" is taken as the mark: "*!!CHAT_BELL" leaves "!CHAT_BELL". A
  // lone "*" is no header, yet "*!" is one with an empty name. The NUL row passes its length, 4,
  // because a string built without it would end at the first NUL.
  struct Case {
    std::string line;
    bool is_header;
    bool bang;
    std::string text;
  } cases[] = {
      {"*CHAT_BELL", true, false, "CHAT_BELL"},
      {"  \t*chat_bell  \t", true, false, "chat_bell"},
      {"*!CHAT_BELL", true, true, "CHAT_BELL"},
      {"*!!CHAT_BELL", true, true, "!CHAT_BELL"},
      {"* CHAT_BELL", true, false, " CHAT_BELL"},
      {"*! CHAT_BELL", true, true, " CHAT_BELL"},
      {"*CHAT_BELL ; the bell", true, false, "CHAT_BELL ; the bell"},
      {"*!", true, true, ""},
      {"**", true, false, "*"},
      {"*", false, false, ""},
      {"   *   ", false, false, ""},
      {"", false, false, ""},
      {"CHAT_BELL", false, false, ""},
      {"x*CHAT_BELL", false, false, ""},
      {std::string("\0*A\0", 4), true, false, "A"},  // NUL counts as a blank to trim
  };
  for (const Case& c : cases) {
    HeaderLine h = ParseHeaderLine(c.line);
    EXPECT_EQ(h.is_header, c.is_header) << c.line;
    // The other two fields carry meaning for a header alone; DataFileByTheLineRules drops a
    // non-header line before looking at them too.
    if (!c.is_header) continue;
    EXPECT_EQ(h.bang, c.bang) << c.line;
    EXPECT_EQ(h.text, c.text) << c.line;
  }
}

// The join marker has to be the last three bytes of the line as read: a blank after it makes it
// plain text, "@@@@" gives "@" and joins, and "@@@" by itself adds nothing, not even a line end.
// The terminator, by contrast, is tested on the trimmed line and must be all of it, so "** title
// **" and "*!" are body text.
TEST(BodyLine, Rules) {
  struct Case {
    std::string line;
    bool terminator;
    std::string text;
    bool line_end;
  } cases[] = {
      {"*", true, "", false},
      {"  *\t ", true, "", false},
      {"** title **", false, "** title **", true},
      {"*!", false, "*!", true},
      {"  indented", false, "  indented", true},
      {"Enter your name: @@@", false, "Enter your name: ", false},
      {"joined @@@ ", false, "joined @@@ ", true},
      {"@@@", false, "", false},
      {"@@@@", false, "@", false},
      {"@@", false, "@@", true},
      {"", false, "", true},
      {"\x1b[1;33mHello\x1b[0m", false, "\x1b[1;33mHello\x1b[0m", true},
  };
  for (const Case& c : cases) {
    BodyLine b = ParseBodyLine(c.line);
    EXPECT_EQ(b.terminator, c.terminator) << c.line;
    // A terminator adds nothing to the body, so its text and line_end are left unchecked even
    // though the table fills them in.
    if (c.terminator) continue;
    EXPECT_EQ(std::string(b.text), c.text) << c.line;
    EXPECT_EQ(b.line_end, c.line_end) << c.line;
  }
}

// ---- Whole groups, compiled in this process ----

TEST(CompileGroup, ExampleFileGivesThe1688ByteDataFile) {
  ScratchDir dir;
  dir.Write("MSTRCLR.TXT", DosLines({"Text outside a definition is ignored.", "*LOGON_NAME_ONLY",
                                     "Enter your name: @@@", "*", "*!chat_bell", "Paging the operator...",
                                     "*"}));
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  EXPECT_EQ(r.out, GroupStart("MSTRCLR"));

  std::string want(formats::kDirectorySize, '\0');
  want[0] = '\xEB';
  // A slot takes 7 bytes, low byte first: four of offset, two of length, one of flags. Bodies lie
  // in the order they were read, not in slot order. Slot 61 is read first, so it starts right
  // after the 1647-byte directory (0x066F) with 17 bytes (0x11), its "@@@" leaving out the line
  // end. Slot 13 follows at 1647 + 17 = 1664 (0x0680) with 22 characters and CR LF, 24 bytes
  // (0x18), and flag 1 for the "!".
  const std::string slot13("\x80\x06\x00\x00\x18\x00\x01", 7);
  const std::string slot61("\x6F\x06\x00\x00\x11\x00\x00", 7);
  // Slot n sits at 2 + (n - 1) * 7, which puts slot 13 at 86 and slot 61 at 422.
  want.replace(86, 7, slot13);
  want.replace(422, 7, slot61);
  want += "Enter your name: ";
  want += "Paging the operator...\r\n";
  // 1647 + 17 + 24 = 1688. Asserted on the expected string first, so that a change of the
  // directory size shows up here and not as an unreadable difference between two binary strings.
  ASSERT_EQ(want.size(), 1688u);
  EXPECT_EQ(dir.Read("MSTRCLR.DAT"), want);
  // The full list of names also shows that the compile leaves no other file beside its source and
  // its result.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"MSTRCLR.DAT", "MSTRCLR.TXT"}));
}

TEST(CompileGroup, MessageGroupWithoutHeadersListsTheFirstSet) {
  ScratchDir dir;
  // Outside a body a "*" is neither a header nor a terminator, so this file defines nothing and is
  // still no error.
  dir.Write("MSTRMSG.TXT", DosLines({"Only comments here.", "*", "  * ", ""}));
  dir.Write("MSTRDEF.TXT", "");
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  const std::string& listing = testing::kFirstSetListing;
  // The listing is a heading and then one line for each name, hence the minus one.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n') - 1, 191);
  EXPECT_EQ(r.out, GroupStart("MSTRMSG") + DefaultReading("MSTR") + listing + "\n");
  std::string data = dir.Read("MSTRMSG.DAT");
  EXPECT_EQ(data.size(), static_cast<std::size_t>(formats::kDirectorySize));
  EXPECT_TRUE(DirectoryAllZero(data));
}

TEST(CompileGroup, ClrGroupWithoutHeadersListsNothing) {
  ScratchDir dir;
  dir.Write("RSTRCLR.TXT", "free text\r\n");
  CompileRun r = CompileIn(dir);
  // A group whose name does not end in "MSG" has neither a default-definition file nor an
  // undefined listing, so the output stops after the group's start.
  EXPECT_EQ(r.out, GroupStart("RSTRCLR"));
  std::string data = dir.Read("RSTRCLR.DAT");
  EXPECT_EQ(data.size(), static_cast<std::size_t>(formats::kDirectorySize));
  EXPECT_TRUE(DirectoryAllZero(data));
}

TEST(CompileGroup, SecondSetIdentifierListsTheOtherSecondSetNames) {
  ScratchDir dir;
  dir.Write("TSTRMSG.TXT", "");
  // One second-set name is enough to switch the listing to that set, even when it first appears in
  // the default-definition file. Its own name is then defined and drops out, which leaves the 43
  // counted below.
  dir.Write("TSTRDEF.TXT", DosLines({"*Browse_Header_Normal", "Header", "*"}));
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  const std::string& listing = testing::kSecondSetListingButTheFirst;
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n') - 1, 43);
  EXPECT_EQ(r.out, GroupStart("TSTRMSG") + DefaultReading("TSTR") + listing + "\n");
  EXPECT_EQ(BodyOf(dir.Read("TSTRMSG.DAT"), 1), "Header\r\n");
}

TEST(CompileGroup, NothingUndefined) {
  ScratchDir dir;
  std::vector<std::string> lines;
  // The first 191 positions are the names of the first set, and between them they fill slots 1 to
  // 191. With each one defined, and no second-set name used, the listing has nothing to show.
  for (int pos = 1; pos <= 191; ++pos) {
    lines.push_back("*" + std::string(formats::IdentifierAt(pos).name));
    lines.push_back("*");
  }
  dir.Write("MSTRMSG.TXT", DosLines(lines));
  dir.Write("MSTRDEF.TXT", "");
  CompileRun r = CompileIn(dir);
  EXPECT_EQ(r.out, GroupStart("MSTRMSG") + DefaultReading("MSTR") +
                       "  Undefined strings:\n    None found.\n\n");
  formats::SlotDirectory d = DirectoryOf(dir.Read("MSTRMSG.DAT"));
  // A nonzero offset is what marks a slot as defined. The length cannot tell, since an empty body
  // and an undefined slot both have 0.
  for (int slot = 1; slot <= 191; ++slot) {
    EXPECT_EQ(d.slots[slot - 1].offset, formats::kDirectorySize) << slot;  // empty bodies, all at the end of the directory
    EXPECT_EQ(d.slots[slot - 1].length, 0) << slot;
  }
}

TEST(CompileGroup, SkippedLines) {
  ScratchDir dir;
  // An unknown name opens no body. The lines after it are read as text outside a definition, and
  // its closing "*" is then simply a line that is no header.
  dir.Write("MSTRCLR.TXT", DosLines({
                               "* CHAT_BELL",
                               "body of a name with a blank in front",
                               "*",
                               "*CHAT_BELL ; comment",
                               "*",
                               "*!",
                               "*",
                               "*!!CHAT_BELL",
                               "*",
                               "*Not_A_Name",
                               "*",
                               "*chat_bell",
                               "Bell",
                               "*",
                           }));
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  // The name is quoted as it was written, without the "*" and one "!", so "*!" reports "" and
  // "*!!CHAT_BELL" reports "!CHAT_BELL". The blank line at the end belongs to the Skipped lines: a
  // colour group that skips nothing ends its output with GroupStart.
  EXPECT_EQ(r.out, GroupStart("MSTRCLR") +
                       "  Skipped unknown string definition: \" CHAT_BELL\"\n"
                       "  Skipped unknown string definition: \"CHAT_BELL ; comment\"\n"
                       "  Skipped unknown string definition: \"\"\n"
                       "  Skipped unknown string definition: \"!CHAT_BELL\"\n"
                       "  Skipped unknown string definition: \"Not_A_Name\"\n"
                       "\n");
  EXPECT_EQ(BodyOf(dir.Read("MSTRCLR.DAT"), 13), "Bell\r\n");
}

TEST(CompileGroup, SkippedBodyLinesThatLookLikeHeadersAreHeaders) {
  // The body of an unknown name is read as ordinary lines: a header inside it
  // starts a definition.
  ScratchDir dir;
  dir.Write("MSTRMSG.TXT", DosLines({"*UNKNOWN_ONE", "*CHAT_BELL", "Bell", "*"}));
  dir.Write("MSTRDEF.TXT", DosLines({"*UNKNOWN_TWO", "text", "*", "*CHAT_END", "End", "*"}));
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  std::string out = GroupStart("MSTRMSG") +
                    "  Skipped unknown string definition: \"UNKNOWN_ONE\"\n\n" + DefaultReading("MSTR") +
                    "  Skipped unknown string definition: \"UNKNOWN_TWO\"\n\n  Undefined strings:\n";
  // Only the beginning is compared, because the names of the undefined strings follow it. A
  // mismatch stops the test here, with the actual start of the output in the message.
  ASSERT_EQ(r.out.substr(0, out.size()), out);
  std::string data = dir.Read("MSTRMSG.DAT");
  EXPECT_EQ(BodyOf(data, 13), "Bell\r\n");
  EXPECT_EQ(BodyOf(data, 14), "End\r\n");
  // The four blanks and the line feed tie the search to a whole line of the undefined listing, so
  // that a name quoted elsewhere in the output cannot match.
  EXPECT_EQ(r.out.find("    CHAT_BELL\n"), std::string::npos);
  EXPECT_NE(r.out.find("    CHAT_START\n"), std::string::npos);
}

TEST(CompileGroup, BodyRules) {
  ScratchDir dir;
  std::string long_line(300, 'L');
  // The six body lines of CHAT_BELL come out as four: "@@@" gives nothing, and "joined @@@" runs
  // into "here". Because the file contains carriage returns, the lone line feed in CHAT_REASON is
  // an ordinary body byte and does not end the line.
  dir.Write("RSTRCLR.TXT", DosLines({
                               "*CHAT_BELL",
                               "  leading blanks stay",
                               "*** a row of asterisks is text ***",
                               "marker then blank @@@ ",
                               "@@@",
                               "joined @@@",
                               "here",
                               "   *   ",
                               "*!CHAT_END",
                               "*",
                               "*CHAT_START",
                               long_line,
                               "*",
                               "*CHAT_REASON",
                               "\x1b[1;33mYellow\x1b[0m with a lone\nline feed",
                               "*",
                           }));
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  std::string data = dir.Read("RSTRCLR.DAT");
  EXPECT_EQ(BodyOf(data, 13),
            "  leading blanks stay\r\n*** a row of asterisks is text ***\r\nmarker then blank @@@ \r\njoined here\r\n");
  formats::SlotDirectory d = DirectoryOf(data);
  // A header followed by its terminator: defined, empty.
  EXPECT_NE(d.slots[14 - 1].offset, 0);
  EXPECT_EQ(d.slots[14 - 1].length, 0);
  EXPECT_EQ(d.slots[14 - 1].flags, formats::kBangFlag);
  EXPECT_EQ(d.slots[13 - 1].flags, 0);
  // A line keeps its first 255 characters and loses the rest, but still gets its line end: 300
  // characters become 255 + 2 = 257 bytes, the figure used in the size check below.
  EXPECT_EQ(BodyOf(data, 20), std::string(255, 'L') + "\r\n");
  EXPECT_EQ(BodyOf(data, 19), "\x1b[1;33mYellow\x1b[0m with a lone\nline feed\r\n");
  // Bodies back to back after the directory.
  EXPECT_EQ(d.slots[13 - 1].offset, formats::kDirectorySize);
  // The empty body of CHAT_END takes no room, so CHAT_START, the next definition in the file,
  // begins at the same offset.
  EXPECT_EQ(d.slots[20 - 1].offset, d.slots[14 - 1].offset);
  // Nothing separates the bodies, so the size is the directory plus the lengths of slots 13, 20
  // and 19; slot 14 would add 0.
  EXPECT_EQ(data.size(), static_cast<std::size_t>(formats::kDirectorySize) + d.slots[12].length + 257 +
                             d.slots[18].length);
}

TEST(CompileGroup, RedefinitionsAndSharedSlots) {
  ScratchDir dir;
  dir.Write("MSTRMSG.TXT", DosLines({
                               "*CHAT_BELL", "first", "*",            //
                               "*CHAT_BELL", "second", "*",           // replaces the first
                               "*ACCESS_DENIED_POST_CALL", "low", "*",  // slot 1
                               "*!BROWSE_HEADER_NORMAL", "high", "*",   // slot 1 again, later wins
                               "*CHAT_END", "*",                      // empty: the default cannot fill it
                           }));
  // A body whose slot is already defined is read to its terminator but not written. A definition
  // replaced later in MSTRMSG.TXT has already been streamed and stays, which is why "first" and
  // "low" are in the data below while "default bell", "default end" and "start two" are not.
  dir.Write("MSTRDEF.TXT", DosLines({
                               "*CHAT_BELL", "default bell", "*",  //
                               "*CHAT_END", "default end", "*",    //
                               "*CHAT_START", "start one", "*",    // used
                               "*CHAT_START", "start two", "*",    // dropped
                           }));
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  std::string data = dir.Read("MSTRMSG.DAT");
  formats::SlotDirectory d = DirectoryOf(data);
  EXPECT_EQ(BodyOf(data, 13), "second\r\n");
  EXPECT_EQ(BodyOf(data, 1), "high\r\n");
  // The flags belong to the definition that wins: the earlier use of slot 1 had no "!".
  EXPECT_EQ(d.slots[0].flags, formats::kBangFlag);
  EXPECT_EQ(BodyOf(data, 14), "");
  // The offset, not the length, keeps the default from filling this slot: CHAT_END is empty but
  // defined.
  EXPECT_NE(d.slots[14 - 1].offset, 0);
  EXPECT_EQ(BodyOf(data, 20), "start one\r\n");
  // Every body stays in the file, referenced or not.
  EXPECT_EQ(data.substr(formats::kDirectorySize), "first\r\nsecond\r\nlow\r\nhigh\r\nstart one\r\n");
  // A second-set name was used, so only the second set is listed.
  EXPECT_NE(r.out.find("    BROWSE_HEADER_WHO_UL\n"), std::string::npos);
  EXPECT_EQ(r.out.find("    CHAT_REASON\n"), std::string::npos);
  // This name shares slot 1 with ACCESS_DENIED_POST_CALL, and the slot is filled, so it is not
  // listed.
  EXPECT_EQ(r.out.find("    BROWSE_HEADER_NORMAL\n"), std::string::npos);
}

TEST(CompileGroup, FileEndsAtCtrlZ) {
  ScratchDir dir;
  // The "*" before the Ctrl-Z still counts as a complete last line and closes the body. What
  // follows is never read; had it been, the unclosed CHAT_END would have ended the compile with
  // "Unexpected end of file."
  dir.Write("MSTRCLR.TXT", std::string("*CHAT_BELL\r\nBell\r\n*\x1A*CHAT_END\r\n"));
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  std::string data = dir.Read("MSTRCLR.DAT");
  EXPECT_EQ(BodyOf(data, 13), "Bell\r\n");
  EXPECT_EQ(BodyOf(data, 14), "<undefined>");
}

TEST(CompileGroup, LastLineNeedsNoLineEndAndCrAloneEndsALine) {
  ScratchDir dir;
  // Three ways to end a line in one file: a lone carriage return after the header and after "One",
  // CR LF after "Two", and the end of the file after the closing "*". Both body lines come out
  // with CR LF whatever ended them in the source.
  dir.Write("MSTRCLR.TXT", "*CHAT_BELL\rOne\rTwo\r\n*");
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  EXPECT_EQ(BodyOf(dir.Read("MSTRCLR.DAT"), 13), "One\r\nTwo\r\n");
}

// A byte-order mark before a header on the first line: the definition is
// read, in the definition file and in the default-definition file alike,
// whatever the line ends. Without a carriage return in the file, lines end
// at line feeds, and bodies still get CR LF.
TEST(CompileGroup, ByteOrderMarkAndLinuxLineEnds) {
  const std::string bom = "\xEF\xBB\xBF";
  // The line end is settled for each file by itself; the last case pairs a definition file of line
  // feeds with a CR LF default-definition file.
  struct Case {
    const char* what;
    std::string definitions;
    std::string defaults;
  } cases[] = {
      {"marks, CR LF", bom + "*CHAT_BELL\r\nBell\r\n*\r\n", bom + "*!CHAT_END\r\nEnd @@@\r\n*\r\n"},
      {"marks, LF", bom + "*CHAT_BELL\nBell\n*\n", bom + "*!CHAT_END\nEnd @@@\n*\n"},
      {"no marks, LF", "*CHAT_BELL\nBell\n*\n", "*!CHAT_END\nEnd @@@\n*\n"},
      {"no marks, LF and CR LF", "*CHAT_BELL\nBell\n*\n", "*!CHAT_END\r\nEnd @@@\r\n*\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("MSTRMSG.TXT", c.definitions);
    dir.Write("MSTRDEF.TXT", c.defaults);
    CompileRun r = CompileIn(dir);
    EXPECT_TRUE(r.status.ok()) << r.status.error;
    // This catches a file read without splitting at its line feeds: the rest of the file would
    // become part of the first header's name and be reported as unknown. A byte-order mark left in
    // place shows up differently, since the first line is then no header at all and its name turns
    // up in the undefined listing checked next.
    EXPECT_EQ(r.out.find("Skipped"), std::string::npos);
    EXPECT_EQ(r.out.find("    CHAT_BELL\n"), std::string::npos);
    EXPECT_EQ(r.out.find("    CHAT_END\n"), std::string::npos);
    std::string data = dir.Read("MSTRMSG.DAT");
    EXPECT_EQ(BodyOf(data, 13), "Bell\r\n");
    EXPECT_EQ(BodyOf(data, 14), "End ");
    EXPECT_EQ(DirectoryOf(data).slots[14 - 1].flags, formats::kBangFlag);
    // "Bell" with CR LF is 6 bytes, and "End " without a line end, because of its "@@@", is 4.
    EXPECT_EQ(data.size(), static_cast<std::size_t>(formats::kDirectorySize) + 6 + 4);
  }
}

TEST(CompileGroup, ExactSizeLimitOnBothSides) {
  // 64 lines of 254 characters make 16384 bytes with their line ends.
  std::vector<std::string> body(64, std::string(254, 'x'));
  // The limit counts line ends, and 64 * (254 + 2) = 16384 still fits. Each failing case comes to
  // 16385. In the second, the extra "y" is the byte too many, while the "@@@" line adds nothing;
  // in the third, "z@@@" adds one byte and no line end; in the last, the first line is 255
  // characters long.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool fits;
  } cases[] = {
      {"64 full lines", body, true},
      {"one more character", [&] { auto b = body; b.push_back("@@@"); b[10] += "y"; return b; }(), false},
      {"a joined line after", [&] { auto b = body; b.push_back("z@@@"); return b; }(), false},
      {"first line one longer", [&] { auto b = body; b[0] += "y"; return b; }(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::vector<std::string> lines = {"*CHAT_BELL"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("*");
    dir.Write("MSTRCLR.TXT", DosLines(lines));
    // An older data file must be there beforehand, to tell a new file that was dropped from one
    // that overwrote it.
    dir.Write("MSTRCLR.DAT", "the previous data file");
    CompileRun r = CompileIn(dir);
    std::string data = dir.Read("MSTRCLR.DAT");
    if (c.fits) {
      EXPECT_TRUE(r.status.ok()) << r.status.error;
      EXPECT_EQ(DirectoryOf(data).slots[12].length, 16384);
      EXPECT_EQ(data.size(), static_cast<std::size_t>(formats::kDirectorySize) + 16384);
    } else {
      EXPECT_FALSE(r.status.ok());
      // The compile does not print its own error; it returns it in the status. The line is
      // appended here to give the console text of a whole run.
      EXPECT_EQ(r.out + CompileErrorLine(r.status) + "\n", GroupStart("MSTRCLR") +
                           "[> ERROR: Max string size of 16384 chars exceeded for \"CHAT_BELL\".\n");
      EXPECT_EQ(data, "the previous data file");
    }
    EXPECT_EQ(platform::testing::HiddenNames(dir.root), std::vector<std::string>{});
  }
}

TEST(CompileGroup, SizeLimitInTheDefaultFileAndTheNameAsTheTableHoldsIt) {
  ScratchDir dir;
  dir.Write("MSTRMSG.TXT", "");
  std::vector<std::string> lines = {"*!user_special_flag_help"};
  // Each line gives 254 + 2 = 256 bytes, so the 65th passes 16384 and the compile stops before the
  // terminator. The header is typed in lower case to show that the message takes the name from the
  // identifier table and not from the file.
  for (int i = 0; i < 70; ++i) lines.push_back(std::string(254, 'y'));
  lines.push_back("*");
  dir.Write("MSTRDEF.TXT", DosLines(lines));
  CompileRun r = CompileIn(dir);
  EXPECT_FALSE(r.status.ok());
  EXPECT_EQ(r.out + CompileErrorLine(r.status) + "\n", GroupStart("MSTRMSG") + DefaultReading("MSTR") +
                       "[> ERROR: Max string size of 16384 chars exceeded for \"USER_SPECIAL_FLAG_HELP\".\n");
  EXPECT_FALSE(testing::fs::exists(dir / "MSTRMSG.DAT"));  // no data file: none before either
  EXPECT_EQ(platform::testing::HiddenNames(dir.root), std::vector<std::string>{});
}

TEST(CompileGroup, UnexpectedEndOfFile) {
  // A body has to be closed in the file that opened it, and Ctrl-Z counts as the end even if a "*"
  // follows. The last case is a default whose slot is already filled: its body is not wanted, but
  // it is still read through and must still end.
  struct Case {
    const char* what;
    std::string definitions;
    std::string defaults;
    bool in_default;
  } cases[] = {
      {"header is the last line", "*CHAT_BELL\r\n", "", false},
      {"body without terminator", "*CHAT_BELL\r\nBell\r\nmore", "", false},
      {"body without terminator, LF line ends", "*CHAT_BELL\nBell\n", "", false},
      {"Ctrl-Z inside a body", "*CHAT_BELL\r\nBell\x1A\r\n*\r\n", "", false},
      {"default body", "", "*CHAT_BELL\r\nBell\r\n", true},
      {"default body being dropped", "*CHAT_BELL\r\nBell\r\n*\r\n", "*CHAT_BELL\r\nother", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("MSTRMSG.TXT", c.definitions);
    dir.Write("MSTRDEF.TXT", c.defaults);
    // A second group that would compile without error, so the checks below can show that the first
    // error stops the whole run and not just its own group.
    dir.Write("TSTRMSG.TXT", "");
    dir.Write("TSTRDEF.TXT", "");
    dir.Write("mstrmsg.dat", "the previous data file");
    CompileRun r = CompileIn(dir);
    EXPECT_FALSE(r.status.ok());
    std::string tail = (c.in_default ? DefaultReading("MSTR") : "") + "[> ERROR: Unexpected end of file.\n";
    std::string out = r.out + CompileErrorLine(r.status) + "\n";
    // Without this guard a shorter output would make the subtraction below wrap around, and substr
    // would throw instead of reporting a failed check.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(r.out.find("TSTRMSG"), std::string::npos);
    EXPECT_EQ(dir.Read("mstrmsg.dat"), "the previous data file");  // left as it was
    EXPECT_FALSE(testing::fs::exists(dir / "MSTRMSG.DAT"));
    EXPECT_FALSE(testing::fs::exists(dir / "TSTRMSG.DAT"));
    EXPECT_EQ(platform::testing::HiddenNames(dir.root), std::vector<std::string>{});
  }
}

TEST(CompileGroup, NamesMatchedWithoutRegardToCase) {
  ScratchDir dir;
  // The source files are found under whatever case they have on disk, while the console text goes
  // on using the upper-case names.
  dir.Write("MstrMsg.Txt", DosLines({"*CHAT_BELL", "Bell", "*"}));
  dir.Write("mstrdef.txt", DosLines({"*CHAT_END", "End", "*"}));
  dir.Write("mstrmsg.dat", "old contents");
  dir.Write("tstrmsg.txt", "");
  dir.Write("TstrDef.TXT", "");
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  EXPECT_NE(r.out.find(GroupStart("MSTRMSG") + DefaultReading("MSTR")), std::string::npos);
  EXPECT_NE(r.out.find(GroupStart("TSTRMSG") + DefaultReading("TSTR")), std::string::npos);
  // The existing data file is replaced under its own name; a new one is upper case.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"MstrMsg.Txt", "TSTRMSG.DAT", "TstrDef.TXT", "mstrdef.txt",
                                                   "mstrmsg.dat", "tstrmsg.txt"}));
  std::string data = dir.Read("mstrmsg.dat");
  EXPECT_EQ(BodyOf(data, 13), "Bell\r\n");
  EXPECT_EQ(BodyOf(data, 14), "End\r\n");
}

// A body read across the read buffer's refill: lines taken as they stand in
// the file, joined ones, one ended by a lone carriage return and one cut at
// 255 characters, in the file's order.
TEST(CompileGroup, BodyAcrossTheReadBufferComesOutInOrder) {
  ScratchDir dir;
  // The padding belongs to an unknown name, so it is passed over: it is not written and does not
  // count towards the 16384-byte limit. It grows to 62010 bytes, which puts the first body line of
  // CHAT_BELL at offset 62025, with the rest of the body running on for several thousand bytes.
  std::string file = "*UNKNOWN_PADDING\r\n";
  while (file.size() < 62000) file += std::string(70, 'p') + "\r\n";
  file += "*\r\n*CHAT_BELL\r\n";
  std::string want;
  // The three special cases fall on different values of i, so each does occur: joined lines at 5,
  // 42, 79 and so on, a lone carriage return at 7, 48, 89, and the cut line at 9, 52, 95. The
  // varying number of dots keeps line lengths uneven, so that lines do not line up with the
  // buffer.
  for (int i = 0; i < 200; ++i) {
    std::string text = "line " + std::to_string(i) + std::string(i % 50, '.');
    if (i % 37 == 5) {
      file += text + "@@@\r\n";
      want += text;
    } else if (i % 41 == 7) {
      file += text + "\r";
      want += text + "\r\n";
    } else if (i % 43 == 9) {
      // One character over the limit and ended by a lone carriage return: the 256th "L" is
      // dropped, and the next line must still start in the right place.
      file += std::string(256, 'L') + "\r";
      want += std::string(255, 'L') + "\r\n";
    } else {
      file += text + "\r\n";
      want += text + "\r\n";
    }
  }
  file += "*\r\n";
  dir.Write("RSTRCLR.TXT", file);
  CompileRun r = CompileIn(dir);
  EXPECT_TRUE(r.status.ok()) << r.status.error;
  EXPECT_EQ(BodyOf(dir.Read("RSTRCLR.DAT"), 13), want);
}

// The data file that definition files give, read in turn (a message group's
// definition file, then its default-definition file), worked out line by
// line from the line rules alone: every line read whole as the text-file
// reader gives it, each header and body line through ParseHeaderLine and
// ParseBodyLine. Empty when a file ends inside a body. *skipped, when given,
// receives the Skipped line of every unknown name, in order.
std::string DataFileByTheLineRules(const std::vector<testing::fs::path>& paths,
                                   std::vector<std::string>* skipped = nullptr) {
  // Starts with zero offsets, which stand for undefined slots. It is shared by all the paths, so
  // the default-definition file sees what the definition file has filled.
  formats::SlotDirectory directory;
  std::string bodies;
  for (std::size_t file = 0; file < paths.size(); ++file) {
    platform::TextFile t;
    // A Failure tests true when something went wrong, hence EXPECT_FALSE on opening and closing.
    EXPECT_FALSE(OpenDefinitionFile(paths[file].string(), &t));
    // Null while in_body is true means that the body is read up to its terminator and thrown away.
    formats::SlotEntry* slot = nullptr;  // of the body being read, when it is written
    bool in_body = false;
    std::string line;
    while (!platform::TextEof(t)) {
      platform::ReadTextLineInto(t, &line);
      if (!in_body) {
        HeaderLine header = ParseHeaderLine(line);
        if (!header.is_header) continue;
        // The lines after an unknown name are read as lines outside a body.
        int pos = formats::FindIdentifier(platform::UpperCase(header.text));
        if (pos == 0) {
          if (skipped) skipped->push_back("  Skipped unknown string definition: \"" + std::string(header.text) + "\"");
          continue;
        }
        in_body = true;
        // Slots are numbered from 1 and the array from 0. Several names can lead to the same slot,
        // so the test for a filled slot below looks at the slot and not at the name.
        slot = &directory.slots[formats::SlotOf(formats::IdentifierAt(pos).id) - 1];
        // The default-definition file gives only what is still undefined.
        if (file > 0 && slot->offset != 0) {
          slot = nullptr;
          continue;
        }
        *slot = {static_cast<int32_t>(formats::kDirectorySize + bodies.size()), 0,
                 header.bang ? formats::kBangFlag : uint8_t{0}};
        continue;
      }
      BodyLine body = ParseBodyLine(line);
      if (body.terminator) {
        in_body = false;
      } else if (slot) {
        bodies += std::string(body.text) + (body.line_end ? "\r\n" : "");
        slot->length = static_cast<uint16_t>(slot->length + body.text.size() + (body.line_end ? 2 : 0));
      }
    }
    EXPECT_FALSE(platform::CloseText(t));
    // A real result always holds at least the directory, so the empty string cannot be confused
    // with one.
    if (in_body) return "";
  }
  unsigned char image[formats::kDirectorySize];
  formats::EncodeDirectory(directory, image);
  return std::string(reinterpret_cast<const char*>(image), sizeof image) + bodies;
}

// The Skipped lines of a compile's console text, in order.
std::vector<std::string> SkippedLinesOf(const std::string& out) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find('\n', at);
    // Text after the last line feed still counts as a line.
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (line.starts_with("  Skipped ")) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Bodies read a run of lines at a time, headers taken from the read buffer
// and unknown bodies passed over must give the data file and the Skipped
// lines that the line rules give, whatever the lines hold and wherever the
// read buffer ends; so must files large enough to be read a buffer ahead
// (and, without carriage returns, looked through by several threads), whose
// data files are written on a thread of their own.
TEST(CompileGroup, DataFileIsWhatTheLineRulesGive) {
  // The sequence of mt19937 for a given seed is fixed by the C++ standard, and the picks use the
  // plain remainder instead of a library distribution, so a failure comes back with the same files
  // on every run.
  std::mt19937 random(42);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const std::vector<std::string> headers = {"*CHAT_BELL", "*!menu_error", "  *CHAT_BELL  ", "*UNKNOWN_NAME",
                                            "*OTHER_UNKNOWN", "*!UNKNOWN_BANG", "\t*FILE_LIST_FILES"};
  // Several of these change meaning when the line is cut at 255 characters. 254 "M" and "@@@" keep
  // just one "@", so the line is not joined; 260 blanks and "*" lose the star and become a body
  // line of 255 blanks. "  *  " closes the body early, and what follows it is then read as text
  // outside a definition, where "*x" and "**" are reported as unknown names.
  const std::vector<std::string> bodies = {
      "plain text", "\x1B[1;33mcolour\x1B[0m", "joined@@@", "", " ", "a star * inside", "**", "*x", "x*",
      "  *  ", std::string(300, 'L'), std::string(254, 'M') + "@@@", std::string(260, ' ') + "*",
      std::string(255, 'N'), "tab\tend\t", "@", "@@", "lone\rcarriage return", "line\nfeed inside"};
  // Two of these are headers after all: " * not a header? " trims to one with an unknown name, and
  // "**" is one named "*". Both have to appear among the Skipped lines.
  const std::vector<std::string> between = {"; a comment", "", "text outside", " * not a header? ", "**"};
  struct Variant {
    const char* name;
    const char* line_end;
    std::size_t size;
  } variants[] = {{"CR LF, several buffers", "\r\n", 300 * 1024},
                  {"LF only, several buffers", "\n", 300 * 1024},
                  {"CR LF, small", "\r\n", 2000},
                  {"CR alone", "\r", 200 * 1024},
                  {"CR LF, read ahead", "\r\n", 9 * 1024 * 1024},
                  {"LF only, read ahead", "\n", 9 * 1024 * 1024}};
  auto definitions = [&](const Variant& v) {
    std::string file;
    while (file.size() < v.size) {
        if (random() % 3 == 0) file += pick(between) + v.line_end;
        file += pick(headers) + v.line_end;
        // At most 29 lines of at most 257 bytes, 7453 in all, which keeps every body below the
        // 16384-byte limit. The model in DataFileByTheLineRules does not apply that limit, so
        // longer bodies here would make it disagree with the compiler.
        for (int n = static_cast<int>(random() % 30); n > 0; --n) {
          std::string body = pick(bodies);
          // A single carriage return anywhere would switch the whole file to being split at
          // carriage returns, and its line feeds would become body bytes.
          if (std::string(v.line_end) == "\n") std::erase(body, '\r');  // the file stays LF only
          file += body + v.line_end;
        }
        file += (random() % 4 == 0 ? " *\t" : "*") + std::string(v.line_end);
    }
    return file;
  };
  for (const Variant& v : variants) {
    // The large variants skip round 0 to save time but keep round 2, the one that ends in an
    // unfinished body.
    for (int round = v.size > 1024 * 1024 ? 1 : 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(v.name) + ", round " + std::to_string(round));
      // A colour group, and a message group with its default definitions.
      ScratchDir dir;
      // Round 2 leaves a known definition open at the end of the colour group's file. The message
      // group's files stay complete, so its data file is still compared in full.
      dir.Write("RSTRCLR.TXT", definitions(v) + (round == 2 ? "*CHAT_BELL" + std::string(v.line_end) + "cut off" : ""));
      dir.Write("MSTRMSG.TXT", definitions(v));
      dir.Write("MSTRDEF.TXT", definitions(v));
      std::vector<std::string> skipped;
      // The order of these two calls matters: both add to skipped, and the compiler handles
      // MSTRMSG with its defaults before RSTRCLR. Swapped, the list would not match the console
      // text.
      const std::string msg = DataFileByTheLineRules({dir.root / "MSTRMSG.TXT", dir.root / "MSTRDEF.TXT"}, &skipped);
      const std::string clr = DataFileByTheLineRules({dir.root / "RSTRCLR.TXT"}, &skipped);
      CompileRun r = CompileIn(dir);
      ASSERT_FALSE(msg.empty());
      EXPECT_EQ(dir.Read("MSTRMSG.DAT"), msg);
      EXPECT_EQ(SkippedLinesOf(r.out), skipped);
      // An empty model result means that the file ended inside a body. The compiler still reports
      // the unknown names it met before that point, so the Skipped lines above are compared in
      // this case as well.
      if (clr.empty()) {
        EXPECT_EQ(r.status.error, "Unexpected end of file.");
      } else {
        ASSERT_TRUE(r.status.ok()) << r.status.error;
        EXPECT_EQ(dir.Read("RSTRCLR.DAT"), clr);
      }
    }
  }
}

// Deterministic junk: no byte sequence may crash or hang the compiler.
TEST(CompileGroup, AnyBytesCompileOrStopWithTheNamedErrors) {
  // The NUL row gives its length explicitly, since the string would otherwise stop at its first
  // byte; the 20 bytes end with the closing "*". The 10 MB line is cut to 255 characters, so it
  // compiles instead of passing the size limit.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"NUL bytes", std::string("\0\0*CHAT_BELL\0\r\n\0\0\r\n*\0\r\n", 20)},
      {"a 10 MB line", "*CHAT_BELL\r\n" + std::string(10 * 1024 * 1024, 'a') + "\r\n*\r\n"},
      {"no line ends at all", std::string(3 * 1024 * 1024, '*')},
      {"lone line feeds only", std::string("*CHAT_BELL\nBell\n*\n")},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  uint32_t seed = 12345;
  for (int n = 0; n < 6; ++n) {
    std::string junk;
    for (int i = 0; i < 200000; ++i) {
      // Unsigned arithmetic wraps by definition, so this generator gives the same bytes on every
      // platform. The byte is taken from bit 16 upwards, since the lowest bits of such a generator
      // repeat after a few steps.
      seed = seed * 1103515245u + 12345u;
      unsigned char c = static_cast<unsigned char>(seed >> 16);
      // Lean towards the bytes the reader cares about.
      static const char kSpecial[] = {'*', '!', '@', '\r', '\n', 26, ' ', 'A'};
      // About one byte in three is replaced by one that matters to the line rules; 26 is Ctrl-Z,
      // which ends the file.
      if ((seed >> 8) % 3 == 0) c = static_cast<unsigned char>(kSpecial[(seed >> 4) % 8]);
      junk += static_cast<char>(c);
    }
    all.push_back({"pseudo-random bytes", junk});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("MSTRMSG.TXT", c.bytes);
    dir.Write("MSTRDEF.TXT", c.bytes);
    CompileRun r = CompileIn(dir);
    if (!r.status.ok()) {
      // Junk may stop a compile in just two ways, an unfinished body or one over the limit. A
      // failed file operation leaves the error text empty and so fails this check as well.
      EXPECT_TRUE(r.status.error == "Unexpected end of file." || r.status.error.starts_with("Max string size"))
          << r.status.error;
      EXPECT_TRUE(DirectoryAllZero(dir.Read("MSTRMSG.DAT")));
    } else {
      // The heading is printed after both source files have been read, so finding it shows that
      // the compile got through to the end.
      EXPECT_NE(r.out.find("  Undefined strings:\n"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace strcomp
