// The strcomp program run end to end: banner, group order, exit codes, the
// runtime-error exits and the console colour on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/string_ids.h"
#include "platform/version.h"
#include "strcomp/testing.h"

namespace strcomp {
namespace {

using testing::BodyOf;
using testing::DefaultReading;
using testing::DirectoryAllZero;
using testing::DosLines;
using testing::GroupStart;
using testing::kBanner;
using testing::RunStrcomp;
using testing::ScratchDir;
namespace fs = std::filesystem;
using platform::testing::PtyRun;

// What a message group prints when its own file and its default file together define the whole
// first set; either file may supply the names.
const std::string kEmptyListing = "  Undefined strings:\n    None found.\n\n";

// Every first-set name defined with an empty body.
std::string AllFirstSet() {
  std::string s;
  // Positions count from 1. The name line is followed at once by the lone "*" that closes a
  // definition, so the body between them is empty.
  for (int pos = 1; pos <= 191; ++pos) s += "*" + std::string(formats::IdentifierAt(pos).name) + "\r\n*\r\n";
  return s;
}

// The listing of a message group that defines only the first-set names given.
std::string FirstSetListingWithout(const std::vector<std::string>& defined) {
  std::string s = testing::kFirstSetListing;
  for (const std::string& name : defined) {
    // The four spaces before and the newline after make the search match a whole line, so a name
    // that is part of a longer one does not hit it. The erased length is the name plus those 5
    // bytes: 14 for CHAT_BELL. A name that is not listed changes nothing.
    std::size_t at = s.find("    " + name + "\n");
    if (at != std::string::npos) s.erase(at, name.size() + 5);
  }
  return s + "\n";
}

// Nothing to compile is no success: the line names the directory (its
// control bytes escaped) and the files looked for, exit code 1, and nothing
// is written, not even the lock file.
TEST(Strcomp, NoDefinitionFiles) {
  ScratchDir dir("ambrel_test_\x1b[2J");
  fs::create_directory(dir / "mstrmsg.txt");  // a directory is no definition file
  dir.Write("MSTRMSG.DAT", "left alone");
  dir.Write("MSTRDEF.TXT", "*CHAT_BELL\r\n*\r\n");  // a default-definition file alone compiles nothing
  testing::RunResult r = RunStrcomp(dir);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // The expected path has its symbolic links resolved, in case the scratch directory is reached
  // through one.
  std::string shown = fs::canonical(dir.root).string();
  // The single escape byte becomes the four visible characters \x1b; the "[2J" after it is
  // printable and stays as it is.
  shown.replace(shown.find('\x1b'), 1, "\\x1b");
  EXPECT_EQ(r.err, "STRCOMP: no definition file in " + shown +
                       " (looked for MSTRMSG.TXT, MSTRCLR.TXT, TSTRMSG.TXT or RSTRCLR.TXT, in any letter case)\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"MSTRDEF.TXT", "MSTRMSG.DAT", "mstrmsg.txt"}));
  EXPECT_EQ(dir.Read("MSTRMSG.DAT"), "left alone");
  EXPECT_EQ(platform::testing::HiddenNames(dir.root), std::vector<std::string>{});
}

// One group's file is enough for a normal run; the others are passed over.
TEST(Strcomp, OneDefinitionFileOfFour) {
  ScratchDir dir;
  // The lower-case name must be found, while the console line and the data file use the upper-case
  // group name.
  dir.Write("rstrclr.txt", DosLines({"*CHAT_BELL", "R", "*"}));
  testing::RunResult r = RunStrcomp(dir);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kBanner + GroupStart("RSTRCLR") + "Completed.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(BodyOf(dir.Read("RSTRCLR.DAT"), 13), "R\r\n");
}

// The order of the groups comes from the program's own table, not from the order in which the
// directory lists its files.
TEST(Strcomp, GroupsInFixedOrder) {
  ScratchDir dir;
  // Created in the reverse order on purpose.
  dir.Write("rstrclr.txt", DosLines({"*CHAT_BELL", "R", "*"}));
  // Empty but needed: a message group whose default-definition file is missing ends the run with
  // Runtime error 2.
  dir.Write("TSTRDEF.TXT", "");
  // This group defines the first set in its own file, MSTRMSG below leaves it all to its default
  // file; both must end with "None found."
  dir.Write("TSTRMSG.TXT", AllFirstSet());
  dir.Write("MSTRCLR.TXT", DosLines({"*CHAT_BELL", "C", "*"}));
  dir.Write("MSTRDEF.TXT", AllFirstSet());
  dir.Write("MSTRMSG.TXT", "");
  testing::RunResult r = RunStrcomp(dir);
  EXPECT_EQ(r.exit_code, 0);
  // The two message groups read a default file and list what is undefined; the two CLR groups do
  // neither.
  EXPECT_EQ(r.out, kBanner + GroupStart("MSTRMSG") + DefaultReading("MSTR") + kEmptyListing +
                       GroupStart("MSTRCLR") + GroupStart("TSTRMSG") + DefaultReading("TSTR") + kEmptyListing +
                       GroupStart("RSTRCLR") + "Completed.\n");
  EXPECT_EQ(BodyOf(dir.Read("MSTRCLR.DAT"), 13), "C\r\n");
  EXPECT_EQ(BodyOf(dir.Read("RSTRCLR.DAT"), 13), "R\r\n");
}

TEST(Strcomp, FatalErrorInSecondGroupStopsTheRun) {
  ScratchDir dir;
  dir.Write("MSTRMSG.TXT", DosLines({"*CHAT_BELL", "Bell", "*"}));
  dir.Write("MSTRDEF.TXT", "");
  // The first definition is complete and the second lacks its closing "*", so the compile fails
  // after it has already taken in a good string.
  dir.Write("MSTRCLR.TXT", DosLines({"*CHAT_END", "End", "*", "*CHAT_BELL", "Bell"}));
  dir.Write("MSTRCLR.DAT", "from an earlier run");
  dir.Write("TSTRMSG.TXT", "");
  dir.Write("TSTRDEF.TXT", "");
  dir.Write("TSTRMSG.DAT", "from an earlier run");
  dir.Write("RSTRCLR.TXT", "");
  testing::RunResult r = RunStrcomp(dir);
  EXPECT_EQ(r.exit_code, 1);
  // The first group's listing is whole except for CHAT_BELL, which its file defines. The second
  // group's output breaks off with the error line, and no later group is announced.
  EXPECT_EQ(r.out, kBanner + GroupStart("MSTRMSG") + DefaultReading("MSTR") +
                       FirstSetListingWithout({"CHAT_BELL"}) + GroupStart("MSTRCLR") +
                       "[> ERROR: Unexpected end of file.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(BodyOf(dir.Read("MSTRMSG.DAT"), 13), "Bell\r\n");
  EXPECT_EQ(dir.Read("MSTRCLR.DAT"), "from an earlier run");  // the failed group's file as it was
  // The third group is not reached, so its old file stays, and the fourth, which had no data file,
  // gets none.
  EXPECT_EQ(dir.Read("TSTRMSG.DAT"), "from an earlier run");
  EXPECT_EQ(platform::testing::HiddenNames(dir.root), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(dir / "RSTRCLR.DAT"));
}

TEST(Strcomp, BundledExamples) {
  ScratchDir dir;
  for (auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "examples" / "strcomp"))
    fs::copy_file(e.path(), dir / e.path().filename().string());
  testing::RunResult r = RunStrcomp(dir);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  for (const char* group : {"MSTRMSG", "MSTRCLR", "TSTRMSG", "RSTRCLR"}) {
    std::string data = dir.Read(std::string(group) + ".DAT");
    // A file larger than the directory holds string bodies after it, and a directory that is not
    // all zero has at least one slot filled in.
    EXPECT_GT(data.size(), static_cast<std::size_t>(formats::kDirectorySize)) << group;
    EXPECT_FALSE(DirectoryAllZero(data)) << group;
  }
  // The samples have to keep at least one unknown name and one undefined string, or these two
  // searches fail.
  EXPECT_NE(r.out.find("  Skipped unknown string definition: "), std::string::npos);
  EXPECT_NE(r.out.find("  Undefined strings:\n    "), std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - 11), "Completed.\n");
}

// The bundled sample files saved as a Linux editor saves them (no carriage
// returns), with a byte-order mark, or both, compile to the same data files,
// byte for byte, and the same console lines as the files as shipped.
TEST(Strcomp, BundledExamplesSavedOnLinuxGiveTheSameResult) {
  auto strip_cr = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
  };
  auto add_bom = [](std::string s) { return "\xEF\xBB\xBF" + s; };
  // Carriage returns go first and the mark is put in front afterwards; the mark holds no carriage
  // return, so the other order would give the same bytes.
  auto lf_and_bom = [&](std::string s) { return add_bom(strip_cr(s)); };
  struct Case {
    const char* what;
    // Each lambda has a type of its own, and std::function lets one table hold them all.
    std::function<std::string(std::string)> convert;
  } cases[] = {
      {"LF line ends", strip_cr},
      {"a byte-order mark", add_bom},
      {"LF line ends and a byte-order mark", lf_and_bom},
  };
  const fs::path samples = fs::path(SOURCE_DIR) / "examples" / "strcomp";
  ScratchDir shipped;
  for (auto& e : fs::directory_iterator(samples)) fs::copy_file(e.path(), shipped / e.path().filename());
  testing::RunResult want = RunStrcomp(shipped);
  // Everything below is compared with this run, so a failed one would leave nothing to measure
  // against.
  ASSERT_EQ(want.exit_code, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    // Goes through the samples directory and not through shipped, which by now also holds the
    // compiled data files; those must not be converted and copied as if they were definitions.
    for (auto& e : fs::directory_iterator(samples)) {
      std::string name = e.path().filename().string();
      std::string converted = c.convert(shipped.Read(name));
      // Makes sure the conversion did something. A sample without carriage returns would pass
      // through strip_cr unchanged, and the comparison below would then prove nothing about line
      // ends.
      ASSERT_NE(converted, shipped.Read(name));
      dir.Write(name, converted);
    }
    testing::RunResult r = RunStrcomp(dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, want.out);
    EXPECT_EQ(r.err, "");
    for (const char* group : {"MSTRMSG", "MSTRCLR", "TSTRMSG", "RSTRCLR"}) {
      std::string name = std::string(group) + ".DAT";
      EXPECT_EQ(dir.Read(name), shipped.Read(name)) << name;
    }
  }
}

// ---- The command line ----

// The options and the refused arguments compile nothing: no data file is
// written or replaced, whatever definition files the directory holds.
TEST(StrcompCommandLine, OptionsAndRefusalsCompileNothing) {
  const std::string usage = "Usage: strcomp [--check | --help | --version]\n";
  const std::string no_names = " (the definition files are read from the current directory)";
  // Where two options are given, --version before --help answers with the version line, but
  // --check twice is refused. After "--" a file name is still an unexpected argument. Refusals
  // exit with 2 and put their text, with the usage line last, on standard error.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out_start;  // standard output begins so ("" for none at all)
    std::string err;
  } cases[] = {
      {{"--help"}, 0, usage + "\nCompiles the string definition files", ""},
      {{"-h"}, 0, usage + "\nCompiles the string definition files", ""},
      {{"--version"}, 0, std::string("strcomp ") + platform::kVersion + "\n", ""},
      {{"--verbose"}, 2, "", "strcomp: unknown option \"--verbose\"\n" + usage},
      {{"."}, 2, "", "strcomp: unexpected argument \".\"" + no_names + "\n" + usage},
      {{"/ZONE=1"}, 2, "", "strcomp: unexpected argument \"/ZONE=1\"" + no_names + "\n" + usage},
      {{"--version", "--help"}, 0, std::string("strcomp ") + platform::kVersion + "\n", ""},
      {{"--check", "--check"}, 2, "", "strcomp: option --check given twice\n" + usage},
      {{"--", "MSTRMSG.TXT"}, 2, "", "strcomp: unexpected argument \"MSTRMSG.TXT\"" + no_names + "\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    ScratchDir dir;
    dir.Write("MSTRMSG.TXT", DosLines({"*CHAT_BELL", "Bell", "*"}));
    dir.Write("MSTRDEF.TXT", "");
    dir.Write("MSTRCLR.TXT", "");
    // In lower case, so that a compile would show either as changed contents here or as a new
    // MSTRCLR.DAT beside it.
    dir.Write("mstrclr.dat", "from an earlier run");
    testing::RunResult r = RunStrcomp(dir, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    // An empty start has to be tested as exactly no output: comparing a prefix of length 0 would
    // accept any text.
    if (c.out_start.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.out.substr(0, c.out_start.size()), c.out_start);
    }
    // No escape byte means the console colour was not set, and no "Creating" line means no group
    // was begun.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find("Creating"), std::string::npos);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"MSTRCLR.TXT", "MSTRDEF.TXT", "MSTRMSG.TXT", "mstrclr.dat"}));
    EXPECT_EQ(dir.Read("mstrclr.dat"), "from an earlier run");
  }
}

TEST(StrcompCommandLine, HelpOnATerminalIsPlain) {
  ScratchDir dir;
  dir.Write("MSTRCLR.TXT", "");
  // A terminal is where a compile would turn the text yellow. The help text takes a path in
  // main.cc that does not reach SetTextColor, so no escape byte may appear even here.
  PtyRun run = platform::testing::RunOnPty({STRCOMP_BIN, "--help"}, dir.root, {});
  EXPECT_EQ(run.exit_code, 0);
  // With start position 0, rfind can match at the very beginning alone, so this tests that the
  // output starts with the usage line.
  EXPECT_EQ(run.bytes.rfind("Usage: strcomp [--check | --help | --version]\n", 0), 0u) << run.bytes;
  EXPECT_EQ(run.bytes.find('\x1b'), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "MSTRCLR.DAT"));
}

TEST(StrcompCommandLine, HelpThatCannotBeWritten) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ScratchDir dir;
  // Every write to /dev/full fails for want of space. ShowText does not look at what fputs returns
  // and learns of the failure from FlushConsole, which turns the run into exit code 101.
  testing::RunResult r = RunStrcomp(dir, {"--help"}, "/dev/full");
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "Runtime error 101: cannot write to standard output: No space left on device\n");
}

// ---- Failed file operations end the run with "Runtime error N" ----

TEST(Strcomp, MissingDefaultDefinitionFile) {
  ScratchDir dir;
  dir.Write("MSTRMSG.TXT", DosLines({"*CHAT_BELL", "Bell", "*"}));
  fs::create_directory(dir / "MSTRDEF.TXT");  // a directory does not count either
  // A second group that would compile by itself shows that the run ends at the first group's error
  // and does not go on.
  dir.Write("MSTRCLR.TXT", "");
  testing::RunResult r = RunStrcomp(dir);
  EXPECT_EQ(r.exit_code, 2);
  // The line that announces the default file is printed before the file is opened, so it is the
  // last thing on standard output.
  EXPECT_EQ(r.out, kBanner + GroupStart("MSTRMSG") + DefaultReading("MSTR"));
  EXPECT_EQ(r.err, "Runtime error 2: cannot open MSTRDEF.TXT: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir / "MSTRMSG.DAT"));  // none before, none now
  EXPECT_FALSE(fs::exists(dir / "MSTRCLR.DAT"));
  EXPECT_EQ(platform::testing::HiddenNames(dir.root), std::vector<std::string>{});
}

TEST(Strcomp, ReadOnlyDataFileIsNotReplaced) {
  ScratchDir dir;
  dir.Write("MSTRCLR.TXT", DosLines({"*CHAT_BELL", "Bell", "*"}));
  dir.Write("mstrclr.dat", "read-only");
  // Renaming a new file over a read-only one succeeds wherever the directory is writable, so the
  // refusal has to depend on the mode of the old file itself.
  fs::permissions(dir / "mstrclr.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  testing::RunResult r = RunStrcomp(dir);
  EXPECT_EQ(r.exit_code, 5);
  // The run stops right after this line. The console and the error name the file in upper case
  // although it is mstrclr.dat on disk.
  EXPECT_EQ(r.out, kBanner + "Creating MSTRCLR.DAT ...\n\n");
  EXPECT_EQ(r.err.rfind("Runtime error 5: cannot create MSTRCLR.DAT: ", 0), 0u) << r.err;
  EXPECT_EQ(dir.Read("mstrclr.dat"), "read-only");
}

TEST(Strcomp, FullDisk) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ScratchDir dir;
  dir.Write("MSTRMSG.TXT", "");
  dir.Write("MSTRDEF.TXT", "");
  dir.Write("MSTRCLR.TXT", DosLines({"*CHAT_BELL", "Bell", "*"}));
  // A data file name that links to a device is written through, so the group's output meets the
  // device's "no space" error.
  fs::create_symlink("/dev/full", dir / "MSTRCLR.DAT");
  testing::RunResult r = RunStrcomp(dir);
  EXPECT_EQ(r.exit_code, 101);
  // The 26 bytes are the "Creating" line with its blank line, 24 characters and two newlines;
  // nothing may follow them.
  EXPECT_EQ(r.out.substr(r.out.size() - 26), "Creating MSTRCLR.DAT ...\n\n");
  EXPECT_EQ(r.err.rfind("Runtime error 101: cannot write ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  // Neither of the group's files defines CHAT_BELL, so its slot leads to the placeholder text.
  EXPECT_EQ(BodyOf(dir.Read("MSTRMSG.DAT"), 13), "<undefined>");  // the first group is complete
}

TEST(Strcomp, DefinitionFileThatCannotBeOpened) {
  ScratchDir dir;
  dir.Write("MSTRCLR.TXT", DosLines({"*CHAT_BELL", "Bell", "*"}));
  fs::permissions(dir / "MSTRCLR.TXT", fs::perms::none);
  std::vector<std::string> argv = {STRCOMP_BIN};
  // Root can read a file whatever its mode, and the open would then succeed. DropRootFor changes
  // argv so that the program runs without root, and returns the reason when it cannot; an empty
  // text means it could.
  const std::string cannot = platform::testing::DropRootFor(&argv, {dir.root});
  if (!cannot.empty()) GTEST_SKIP() << cannot;
  testing::RunResult r = platform::testing::RunProgram(argv, dir.root);
  EXPECT_EQ(r.exit_code, 5);
  // The group is announced before its definition file is opened, so both lines are out when the
  // open fails.
  EXPECT_EQ(r.out, kBanner + GroupStart("MSTRCLR"));
  EXPECT_EQ(r.err, "Runtime error 5: cannot open MSTRCLR.TXT: Permission denied\n");
  EXPECT_FALSE(fs::exists(dir / "MSTRCLR.DAT"));
}

TEST(Strcomp, DefinitionFileThatCannotBeRead) {
  // The program's own memory at address 0 gives a read error on every Linux.
  int fd = open("/proc/self/mem", O_RDONLY);
  char c;
  // The order matters: errno is looked at after a read that failed, and before close, which could
  // change it.
  bool fails = fd >= 0 && read(fd, &c, 1) < 0 && errno == EIO;
  if (fd >= 0) close(fd);
  if (!fails) GTEST_SKIP() << "/proc/self/mem gives no read error here";
  ScratchDir dir;
  // The link is followed by the process that opens it, so strcomp reads its own memory and not the
  // test's. The kernel shows this entry as a regular file, so it is not passed over as a device
  // would be.
  fs::create_symlink("/proc/self/mem", dir / "MSTRCLR.TXT");
  testing::RunResult r = RunStrcomp(dir);
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.out, kBanner + GroupStart("MSTRCLR"));
  EXPECT_EQ(r.err.rfind("Runtime error 100: cannot read ", 0), 0u) << r.err;
  EXPECT_FALSE(fs::exists(dir / "MSTRCLR.DAT"));
  EXPECT_EQ(platform::testing::HiddenNames(dir.root), std::vector<std::string>{});
}

TEST(Strcomp, ConsoleThatCannotBeWritten) {
  // The console lines are lost on a full disk: not a success.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ScratchDir dir;
  dir.Write("MSTRCLR.TXT", DosLines({"*CHAT_BELL", "Bell", "*"}));
  // No extra arguments: this is a normal compile whose console output has nowhere to go.
  testing::RunResult r = RunStrcomp(dir, {}, "/dev/full");
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "Runtime error 101: cannot write to standard output: No space left on device\n");
  // Losing the console lines changes the exit code but not the data file, which is complete.
  EXPECT_EQ(BodyOf(dir.Read("MSTRCLR.DAT"), 13), "Bell\r\n");
}

// ---- The console colour ----

// Runs strcomp in dir with a raw pseudo-terminal as its standard streams.
PtyRun RunOnTerminal(const ScratchDir& dir, bool no_color) {
  // NO_COLOR is named in both cases, as "1" or with no value at all.
  return platform::testing::RunOnPty({STRCOMP_BIN}, dir.root,
                                     {{"NO_COLOR", no_color ? std::optional<std::string>("1") : std::nullopt}});
}

// These codes set the foreground to bright yellow and back to the terminal's default; they leave
// the background and other attributes alone.
const std::string kYellow = "\x1b[93m";
const std::string kNormal = "\x1b[39m";

TEST(StrcompColor, YellowOnATerminalAndGivenBackAtTheEnd) {
  ScratchDir dir;
  dir.Write("MSTRCLR.TXT", "");
  PtyRun run = RunOnTerminal(dir, false);
  EXPECT_EQ(run.exit_code, 0);
  // The whole byte stream is compared, so the colour must come before the banner and be given back
  // after "Completed.", once each.
  EXPECT_EQ(run.bytes, kYellow + kBanner + GroupStart("MSTRCLR") + "Completed.\n" + kNormal);
}

TEST(StrcompColor, GivenBackAfterAFatalError) {
  ScratchDir dir;
  // A definition that is opened and not closed is enough for a compile error.
  dir.Write("MSTRCLR.TXT", "*CHAT_BELL\r\n");
  PtyRun run = RunOnTerminal(dir, false);
  EXPECT_EQ(run.exit_code, 1);
  // StopWith prints the error line first and then runs the exit cleanup, so the error is still
  // yellow and the reset comes last.
  EXPECT_EQ(run.bytes,
            kYellow + kBanner + GroupStart("MSTRCLR") + "[> ERROR: Unexpected end of file.\n" + kNormal);
}

TEST(StrcompColor, GivenBackBeforeARuntimeErrorLine) {
  ScratchDir dir;
  // With no MSTRDEF.TXT beside it, this group ends in a runtime error once its default file is
  // wanted.
  dir.Write("MSTRMSG.TXT", "");
  PtyRun run = RunOnTerminal(dir, false);
  EXPECT_EQ(run.exit_code, 2);
  // Both streams go to the one terminal, so their order can be seen: the reset stands before the
  // error line, which is plain. CompileAll returns a failure without calling RunExitCleanup
  // itself, so this path differs from the compile error above.
  EXPECT_EQ(run.bytes, kYellow + kBanner + GroupStart("MSTRMSG") + DefaultReading("MSTR") + kNormal +
                           "Runtime error 2: cannot open MSTRDEF.TXT: No such file or directory\n");
}

TEST(StrcompColor, PlainWithNoColor) {
  ScratchDir dir;
  dir.Write("MSTRCLR.TXT", "");
  PtyRun run = RunOnTerminal(dir, true);
  EXPECT_EQ(run.exit_code, 0);
  // The same text as in the yellow run, with both colour codes gone.
  EXPECT_EQ(run.bytes, kBanner + GroupStart("MSTRCLR") + "Completed.\n");
}

TEST(StrcompColor, PlainWhenNotATerminal) {
  ScratchDir dir;
  // The missing default file is on purpose: the run then writes to standard output and to standard
  // error, and both can be searched for escape bytes.
  dir.Write("MSTRMSG.TXT", "");
  testing::RunResult r = RunStrcomp(dir);  // output to files
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace strcomp
