/*
 * Exercises the driver mostly one step at a time: argument collection, the help and version
 * request, switch separation, the fitting of refusal lines, the error messages and the sort
 * budget. The switch tests start from hand-filled argument tables, so a fault in collecting
 * arguments does not show up in them. Each case table is walked with fresh lists and settings,
 * because these accumulate what the switches give. The box test draws on a screen model in memory,
 * and the last test runs the driver whole in a directory of its own, with a sort that must fail.
 */
#include "kelmorn/driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kelmorn/screen.h"
#include "platform/glyphs.h"
#include "platform/sortengine.h"
#include "platform/test_support.h"

namespace kelmorn {
namespace {

// Copies just the first count entries, so the unused slots of the fixed array stay out of
// comparisons while an empty argument that was given still shows as "".
std::vector<std::string> Entries(const ArgTable& t) {
  return {t.entries.begin(), t.entries.begin() + t.count};
}

TEST(ArgTableTest, TrimmedUpperCasedAndWhole) {
  // Five argv items give four entries: the program name is skipped, and the empty last argument
  // keeps its place instead of being dropped.
  const char* argv[] = {"kelmorn", "  Parselst.Cfg\t", "/net=120",
                        "/srv/bbs/config/cost-tables/netherl.ctl", ""};
  ArgTable t = CollectArgs(5, argv);
  EXPECT_EQ(Entries(t), (std::vector<std::string>{"PARSELST.CFG", "/NET=120",
                                                  "/SRV/BBS/CONFIG/COST-TABLES/NETHERL.CTL", ""}));
}

TEST(ArgTableTest, TheFirst20ArgumentsAreKept) {
  std::vector<std::string> args = {"kelmorn"};
  for (int i = 1; i <= 25; ++i) args.push_back("A" + std::to_string(i));
  // These pointers refer into the strings of args, so args must not change from here until
  // CollectArgs has returned.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  ArgTable t = CollectArgs(static_cast<int>(argv.size()), argv.data());
  // With 25 arguments after the program name, A21 to A25 are dropped from the end and the last
  // slot, index 19, holds A20.
  ASSERT_EQ(t.count, 20);
  EXPECT_EQ(t.entries[19], "A20");
}

// Fills a table without CollectArgs, so callers must give the text already trimmed and
// upper-cased, and no more than kMaxArgs items, as the index is not checked.
ArgTable Table(const std::vector<std::string>& args) {
  ArgTable t;
  for (const std::string& a : args) t.entries[t.count++] = a;
  return t;
}

TEST(ArgTableTest, HelpAndVersion) {
  // The spellings are upper case because the request is looked for after the table was
  // upper-cased. Help wins over version even when it comes second, and also over a bad zone list
  // that a run would refuse.
  struct Case {
    std::vector<std::string> args;
    Request request;
  } cases[] = {
      {{}, Request::kRun},
      {{"COST.CFG", "/ZONE=1"}, Request::kRun},
      {{"--HELP"}, Request::kHelp},
      {{"-H"}, Request::kHelp},
      {{"COST.CFG", "/ZONE=X", "-H"}, Request::kHelp},
      {{"--VERSION"}, Request::kVersion},
      {{"--VERSION", "--HELP"}, Request::kHelp},
      {{"-HELP"}, Request::kRun},  // refused later as an unknown option
  };
  for (const Case& c : cases) EXPECT_EQ(FindRequest(Table(c.args)), c.request) << ::testing::PrintToString(c.args);
  EXPECT_EQ(VersionLine(), std::string("kelmorn ") + platform::kVersion);
}

TEST(SeparateSwitchesTest, SwitchesGoToTheListsInOrder) {
  // A switch counts only with its "=": a bare "/ZONE" stays positional. An empty list such as
  // "/ZONE=" adds nothing and is no error, and the empty item in "4,,5" is passed over, giving 4
  // and 5.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> positional;
    std::vector<int> zones;
    std::vector<int> nets;
  } cases[] = {
      {{"PARSELST.CFG", "/ZONE=1", "/NET=120,2201"}, {"PARSELST.CFG"}, {1}, {120, 2201}},
      {{"/ZONE=1", "/ZONE=3", "COST.CFG"}, {"COST.CFG"}, {1, 3}, {}},
      {{"/ZONE=1"}, {}, {1}, {}},
      {{"/ZONE", "/NET=5"}, {"/ZONE"}, {}, {5}},
      {{"/NET=1", "/NET=2", "/NET=3", "/ZONE=", "/NET=4,,5"}, {}, {}, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    ArgTable t = Table(c.args);
    ZoneList zones;
    NetList nets;
    EXPECT_TRUE(SeparateSwitches(t, zones, nets).empty()) << c.args[0];
    EXPECT_EQ(Entries(t), c.positional) << c.args[0];
    // Only the first count elements are meaningful; they are copied into int vectors so that they
    // compare directly with the expected lists.
    EXPECT_EQ(std::vector<int>(zones.zones.begin(), zones.zones.begin() + zones.count), c.zones);
    EXPECT_EQ(std::vector<int>(nets.nets.begin(), nets.nets.begin() + nets.count), c.nets);
  }
}

TEST(SeparateSwitchesTest, TheFirstRefusedArgumentIsNamed) {
  // Position decides, not the kind of mistake: in A, /ZONE=0, B, -Q the zone list is named
  // although B is one argument too many, while in A, B, /ZONE=0 it is B. A bare "/ZONE" after the
  // cost file counts as the second positional argument.
  struct Case {
    std::vector<std::string> args;
    std::string screen;  // the usage window's line
    std::string line;    // the error stream's
  } cases[] = {
      {{"COST.CFG", "/ZONE=ABC"}, "ERROR - Invalid zone list \"/ZONE=ABC\"", "kelmorn: invalid zone list \"/ZONE=ABC\""},
      {{"/NET=2:280", "COST.CFG"}, "ERROR - Invalid net list \"/NET=2:280\"", "kelmorn: invalid net list \"/NET=2:280\""},
      {{"COST.CFG", "-X"}, "ERROR - Unknown option \"-X\"", "kelmorn: unknown option \"-X\""},
      {{"--VERBOSE"}, "ERROR - Unknown option \"--VERBOSE\"", "kelmorn: unknown option \"--VERBOSE\""},
      {{"-"}, "ERROR - Unknown option \"-\"", "kelmorn: unknown option \"-\""},
      {{"COST.CFG", "SECOND"}, "ERROR - Extra argument \"SECOND\"", "kelmorn: unexpected argument \"SECOND\""},
      {{"COST.CFG", ""}, "ERROR - Extra argument \"\"", "kelmorn: unexpected argument \"\""},
      {{"COST.CFG", "/ZONE", "/NET=1"}, "ERROR - Extra argument \"/ZONE\"", "kelmorn: unexpected argument \"/ZONE\""},
      {{"A", "/ZONE=0", "B", "-Q"}, "ERROR - Invalid zone list \"/ZONE=0\"", "kelmorn: invalid zone list \"/ZONE=0\""},
      {{"A", "B", "/ZONE=0"}, "ERROR - Extra argument \"B\"", "kelmorn: unexpected argument \"B\""},
      {{"/COUNTRY=0"}, "ERROR - Invalid country code \"/COUNTRY=0\"", "kelmorn: invalid country code \"/COUNTRY=0\""},
  };
  for (const Case& c : cases) {
    ArgTable t = Table(c.args);
    ZoneList zones;
    NetList nets;
    ArgRefusal refused = SeparateSwitches(t, zones, nets);
    EXPECT_EQ(refused.screen, c.screen) << ::testing::PrintToString(c.args);
    EXPECT_EQ(refused.line, c.line) << ::testing::PrintToString(c.args);
  }
}

// The error line fits the usage window's 60 columns with a blank before the
// frame: at column 12 where it can, further left where not, shortened in
// the middle where even column 2 leaves too little room.
TEST(SeparateSwitchesTest, ErrorLinesFitTheUsageWindow) {
  EXPECT_EQ(FitUsageError("ERROR - Unknown option \"-X\"").col, 12);
  // The text may reach column 59 at most: 48 characters from column 12 end there, 49 must start at
  // column 11, and 58 at column 2.
  std::string at12(48, 'a');
  EXPECT_EQ(FitUsageError(at12).col, 12);
  EXPECT_EQ(FitUsageError(at12 + "b").col, 11);
  std::string at2(58, 'c');
  UsageErrorLine line = FitUsageError(at2);
  EXPECT_EQ(line.col, 2);
  EXPECT_EQ(line.text, at2);
  // This line has 31 + 60 + 3 = 94 characters. Shortening keeps the first 28 and the last 27
  // around the three dots, 58 in all, so both the kind of error and the end of the argument stay
  // readable.
  std::string longer = "ERROR - Invalid net list \"/NET=" + std::string(60, '1') + ",X\"";
  line = FitUsageError(longer);
  EXPECT_EQ(line.col, 2);
  EXPECT_EQ(line.text.size(), 58u);
  EXPECT_EQ(line.text.substr(0, 28), longer.substr(0, 28));
  EXPECT_EQ(line.text.substr(28, 3), "...");
  EXPECT_EQ(line.text.substr(31), longer.substr(longer.size() - 27));
}

TEST(SeparateSwitchesTest, CountryAndTheSelectionAsGiven) {
  // A refused country code leaves the default of 1, and "031" is refused for its leading zero
  // although it has three digits. The selection keeps the zone and net entries only, raw even when
  // refused, whereas the refusal text spells the escape byte out as \x1b.
  struct Case {
    std::vector<std::string> args;
    int country;
    std::string selection;
    std::string error;
  } cases[] = {
      {{"COST.CFG"}, 1, "", ""},
      {{"/COUNTRY=352", "COST.CFG"}, 352, "", ""},
      {{"COST.CFG", "/ZONE=2", "/COUNTRY=31", "/NET=280,2432"}, 31, "/ZONE=2 /NET=280,2432", ""},
      {{"/COUNTRY=7", "/COUNTRY=86"}, 86, "", ""},  // the last one counts
      {{"/COUNTRY=031"}, 1, "", "ERROR - Invalid country code \"/COUNTRY=031\""},
      {{"/COUNTRY=1-"}, 1, "", "ERROR - Invalid country code \"/COUNTRY=1-\""},
      {{"/COUNTRY", "A"}, 1, "", "ERROR - Extra argument \"A\""},  // no "=": positional
      {{"/ZONE=\x1b[2J"}, 1, "/ZONE=\x1b[2J", "ERROR - Invalid zone list \"/ZONE=\\x1b[2J\""},
  };
  for (const Case& c : cases) {
    ArgTable t = Table(c.args);
    ZoneList zones;
    NetList nets;
    SwitchSettings settings;
    EXPECT_EQ(SeparateSwitches(t, zones, nets, &settings).screen, c.error) << ::testing::PrintToString(c.args);
    EXPECT_EQ(settings.country, c.country) << ::testing::PrintToString(c.args);
    EXPECT_EQ(settings.selection, c.selection) << ::testing::PrintToString(c.args);
    // The country switch must leave the table even when its value is refused, or it would be taken
    // for a positional argument.
    for (int i = 0; i < t.count; ++i) EXPECT_FALSE(t.entries[i].starts_with("/COUNTRY=")) << t.entries[i];
  }
}

// The error box of a selection of nothing, as the screen shows it for its
// two seconds; a long selection is shortened in the box (and written whole
// to standard error).
TEST(EmptySelectionTest, TheErrorBox) {
  Screen s;
  const int err = open("/dev/null", O_WRONLY);  // the line of a screen without a terminal
  s.display.output.err_fd = err;
  std::vector<platform::ScreenModel> shown;
  // The wait is the one moment the box is on the screen, so the model is copied there; after
  // ShowErrorBox returns the box is gone again.
  s.display.output.wait = [&](int) { shown.push_back(s.display.model); };
  OpenScreen(s);
  OpenTitleBar(s, kProgramTitle, kProgramVersion, kTitleNotice);
  const platform::ScreenModel before = s.display.model;
  ShowErrorBox(s, EmptySelectionMessage("/ZONE=7 /NET=9999"));
  ASSERT_EQ(shown.size(), 1u);
  // A = 40 - 55 div 2 = 13: interior (13,10)-(70,12), frame (12,9)-(71,13).
  EXPECT_EQ(platform::RegionPicture(shown[0], 12, 9, 71, 13),
            "╒══════════════════════════════════════════════════════════╕\n"
            "│                                                          │\n"
            "│ No nodelist entry is in the selection /ZONE=7 /NET=9999  │\n"
            "│                                                          │\n"
            "╘══════════════════════════════════════════════════════════╛\n");
  // The 58 cells are columns 13 to 70, the whole interior and not just the 55 characters of the
  // message.
  EXPECT_EQ(platform::RowAttrs(shown[0], 11, 13, 70), platform::AttrRun(0x1E, 58));
  // Closing the box must put back every cell it covered.
  EXPECT_EQ(s.display.model.cells, before.cells);
  // The message itself comes to 38 + 85 = 123 characters and is never cut; only FitErrorMessage
  // shortens it, for the box.
  const std::string nets = "/NET=" + std::string(80, '1');
  EXPECT_LE(FitErrorMessage(EmptySelectionMessage(nets)).size(), kErrorBoxMaxText);
  EXPECT_EQ(EmptySelectionMessage(nets), "No nodelist entry is in the selection " + nets);
  close(err);
}

TEST(SortFailureTest, MessageNamesWhatFailedAndFitsTheBox) {
  EXPECT_EQ(SortFailureMessage(platform::kSortNoMemory), "Error sorting file \"KELMORN.DAT\": not enough memory");
  EXPECT_EQ(SortFailureMessage(platform::kSortTempFile), "Error sorting file \"KELMORN.DAT\": a temporary file failed");
  // Goes through all codes from 1 to 255, named or not, so that the wording for an unknown status
  // is held to the width too. Zero is left out because the message is for non-zero statuses.
  for (int s = 1; s <= 255; ++s) EXPECT_LE(SortFailureMessage(static_cast<platform::SortStatus>(s)).size(), 74u);
}

// The budget a test gives through the environment: a decimal number of
// bytes, anything else the default.
TEST(SortFailureTest, SortMemoryBudgetFromTheVariable) {
  struct Case {
    const char* value;
    std::size_t want;
  };
  // "0" is a real budget of zero and not a request for the default. A leading blank is accepted,
  // but trailing text as in "12k" rejects the whole value.
  const Case cases[] = {
      {nullptr, platform::kDefaultSortMemory}, {"", platform::kDefaultSortMemory},
      {"2400", 2400},                          {"0", 0},
      {"12k", platform::kDefaultSortMemory},   {" 5", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    EXPECT_EQ(SortMemoryBudget(c.value), c.want);
  }
}

// A sort that cannot get its memory: the run ends with its own exit code and
// leaves the previous index exactly as it was.
TEST(SortFailureTest, FailedSortLeavesThePreviousIndexAndExits90) {
  platform::testing::ScratchDir dir("driver_test");
  // The run finds its files by names relative to the current directory, so this must come before
  // the files are written. Being declared after dir, it is also destroyed before it.
  platform::testing::InDirectory in_dir(dir.root);
  platform::testing::WriteBytes("NODELIST.010", "Zone,2,a,b,c,1-1,\r\nHost,9,a,b,c,1-1,\r\nZone,1,a,b,c,1-1,\r\n");
  platform::testing::WriteBytes("COST.CFG", "COST 5 6\r\nEND\r\n");
  platform::testing::WriteBytes("KELMORN.DAT", "the previous index");
  // The lower-case name still finds COST.CFG, since the arguments are upper-cased before use.
  const char* argv[] = {"kelmorn", "cost.cfg"};
  int code = RunKelmorn(2, argv, platform::DisplayOutput{}, 1).code;  // no screen, a sort budget of one byte
  // This code shows that the run got past the cost file and the nodelist and failed in the sort;
  // an earlier failure would end with another code.
  EXPECT_EQ(code, kExitSortFailed);
  EXPECT_EQ(platform::testing::ReadBytes("KELMORN.DAT"), "the previous index");
  // Temporary names start with a dot, so one left behind by the failed sort would be listed here.
  EXPECT_EQ(platform::testing::HiddenNames(dir.root), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelmorn
