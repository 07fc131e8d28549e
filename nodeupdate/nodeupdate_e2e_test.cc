// nodeupdate end to end: the built program run in scratch nodelist
// directories, the lists it writes compared byte by byte.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "formats/locate.h"
#include "nodeupdate/exitcodes.h"
#include "nodeupdate/listfile.h"
#include "nodeupdate/test_lists.h"
#include "nodeupdate/update.h"
#include "platform/replace.h"
#include "platform/test_support.h"
#include "platform/testhook.h"
#include "platform/version.h"

namespace nodeupdate {
namespace {

namespace fs = std::filesystem;
using platform::testing::RunResult;
using platform::testing::ScratchDir;
using testing::CrLf;
using testing::Lines;
using testing::MakeArchive;
using testing::MakeDiff;
using testing::MakeList;

// Small lists of a few weeks: each week one node changes.
std::vector<std::string> Body(int week) {
  // Two entries differ between an odd and an even week: the ",1" line by Odd or Even, and the ",5"
  // line by the number in its name. So Body(1) against Body(2) gives the "2 changed" that the
  // reports below expect, while the last line, ",7", is the same every week and can be copied from
  // the old list. With the header in front, the five lines make the "6 lines" told in those
  // reports.
  return {"Zone,1,North_America,Ann_Arbor_MI,Zone_Coordinator,1-313-555-0100,9600,CM",
          ",1," + std::string(week % 2 ? "Odd" : "Even") + "_Week,Detroit_MI,Jo_Sysop,1-313-555-0101,9600,XA",
          "Host,120,Detroit_Net,Detroit_MI,Host_Person,1-313-555-0120,9600,CM",
          ",5,Node_Of_Week_" + std::to_string(week) + ",Detroit_MI,Sam,1-313-555-0125,9600",
          ",7,Steady_Node,Detroit_MI,Pat,1-313-555-0127,9600"};
}

// The fixture runs the built program as a user would and looks only at its exit code, its output
// and the files left behind. Google Test makes a new fixture object for each test, so each one
// starts with a scratch directory of its own; cases inside one test share that directory, unless
// they make another, and must clean up between rounds.
class NodeupdateTest : public ::testing::Test {
 protected:
  // The arguments are taken by value because the program's path is put in front of them. The
  // program runs with the scratch directory as its working directory, which is why the tests can
  // say "--dir ." and find "./" in the messages they compare.
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), NODEUPDATE_BIN);
    return platform::testing::RunProgram(args, dir_.root);
  }
  // The names in the directory, the lock file left out.
  std::vector<std::string> Names() {
    // Use this where a lock file may lie beside the lists, as after a run that was killed. Tests
    // that must show that no lock file is left, such as those of --check, compare dir_.Names()
    // itself.
    std::vector<std::string> names;
    for (const std::string& n : dir_.Names())
      if (n != kLockFileName) names.push_back(n);
    return names;
  }
  // The real lists, or a skip.
  bool RealData() {
    // Call this before using list362_, diff003_, list003_ or Distributed003(): it is what fills
    // them. An empty string for one of the three counts as "not there", so a test goes on only
    // with the whole set.
    list362_ = testing::SharedFile(testing::kRealList362);
    diff003_ = testing::SharedFile(testing::kRealDiff003);
    list003_ = testing::SharedFile(testing::kRealList003);
    return !list362_.empty() && !diff003_.empty() && !list003_.empty();
  }
  // The real list of day 003 as distributed: CR LF and a Ctrl-Z.
  std::string Distributed003() { return CrLf(Lines(list003_)) + "\x1a"; }

  ScratchDir dir_{"nodeupdate_test"};
  // Empty until RealData() has run.
  std::string list362_, diff003_, list003_;
};

// The report spells these names in upper case whatever their case on disk: the tests put them
// there as "nodelist.362" and "nodediff.003". The count includes the header line and is grouped in
// thousands.
constexpr char kRealLine[] = "NODELIST.362 + NODEDIFF.003 -> NODELIST.003, 34,788 lines, CRC 02616 ok\n";
// What changed in the real week, as a plain comparison of the two lists'
// entry lines by address gives it (formats/nodelist_changes_test.cc).
constexpr char kRealCounts[] = "NODELIST.003: 49 new, 165 gone, 298 changed\n";

// The whole path on real data: the difference file is applied to the list before it, the result is
// written with CR LF and a Ctrl-Z, and the inputs stay untouched. The second run shows that the
// list just written is then taken as the newest and that the same difference file is not applied
// again.
TEST_F(NodeupdateTest, RealDifferenceFileGivesTheRealList) {
  if (!RealData()) GTEST_SKIP() << "the real nodelists are not there";
  dir_.Write("nodelist.362", list362_);
  dir_.Write("nodediff.003", diff003_);
  RunResult r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.out, std::string(kRealLine) + kRealCounts);
  EXPECT_EQ(r.err, "");
  // The lines are compared before the bytes: when the two differ in content this fails with the
  // lines at hand, and the next check then covers the line ends and the closing Ctrl-Z as well.
  EXPECT_EQ(Lines(dir_.Read("NODELIST.003")), Lines(list003_));
  EXPECT_EQ(dir_.Read("NODELIST.003"), Distributed003());
  EXPECT_EQ(dir_.Read("nodelist.362"), list362_);
  // The names come sorted by byte value, upper case before lower, so "NODELIST.003" stands before
  // "nodediff.003". The old list and the difference file are still there because nothing is pruned
  // without --keep.
  EXPECT_EQ(Names(), (std::vector<std::string>{"NODELIST.003", "nodediff.003", "nodelist.362"}));
  // Run again: nothing to do.
  r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent);
  EXPECT_EQ(r.out, "NODELIST.003 is current\n");
}

TEST_F(NodeupdateTest, RealDifferenceFileInArchives) {
  if (!RealData()) GTEST_SKIP() << "the real nodelists are not there";
  // Both kinds of archive go under the same name, NODEDIFF.Z03, so the kind has to be told from
  // the bytes and not from the extension.
  for (int format : {ARCHIVE_FORMAT_ZIP, ARCHIVE_FORMAT_7ZIP}) {
    // Without this the second round would find the list of the first one, report it as current and
    // never open the 7-Zip archive.
    fs::remove(dir_ / "NODELIST.003");
    dir_.Write("nodelist.362", list362_);
    dir_.Write("NODEDIFF.Z03", MakeArchive(format, {{"NODEDIFF.003", diff003_}}));
    RunResult r = Run({"--dir", dir_.root.string()});
    EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
    EXPECT_EQ(r.out, "NODELIST.362 + NODEDIFF.Z03 -> NODELIST.003, 34,788 lines, CRC 02616 ok\n" +
                         std::string(kRealCounts));
    EXPECT_EQ(dir_.Read("NODELIST.003"), Distributed003());
  }
}

TEST_F(NodeupdateTest, ANewerWholeListInAnArchiveReplacesTheChain) {
  if (!RealData()) GTEST_SKIP() << "the real nodelists are not there";
  dir_.Write("nodelist.362", list362_);
  // These bytes are no difference file, so a run that tried to apply them would fail. Ending with
  // kExitCurrent shows that the step was left out, since the archived whole list already reaches
  // day 003.
  dir_.Write("NODEDIFF.003", "not even looked at");
  dir_.Write("NODELIST.Z03", MakeArchive(ARCHIVE_FORMAT_ZIP, {{"nodelist.003", list003_}}));
  RunResult r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.out, "NODELIST.Z03 -> NODELIST.003, 34,788 lines, CRC 02616 ok\n" + std::string(kRealCounts));
  // The LF-only copy in the archive is written as distributed.
  EXPECT_EQ(dir_.Read("NODELIST.003"), Distributed003());
}

TEST_F(NodeupdateTest, ChainOfTwoWeeksAcrossTheNewYear) {
  if (!RealData()) GTEST_SKIP() << "the real nodelists are not there";
  // The week after day 003: one line more, one changed, a new header.
  std::vector<std::string> lines = Lines(list003_);
  // The header is left out because a new one, with the day and the CRC of the changed body, is put
  // in front further down.
  std::vector<std::string> body(lines.begin() + 1, lines.end());
  // The insert comes first, so index 1000 in the next statement counts the new line: it is the
  // entry that stood at 999 before. One line more makes 34,789 of the 34,788.
  body.insert(body.begin() + 500, ",9999,New_Node,Somewhere,Someone,1-555-555-5555,9600");
  body[1000] += ",XX";
  std::string list010 = testing::WithHeader(";A FidoNet Nodelist for Friday, January 10, 1997 -- Day number 010 : ", body);
  dir_.Write("nodelist.362", list362_);
  dir_.Write("nodediff.003", diff003_);
  // The difference file is made against the list of day 003, which is not in the directory when
  // the run starts. It can only be applied to the result of the first step, so the order of the
  // chain is tested too.
  dir_.Write("NODEDIFF.Z10", MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODEDIFF.010", MakeDiff(list003_, list010)}}));
  // An old difference file of the year before is no step.
  dir_.Write("NODEDIFF.355", "of last year");
  RunResult r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  // The flag added is one the entry already has.
  EXPECT_EQ(r.out, std::string(kRealLine) + kRealCounts + "NODELIST.003 + NODEDIFF.Z10 -> NODELIST.010, 34,789 lines, CRC " +
                       Lines(list010)[0].substr(Lines(list010)[0].size() - 5) + " ok\n" +
                       "NODELIST.010: 1 new, 0 gone, 0 changed\n");
  // Each step of a chain leaves its own list on disk, not only the last one.
  EXPECT_EQ(dir_.Read("NODELIST.003"), Distributed003());
  EXPECT_EQ(dir_.Read("NODELIST.010"), list010);
}

TEST_F(NodeupdateTest, TheYearWrapsWithTheLocatorsWindow) {
  // The day number falls from 360 to 1 here, so a plain comparison of numbers would call day 1 the
  // older one. Each difference file begins with the first line of the list it was made from, which
  // ties 360 to 1 and 1 to 8.
  std::string l360 = MakeList(360, Body(1)), l001 = MakeList(1, Body(2)), l008 = MakeList(8, Body(3));
  dir_.Write("NODELIST.360", l360);
  dir_.Write("NODEDIFF.001", MakeDiff(l360, l001));
  dir_.Write("NODEDIFF.008", MakeDiff(l001, l008));
  RunResult r = Run({"--dir", "."});
  ASSERT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_NE(r.out.find("NODELIST.360 + NODEDIFF.001 -> NODELIST.001, 6 lines"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("NODELIST.001 + NODEDIFF.008 -> NODELIST.008, 6 lines"), std::string::npos) << r.out;
  EXPECT_EQ(dir_.Read("NODELIST.001"), l001);
  EXPECT_EQ(dir_.Read("NODELIST.008"), l008);
}

// Lists piled up over more than the locator's window: the newest cannot be
// told, and a newer file that the window passes over is never taken for
// "current". Nothing is written or removed.
TEST_F(NodeupdateTest, ListsSpanningMoreThanTheWindowAreReported) {
  // A run is described by the days of its lists, first to last in steps, plus the difference files
  // laid beside them. The fields chosen and newer are pieces of the message expected, not inputs.
  struct Case {
    const char* what;
    int first, last, step;            // the lists present
    std::vector<std::string> extra;   // other files, written as difference files
    std::string chosen, newer;        // the list taken, the files named as newer
  };
  // Lists of days 3 to 304 span 301 days, within the 305, but day 311 is 308 away from day 3. In
  // the third case the lists alone reach 360, yet 304 is still the last within 305 of day 3. In
  // the last case day 3 is 357 away from 360 but only 294 from 297, so the lists do not all put it
  // on the same side of the new year.
  const std::vector<Case> cases = {
      {"a difference file past the window", 3, 304, 7, {"NODEDIFF.311"}, "NODELIST.304", "NODEDIFF.311"},
      {"an archive past the window", 3, 304, 7, {"NODEDIFF.Z11"}, "NODELIST.304", "NODEDIFF.Z11"},
      {"lists alone past the window", 3, 360, 7, {}, "NODELIST.304", "NODELIST.311 NODELIST.318"},
      {"the turn of the year with lists piled up", 297, 360, 7, {"NODEDIFF.003"}, "NODELIST.360", "NODEDIFF.003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir{"nodeupdate_window"};
    std::string last;
    // After the loop, last holds the list of c.last, which the difference files below are made
    // from.
    for (int day = c.first; day <= c.last; day += c.step) {
      last = MakeList(day, Body(day));
      dir.Write(formats::NodelistPath(formats::kNodelistBaseName, "", day), last);
    }
    // An archive's member is always named NODEDIFF.311, which agrees with the two digits of Z11,
    // the only archive in the table.
    for (const std::string& name : c.extra) {
      std::string diff = MakeDiff(last, MakeList(formats::CandidateDay(name), Body(0)));
      dir.Write(name, name.find(".Z") != std::string::npos
                          ? MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODEDIFF.311", diff}})
                          : diff);
    }
    const std::vector<std::string> before = dir.Names();
    // The run is given --keep 2 on purpose: a run that cannot tell the newest list must not prune
    // either. The names taken before it are compared at the end of the round to show that nothing
    // was made and nothing removed.
    RunResult r = platform::testing::RunProgram({NODEUPDATE_BIN, "--keep", "2"}, dir.root);
    EXPECT_EQ(r.exit_code, kExitAmbiguous) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("the newest list cannot be told: the lists and the files newer than them span more than "
                         "305 days, " + c.chosen + " is taken as the newest, and these are newer: " + c.newer),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the lists: " + formats::NodelistPath(formats::kNodelistBaseName, "", c.first) + " "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("--keep N"), std::string::npos) << r.err;
    // At most 20 names, then how many more.
    const std::size_t lists = static_cast<std::size_t>((c.last - c.first) / c.step + 1);
    const std::size_t at = r.err.find("the lists: ");
    const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
    std::size_t named = 0;
    for (std::size_t p = line.find("NODELIST."); p != std::string::npos; p = line.find("NODELIST.", p + 1)) ++named;
    EXPECT_EQ(named, std::min<std::size_t>(lists, 20)) << line;
    // Both sides must agree. With 10 lists, lists - 20 wraps round to a huge unsigned number that
    // the line does not end in, so the left side is false just as lists > 20 is.
    EXPECT_EQ(line.ends_with(" and " + std::to_string(lists - 20) + " more"), lists > 20) << line;
    EXPECT_EQ(dir.Names(), before);
  }
}

// The turn of the year with the few lists --keep leaves still goes on.
TEST_F(NodeupdateTest, TheYearWrapsWithKeptLists) {
  // Days 355 and 362 are 352 and 359 away from day 3, both more than 305, so here the two lists
  // agree that day 3 comes after them. That is the difference from the piled-up case above, where
  // day 297 was still among the lists.
  std::string l355 = MakeList(355, Body(1)), l362 = MakeList(362, Body(2)), l003 = MakeList(3, Body(3));
  dir_.Write("NODELIST.355", l355);
  dir_.Write("NODELIST.362", l362);
  dir_.Write("NODEDIFF.003", MakeDiff(l362, l003));
  RunResult r = Run({"--dir", ".", "--keep", "2"});
  ASSERT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_NE(r.out.find("NODELIST.362 + NODEDIFF.003 -> NODELIST.003, 6 lines"), std::string::npos) << r.out;
  EXPECT_EQ(dir_.Read("NODELIST.003"), l003);
  // --keep 2 counts the list just made: 003 and 362 stay, 355 goes. NODEDIFF.003 stays with the
  // list it made.
  EXPECT_EQ(Names(), (std::vector<std::string>{"NODEDIFF.003", "NODELIST.003", "NODELIST.362"}));
}

// The CRC, in five digits, of the lines from first to last.
std::string Crc(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last) {
  // The range is half open, as iterators are: the line at last is not counted. The lines are
  // joined with CR LF before the CRC is taken, since the line ends are part of it. Eight bytes
  // hold the five digits of the largest value, 65535, and the closing zero.
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05u",
                static_cast<unsigned>(formats::Crc16Update(0, CrLf(std::vector<std::string>(first, last)))));
  return digits;
}

// A failed step leaves the last good list the newest and writes nothing.
TEST_F(NodeupdateTest, DifferenceFilesThatDoNotApply) {
  // Each case spoils one good difference file in one place, and the run must end with the exit
  // code of that fault, say what is wrong, and leave the directory as it was.
  std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2));
  std::string good = MakeDiff(l001, l008);
  std::vector<std::string> d = Lines(good);
  auto with = [&](std::size_t i, const std::string& line) {
    std::vector<std::string> changed = d;
    changed[i] = line;
    return CrLf(changed);
  };
  // These two checks pin the form that MakeDiff gives, because the cases below address its lines
  // by index. Of the six old lines the header and four entries are dropped; the steady last line
  // is copied.
  ASSERT_EQ(d[1], "D5");  // all but the last line dropped, the new ones added
  ASSERT_EQ(d[2], "A5");
  // The change sits in a line that is added, so the commands still fit the old list and the step
  // can be applied. Only the CRC shows that a byte is wrong.
  std::string one_byte = good;
  one_byte[one_byte.find("Even_Week")] = 'e';
  // The new list's lines after its header: the five added, then the one copied.
  std::vector<std::string> diff_lines = Lines(one_byte);
  std::vector<std::string> added(diff_lines.begin() + 3, diff_lines.begin() + 8);
  added.push_back(Lines(l001).back());
  // "D12" runs past a list of six lines; "C3" stops after three of them, and a difference file
  // must use up the old list to its end. The field "99999" has five digits but is over 65535, so
  // it is refused as a field before any comparison. In the one_byte case the message holds both
  // values: the CRC of the lines as made and the one the header claims.
  struct Case {
    std::string diff;
    int code;
    std::string message;
  } cases[] = {
      {with(0, ";A Test Nodelist for Friday -- Day number 001 : 12345"), kExitDoesNotFit,
       "NODEDIFF.008 does not fit NODELIST.001: its first line is not the list's first line"},
      {with(1, "X12"), kExitDoesNotFit, "NODEDIFF.008 does not fit NODELIST.001: line 2, \"X12\", is not a command"},
      {with(1, "D12"), kExitDoesNotFit, "line 2, \"D12\", runs past the end of the old list"},
      // What is quoted of the file reaches the terminal escaped.
      {with(1, "X\x1b]0;owned\a"), kExitDoesNotFit, "line 2, \"X\\x1b]0;owned\\x07\", is not a command"},
      {with(0, ";A Test\x1b[2J\a -- Day number 001 : 12345"), kExitDoesNotFit,
       "NODEDIFF.008 does not fit NODELIST.001: its first line is not the list's first line"},
      {with(3, d[3].substr(0, d[3].rfind(':') + 2) + "99999"), kExitCrcFails,
       " fails: the CRC field of the first line, \"99999\", is not a CRC of five digits (00000 to 65535); "
       "NODELIST.008 is not written"},
      {CrLf({d[0], "C3"}), kExitDoesNotFit, "the commands end before the old list does"},
      {one_byte, kExitCrcFails, "NODELIST.001 + NODEDIFF.008 -> NODELIST.008, 6 lines, CRC " +
                                    Crc(added.begin() + 1, added.end()) + " fails: the first line says " +
                                    Lines(l008)[0].substr(Lines(l008)[0].size() - 5) + "; NODELIST.008 is not written"},
      {MakeDiff(MakeList(355, Body(1)), l008), kExitDoesNotFit, "its first line is not the list's first line"},
  };
  for (const Case& c : cases) {
    // Written again in every round, so that a case which harmed the list would not spoil the ones
    // after it.
    dir_.Write("NODELIST.001", l001);
    dir_.Write("NODEDIFF.008", c.diff);
    RunResult r = Run({"--dir", "."});
    EXPECT_EQ(r.exit_code, c.code) << c.message << ": " << r.err;
    EXPECT_EQ(r.err.rfind("nodeupdate: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The cases with control characters quote them as text such as "\x1b", so no raw escape byte
    // may be found in the output of any case.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nodeupdate: NODELIST.001 stays the newest list\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir_.Read("NODELIST.001"), l001);
    EXPECT_EQ(Names(), (std::vector<std::string>{"NODEDIFF.008", "NODELIST.001"}));
  }
}

TEST_F(NodeupdateTest, AGapInTheChain) {
  std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2)), l015 = MakeList(15, Body(3));
  dir_.Write("NODELIST.001", l001);
  // The file is named for day 015 but made from the list of day 008. The run reads that day from
  // its first line and can so tell which list it lacks, instead of only saying that the file does
  // not fit.
  dir_.Write("NODEDIFF.015", MakeDiff(l008, l015));
  RunResult r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitGap);
  EXPECT_EQ(r.err,
            "nodeupdate: gap in the chain: NODEDIFF.015 is for the list of day 008, which is not here\n"
            "nodeupdate: NODELIST.001 stays the newest list\n");
  // The week in between comes: both apply.
  dir_.Write("NODEDIFF.008", MakeDiff(l001, l008));
  // The same NODEDIFF.015 that was a gap before is now the second step: 001 to 008, then 008 to
  // 015.
  r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(dir_.Read("NODELIST.015"), l015);
}

TEST_F(NodeupdateTest, BadArchivesAreRefusedAndNothingIsWrittenOutside) {
  std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2));
  std::string diff = MakeDiff(l001, l008);
  std::string zip = MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODEDIFF.008", diff}});
  // The table covers names that are paths, names that are no list or difference file, a day that
  // disagrees with the archive's digits, a whole list where a difference file is due, and archives
  // cut short. The second case puts the path after a good member: one bad name refuses the whole
  // archive. In the last case the name's 5 first bytes and 195 letters make 200, where it is cut;
  // the escapes, being longer when printed, do not count.
  struct Case {
    std::string archive;
    std::string message;
  } cases[] = {
      {MakeArchive(ARCHIVE_FORMAT_ZIP, {{"../x", diff}}), "nodeupdate: NODEDIFF.Z08 is refused: the member name \"../x\" is a path"},
      {MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODEDIFF.008", diff}, {"../x", "x"}}), "\"../x\" is a path"},
      {MakeArchive(ARCHIVE_FORMAT_ZIP, {{"FILE_ID.DIZ", "x"}}), "\"FILE_ID.DIZ\" is not a nodelist or difference file"},
      {MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODEDIFF.015", diff}}), "whose day does not end in its name's two digits"},
      {MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODELIST.008", l008}}), "it holds no NODEDIFF.nnn"},
      {zip.substr(0, zip.size() - 10), "nodeupdate: NODEDIFF.Z08 is refused: a damaged archive: "},
      // Empty, cut short: damaged, not of an unknown kind.
      {"", "nodeupdate: NODEDIFF.Z08 is refused: it is empty (0 bytes): a damaged archive\n"},
      {"PK\x03\x04", "nodeupdate: NODEDIFF.Z08 is refused: a damaged archive: it begins as a ZIP archive but is "
                     "cut short, damaged or empty\n"},
      {zip.substr(0, zip.size() / 2), "a damaged archive: it begins as a ZIP archive"},
      {MakeArchive(ARCHIVE_FORMAT_ZIP, {}), "a damaged archive: it begins as a ZIP archive"},
      {"just some text", "nodeupdate: NODEDIFF.Z08 is refused: not an archive of a kind nodeupdate reads"},
      // A member's name reaches the terminal escaped and cut.
      {MakeArchive(ARCHIVE_FORMAT_ZIP, {{"\x1b[2J\a" + std::string(300, 'N'), "x"}}),
       "the member \"\\x1b[2J\\x07" + std::string(195, 'N') + "...\" is not a nodelist or difference file\n"},
  };
  for (const Case& c : cases) {
    // The nodelist directory lies one level down, so a member "../x" that was unpacked under its
    // own name would land in outer. That is a directory this test can look into, and it must hold
    // nothing but "nodelist" afterwards.
    ScratchDir outer{"nodeupdate_outer"};
    fs::path inner = outer / "nodelist";
    platform::testing::WriteBytes(inner / "NODELIST.001", l001);
    platform::testing::WriteBytes(inner / "NODEDIFF.Z08", c.archive);
    RunResult r = platform::testing::RunProgram({NODEUPDATE_BIN, "--dir", "nodelist"}, outer.root);
    EXPECT_EQ(r.exit_code, kExitBadArchive) << c.message;
    EXPECT_EQ(r.err.rfind("nodeupdate: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << "\n" << r.err;
    EXPECT_EQ(r.err.find_first_of("\x1b\a"), std::string::npos) << r.err;
    EXPECT_EQ(outer.Names(), std::vector<std::string>{"nodelist"});
    EXPECT_EQ(platform::testing::ReadBytes(inner / "NODELIST.001"), l001);
    EXPECT_FALSE(fs::exists(inner / "NODELIST.008"));
    EXPECT_FALSE(fs::exists(inner / "x"));
  }
}

TEST_F(NodeupdateTest, KeepRemovesAllButTheNewestListsAndTheirDifferenceFiles) {
  // Seven files to begin with: two lists, three difference files (one of them in an archive), an
  // archive of a whole list, and one file that has nothing to do with nodelists. The run adds the
  // list of day 004, so --keep 2 leaves 004 and 362.
  std::string l355 = MakeList(355, Body(1)), l362 = MakeList(362, Body(2)), l004 = MakeList(4, Body(3));
  dir_.Write("NODELIST.355", l355);
  dir_.Write("nodelist.362", l362);
  dir_.Write("NODEDIFF.355", "used long ago");
  dir_.Write("NODEDIFF.362", MakeDiff(l355, l362));
  dir_.Write("NODEDIFF.Z04", MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODEDIFF.004", MakeDiff(l362, l004)}}));
  dir_.Write("NODELIST.Z55", MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODELIST.355", l355}}));
  dir_.Write("OTHER.TXT", "not ours");
  // With --check the removals are only announced. All seven files must still be there, and the
  // list of day 004 must not have been made.
  RunResult r = Run({"--dir", ".", "--keep", "2", "--check"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_NE(r.out.find("would remove NODELIST.355\n"), std::string::npos) << r.out;
  EXPECT_EQ(Names().size(), 7u);
  r = Run({"--dir", ".", "--keep", "2"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  // Gone are NODELIST.355, its archive NODELIST.Z55 and NODEDIFF.355; eight names less three are
  // five. The difference file that made a kept list stays, so NODEDIFF.362 is still here.
  EXPECT_EQ(Names(), (std::vector<std::string>{"NODEDIFF.362", "NODEDIFF.Z04", "NODELIST.004", "OTHER.TXT",
                                               "nodelist.362"}));
  EXPECT_NE(r.out.find("removed NODEDIFF.355\n"), std::string::npos) << r.out;
  // Without --keep nothing goes.
  r = Run({"--dir", "."});
  EXPECT_EQ(Names().size(), 5u);
  // Pruning does not depend on a new list: this run has nothing to apply and still removes day 362
  // and its difference file.
  r = Run({"--dir", ".", "--keep", "1"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"NODEDIFF.Z04", "NODELIST.004", "OTHER.TXT"}));
}

TEST_F(NodeupdateTest, CheckWritesNothing) {
  std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2)), l015 = MakeList(15, Body(3));
  dir_.Write("NODELIST.001", l001);
  dir_.Write("NODEDIFF.008", MakeDiff(l001, l008));
  dir_.Write("NODEDIFF.015", MakeDiff(l008, l015));
  // The second step needs the list that the first one makes, and --check does not write it. The
  // report of NODELIST.015 shows that the chain goes on from the list held by the run.
  RunResult r = Run({"--check", "--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_NE(r.out.find("NODELIST.008 + NODEDIFF.015 -> NODELIST.015, 6 lines"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("nothing written (--check)\n"), std::string::npos) << r.out;
  // Here dir_.Names() is compared and not Names(), because --check may not leave a lock file
  // either.
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"NODEDIFF.008", "NODEDIFF.015", "NODELIST.001"}));
  // A failure after a step that was not written says what the newest would be.
  dir_.Write("NODEDIFF.015", "X12\r\n");
  r = Run({"--check", "--dir", "."});
  EXPECT_EQ(r.exit_code, kExitDoesNotFit);
  // The newest list is named as the run would have left it: 008 was made without fault and only
  // 015 failed, although 008 is not on disk.
  EXPECT_NE(r.err.find("nodeupdate: NODELIST.008 would stay the newest list; nothing written (--check)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"NODEDIFF.008", "NODEDIFF.015", "NODELIST.001"}));
}

TEST_F(NodeupdateTest, TheDirectoryFromStatusDat) {
  std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2));
  dir_.Write("fido/nodelist/NODELIST.001", l001);
  dir_.Write("fido/nodelist/NODEDIFF.008", MakeDiff(l001, l008));
  // A file of zero bytes except for one string: its length, 13, stands at offset 1025 and its 13
  // characters follow from 1026. If the path is changed, the length has to be changed with it.
  std::string status(6253, '\0');
  status[1025] = 13;
  status.replace(1026, 13, "FIDO/NODELIST");
  dir_.Write("Status.Dat", status);
  // No --dir, so the directory must come from the file. The path in it is in upper case and the
  // directories on disk are in lower case, and the file itself is named in mixed case: the run has
  // to find all of them regardless of case.
  RunResult r = Run({});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(dir_.Read("fido/nodelist/NODELIST.008"), l008);
}

// The CRC of a list file's body as it stands on disk, in five digits.
std::string FileCrc(const std::string& file) { return formats::CrcText(formats::NodelistBodyCrc(file)); }

// --changes tells each entry of the week that came, went or changed after
// the counts, as text or as JSON Lines; the other lines stay as they are.
TEST_F(NodeupdateTest, ChangesOfEachNewList) {
  // Week 2 differs from week 1 in four entries: 1:1/1 and 1:120/5 as in any two following weeks,
  // 1:120/7 by what is set here, and 1:120/9 which is new. Six entries and the header make the 7
  // lines of the report.
  std::vector<std::string> week2 = Body(2);
  week2[4] = "Down,7,Steady_Node,Detroit_MI,Pat,1-313-555-0127,9600,CM";  // a kind and a flag
  week2.push_back(",9,Newcomer,Detroit_MI,Nia,1-313-555-0129,9600");
  const std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, week2);
  dir_.Write("NODELIST.001", l001);
  dir_.Write("NODEDIFF.008", MakeDiff(l001, l008));
  const std::string step = "NODELIST.001 + NODEDIFF.008 -> NODELIST.008, 7 lines, CRC " + FileCrc(l008) + " ok\n";
  const std::string counts = "NODELIST.008: 1 new, 0 gone, 3 changed\n";
  // The first two runs use --check so that the same step can be reported again; only the third
  // writes the list.
  RunResult r = Run({"--dir", ".", "--check"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.out, step + counts + "nothing written (--check)\n");
  r = Run({"--dir", ".", "--check", "--changes"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.out, step + counts +
                       "changed  1:1/1    system\n"
                       "changed  1:120/5  system\n"
                       "changed  1:120/7  kind Node->Down, flags +CM\n"
                       "new      1:120/9  Node    Newcomer\n"
                       "nothing written (--check)\n");
  r = Run({"--dir", ".", "--changes", "--json"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.err, "");
  // The "line" values count the header as 1, so the entry ",1" behind the zone line is 3.
  // Underscores of the list appear as spaces in the field values. The last object sums up the step
  // and has to agree with the counts line before it.
  EXPECT_EQ(r.out, step + counts +
                       "{\"address\":\"1:1/1\",\"change\":\"changed\",\"old_line\":3,\"line\":3,\"fields\":{\"system\":"
                       "{\"old\":\"Odd Week\",\"new\":\"Even Week\"}},\"flags_added\":[],\"flags_removed\":[],"
                       "\"user_flags_added\":[],\"user_flags_removed\":[]}\n"
                       "{\"address\":\"1:120/5\",\"change\":\"changed\",\"old_line\":5,\"line\":5,\"fields\":{\"system\":"
                       "{\"old\":\"Node Of Week 1\",\"new\":\"Node Of Week 2\"}},\"flags_added\":[],\"flags_removed\":[],"
                       "\"user_flags_added\":[],\"user_flags_removed\":[]}\n"
                       "{\"address\":\"1:120/7\",\"change\":\"changed\",\"old_line\":6,\"line\":6,\"fields\":{\"kind\":"
                       "{\"old\":\"Node\",\"new\":\"Down\"}},\"flags_added\":[\"CM\"],\"flags_removed\":[],"
                       "\"user_flags_added\":[],\"user_flags_removed\":[]}\n"
                       "{\"address\":\"1:120/9\",\"change\":\"new\",\"line\":7,\"kind\":\"Node\",\"system\":\"Newcomer\"}\n"
                       "{\"old\":\"NODELIST.001\",\"new\":\"NODELIST.008\",\"new_entries\":1,\"gone\":0,\"changed\":3,"
                       "\"duplicates\":0}\n");
  EXPECT_EQ(dir_.Read("NODELIST.008"), l008);
  // --quiet still prints nothing.
  fs::remove(dir_ / "NODELIST.008");
  // The list was removed just before, so this run does the whole step again and is silent for that
  // reason, not because it found nothing to do.
  r = Run({"--dir", ".", "--quiet"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.out, "");
  // A first list follows none: no counts.
  ScratchDir first("nodeupdate_test");
  // Only an archive of a list is here and no older list to compare it with, so --changes has
  // nothing to tell and the counts line is left out too.
  first.Write("NODELIST.Z08", MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODELIST.008", l008}}));
  r = platform::testing::RunProgram({NODEUPDATE_BIN, "--dir", ".", "--changes"}, first.root);
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.out, "NODELIST.Z08 -> NODELIST.008, 7 lines, CRC " + FileCrc(l008) + " ok\n");
}

// The real week with --changes: a line for each change the counts name.
TEST_F(NodeupdateTest, RealWeeksChanges) {
  if (!RealData()) GTEST_SKIP() << "the real nodelists are not there";
  dir_.Write("nodelist.362", list362_);
  dir_.Write("nodediff.003", diff003_);
  RunResult r = Run({"--dir", ".", "--check", "--changes", "--json"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  // Two report lines, one line for each new, gone and changed entry, the summary object, and
  // "nothing written (--check)" make 516.
  ASSERT_EQ(lines.size(), 2u + 49 + 165 + 298 + 1 + 1);
  EXPECT_EQ(lines[0] + "\n", kRealLine);
  EXPECT_EQ(lines[1] + "\n", kRealCounts);
  int count[3] = {};
  // The loop skips the two report lines in front and the last two lines. Each comparison with npos
  // adds 0 or 1 to the count of its kind.
  for (std::size_t i = 2; i + 2 < lines.size(); ++i)
    for (int k = 0; k < 3; ++k)
      count[k] += lines[i].find(std::string("\"change\":\"") + (k == 0 ? "new" : k == 1 ? "gone" : "changed") + "\"") !=
                  std::string::npos;
  EXPECT_EQ(count[0], 49);
  EXPECT_EQ(count[1], 165);
  EXPECT_EQ(count[2], 298);
  EXPECT_EQ(lines[lines.size() - 2],
            "{\"old\":\"NODELIST.362\",\"new\":\"NODELIST.003\",\"new_entries\":49,\"gone\":165,\"changed\":298,"
            "\"duplicates\":0}");
  r = Run({"--dir", ".", "--changes"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  // The text form is kept to 80 columns even for the long names of a real list. This run has no
  // --check, so it also writes the list compared below.
  for (const std::string& line : Lines(r.out)) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(dir_.Read("NODELIST.003"), Distributed003());
}

// fsxNet: FSXNET.nnn lists, the whole list zipped as FSXNET.Znn, no
// difference files; beside FidoNet's files, each run takes its own alone.
TEST_F(NodeupdateTest, FsxnetsZipGivesItsRealList) {
  const std::string l226 = testing::SharedFile(testing::kRealFsx226);
  const std::string l233 = testing::SharedFile(testing::kRealFsx233);
  const std::string z33 = testing::SharedFile(testing::kRealFsxZ33);
  if (l226.empty() || l233.empty() || z33.empty()) GTEST_SKIP() << "the real fsxNet lists are not there";
  // Files of two networks in one directory: each has a newer list waiting, and a run for one must
  // neither use nor touch the files of the other.
  dir_.Write("FSXNET.226", l226);
  dir_.Write("FSXNET.Z33", z33);
  const std::string f1 = MakeList(1, Body(1)), f8 = MakeList(8, Body(2));
  dir_.Write("NODELIST.001", f1);
  dir_.Write("NODEDIFF.008", MakeDiff(f1, f8));
  RunResult r = Run({"--dir", ".", "--list", "FSXNET"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  // Its zone and its first region share the address 21:21/0.
  EXPECT_EQ(r.out, "FSXNET.Z33 -> FSXNET.233, 428 lines, CRC 02100 ok\n"
                   "FSXNET.233: 0 new, 2 gone, 2 changed; 1 duplicate address\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir_.Read("FSXNET.233"), l233);
  // NODELIST.008 is not among the names: the step that FidoNet's files offer was left alone by the
  // run for FSXNET.
  EXPECT_EQ(Names(), (std::vector<std::string>{"FSXNET.226", "FSXNET.233", "FSXNET.Z33", "NODEDIFF.008",
                                               "NODELIST.001"}));
  // Lower case on the command line finds the same files.
  r = Run({"--dir", ".", "--list", "fsxnet", "--check"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  // Lists are named with the base as it was typed, while the file found on disk is "FSXNET.233".
  // In the report of the next run the difference file keeps its upper case, since --diff was not
  // given.
  EXPECT_EQ(r.out, "fsxnet.233 is current\nnothing written (--check)\n");
  // FidoNet's run takes FidoNet's files alone, --list NODELIST its
  // difference files too.
  r = Run({"--dir", ".", "--list", "nodelist", "--check"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.out, "nodelist.001 + NODEDIFF.008 -> nodelist.008, 6 lines, CRC " + FileCrc(f8) +
                       " ok\nnodelist.008: 0 new, 0 gone, 2 changed\nnothing written (--check)\n");
  r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.out, "NODELIST.001 + NODEDIFF.008 -> NODELIST.008, 6 lines, CRC " + FileCrc(f8) +
                       " ok\nNODELIST.008: 0 new, 0 gone, 2 changed\n");
  EXPECT_EQ(dir_.Read("NODELIST.008"), f8);
  // A zip of fsxNet's list holding a FidoNet name is refused.
  fs::remove(dir_ / "FSXNET.233");
  // The list inside is the right one, of the right day; only the member's name belongs to another
  // base. The removal just before makes the archive a step again, as the list of day 233 would
  // otherwise be current.
  dir_.Write("FSXNET.Z33", MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODELIST.233", l233}}));
  r = Run({"--dir", ".", "--list", "FSXNET"});
  EXPECT_EQ(r.exit_code, kExitBadArchive);
  EXPECT_EQ(r.err,
            "nodeupdate: FSXNET.Z33 is refused: the member \"NODELIST.233\" is not a nodelist or difference file "
            "(FSXNET.nnn)\nnodeupdate: FSXNET.226 stays the newest list\n");
  EXPECT_FALSE(fs::exists(dir_ / "FSXNET.233"));
  // Without a list of its own: none.
  fs::remove(dir_ / "FSXNET.226");
  fs::remove(dir_ / "FSXNET.Z33");
  // NODELIST.001 and NODELIST.008 are still in the directory, but they do not count as lists of
  // this base.
  r = Run({"--dir", ".", "--list", "FSXNET"});
  EXPECT_EQ(r.exit_code, kExitNoNodelist);
  EXPECT_EQ(r.err, "nodeupdate: no nodelist (FSXNET.nnn or an archive of one) in .\n");
}

// A network whose files are lower case, difference files NAME.dNN and
// zipped lists NAME.zNN (NN the day's last two digits): --diff NAME.d.
// Each case: the files there, the report, the lists written.
TEST_F(NodeupdateTest, LetteredDifferenceFilesOfALowerCaseNetwork) {
  // The lists get a header of this network's own and the same five entries, so every step again
  // gives 6 lines and two changed entries.
  const auto list = [](int day, int week) { return testing::MakeNetworkList("othernet", day, Body(week)); };
  const std::string l362 = list(362, 1), l003 = list(3, 2), l010 = list(10, 3), l017 = list(17, 4),
                    l024 = list(24, 5);
  const std::string step = ", 6 lines, CRC ";
  const std::string week = ": 0 new, 0 gone, 2 changed\n";  // Body() changes two nodes a week
  // The letter is changed after the header's CRC was worked out, and the difference file is then
  // made towards this damaged list. It applies without trouble, so the fault shows only when the
  // CRC is checked.
  std::string damaged003 = l003;  // its CRC no longer matches
  damaged003[damaged003.find("Steady")] = 's';
  // In the second case othernet.d03 is passed over because the zipped list of day 017 is newer,
  // and othernet.d24 then starts from that list. In the third the files on disk are in upper case
  // but the new list is written as "othernet.003", in the case given with --list. In the fourth
  // the name ends in 03 while the list made is of day 010, so the two digits disagree.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    int exit_code;
    std::string out, err;
    std::vector<std::pair<std::string, std::string>> written;
  } cases[] = {
      {"a chain of two weeks across the new year",
       {{"othernet.362", l362}, {"othernet.d03", MakeDiff(l362, l003)}, {"othernet.d10", MakeDiff(l003, l010)}},
       kExitCurrent,
       "othernet.362 + OTHERNET.D03 -> othernet.003" + step + FileCrc(l003) + " ok\nothernet.003" + week +
           "othernet.003 + OTHERNET.D10 -> othernet.010" + step + FileCrc(l010) + " ok\nothernet.010" + week,
       "",
       {{"othernet.003", l003}, {"othernet.010", l010}}},
      {"a zipped whole list replaces the chain, a later difference file follows",
       {{"othernet.362", l362},
        {"othernet.d03", MakeDiff(l362, l003)},
        {"othernet.z17", MakeArchive(ARCHIVE_FORMAT_ZIP, {{"othernet.017", l017}})},
        {"othernet.d24", MakeDiff(l017, l024)}},
       kExitCurrent,
       "OTHERNET.Z17 -> othernet.017" + step + FileCrc(l017) + " ok\nothernet.017" + week +
           "othernet.017 + OTHERNET.D24 -> othernet.024" + step + FileCrc(l024) + " ok\nothernet.024" + week,
       "",
       {{"othernet.017", l017}, {"othernet.024", l024}}},
      {"upper-case names match too",
       {{"OTHERNET.362", l362}, {"OTHERNET.D03", MakeDiff(l362, l003)}},
       kExitCurrent,
       "othernet.362 + OTHERNET.D03 -> othernet.003" + step + FileCrc(l003) + " ok\nothernet.003" + week,
       "",
       {{"othernet.003", l003}}},
      {"a difference file whose new list is of another day than its name's",
       {{"othernet.362", l362}, {"othernet.d03", MakeDiff(l362, l010)}},
       kExitDoesNotFit,
       "",
       "nodeupdate: OTHERNET.D03 is refused: the new list it makes is of day 010, which does not end in its "
       "name's two digits\nnodeupdate: othernet.362 stays the newest list\n",
       {}},
      {"a difference file that does not fit",
       {{"othernet.362", l362}, {"othernet.d10", MakeDiff(l003, l010)}},
       kExitGap,
       "",
       "nodeupdate: gap in the chain: OTHERNET.D10 is for the list of day 003, which is not here\n"
       "nodeupdate: othernet.362 stays the newest list\n",
       {}},
      {"a list whose CRC does not match",
       {{"othernet.362", l362}, {"othernet.d03", MakeDiff(l362, damaged003)}},
       kExitCrcFails,
       "",
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("nodeupdate_test");
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    RunResult r = platform::testing::RunProgram(
        {NODEUPDATE_BIN, "--dir", ".", "--list", "othernet", "--diff", "othernet.d"}, dir.root);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out, c.out);
    // An empty err in the table means that stderr is not compared. The CRC case relies on this:
    // there the exit code and the files are what is checked.
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    }
    // Files given plus lists written must be all there is, which shows that nothing else was made
    // and no input removed. The lock file is not counted.
    std::size_t names = 0;
    for (const std::string& n : dir.Names()) names += n != kLockFileName;
    EXPECT_EQ(names, c.files.size() + c.written.size());
    for (const auto& [name, bytes] : c.written) EXPECT_EQ(dir.Read(name), bytes) << name;
  }
}

// --keep with another base: its own lists and difference files alone go.
TEST_F(NodeupdateTest, KeepWithAnotherBase) {
  // Three lists after the run, of which --keep 1 leaves the newest, 003, with its difference file.
  // Days 355 and 362 go in all their forms: list, lettered difference file and archive.
  const auto list = [](int day, int week) { return testing::MakeNetworkList("othernet", day, Body(week)); };
  const std::string l355 = list(355, 1), l362 = list(362, 2), l003 = list(3, 3);
  dir_.Write("othernet.355", l355);
  dir_.Write("othernet.362", l362);
  dir_.Write("othernet.d62", MakeDiff(l355, l362));
  dir_.Write("othernet.d03", MakeDiff(l362, l003));
  dir_.Write("othernet.z55", MakeArchive(ARCHIVE_FORMAT_ZIP, {{"othernet.355", l355}}));
  dir_.Write("NODELIST.350", MakeList(350, Body(1)));
  dir_.Write("NODEDIFF.355", "FidoNet's");
  RunResult r = Run({"--dir", ".", "--list", "othernet", "--diff", "othernet.d", "--keep", "1"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.out, "othernet.362 + OTHERNET.D03 -> othernet.003, 6 lines, CRC " + FileCrc(l003) +
                       " ok\nothernet.003: 0 new, 0 gone, 2 changed\nremoved othernet.355\nremoved othernet.362\nremoved othernet.d62\nremoved othernet.z55\n");
  // NODELIST.350 and NODEDIFF.355 have days that would be pruned too, but they belong to another
  // base and stay.
  EXPECT_EQ(Names(), (std::vector<std::string>{"NODEDIFF.355", "NODELIST.350", "othernet.003", "othernet.d03"}));
  EXPECT_EQ(dir_.Read("othernet.003"), l003);
}

// Copy runs far larger than the writer's buffer, behind a new header that
// is added: the file begins with the new header, and the CRC told is the
// file's own.
TEST_F(NodeupdateTest, LargeCopyRunsComeInOrder) {
  std::vector<std::string> body;
  for (int i = 1; body.size() < 5000; ++i)
    body.push_back("," + std::to_string(i) + ",Node_" + std::to_string(i) +
                   ",Somewhere_Long_Place_Name,Some_Sysop_Name,1-555-555-0100,9600,CM,XA,V34");
  const std::string l100 = MakeList(100, body);
  // Holds the test to its purpose: with a smaller list the copy runs might fit the writer's
  // buffer, and the order of large pieces would no longer be tried.
  ASSERT_GT(l100.size(), 440000u);
  std::vector<std::string> new_body = body;
  // A comment line makes the new list differ without touching an entry. That is why the report
  // says 5,002 lines (header, comment and 5000 entries) and yet counts nothing new, gone or
  // changed.
  new_body.insert(new_body.begin(), ";S a comment");
  const std::string l107 = testing::WithHeader(";A Test Nodelist for Friday -- Day number 107 : ", new_body);
  const std::vector<std::string> new_lines = Lines(l107);
  // A copy of every old line but the header, then the same cut in two.
  const std::string head = Lines(l100)[0] + "\r\nD1\r\nA2\r\n" + new_lines[0] + "\r\n" + new_lines[1] + "\r\n";
  // One run, two equal ones, and a single line before the rest: 5000, 2500 + 2500 and 1 + 4999.
  // However the copy is cut, the file must be the same.
  for (std::string_view copies : {"C5000\r\n", "C2500\r\nC2500\r\n", "C1\r\nC4999\r\n"}) {
    SCOPED_TRACE(std::string(copies));
    // The list made in the round before would be current, and the next cut would never be applied.
    fs::remove(dir_ / "NODELIST.107");
    dir_.Write("NODELIST.100", l100);
    dir_.Write("NODEDIFF.107", head + std::string(copies));
    RunResult r = Run({"--dir", "."});
    EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
    const std::string written = dir_.Read("NODELIST.107");
    EXPECT_EQ(written, l107);
    EXPECT_EQ(r.out, "NODELIST.100 + NODEDIFF.107 -> NODELIST.107, 5,002 lines, CRC " + FileCrc(written) +
                         " ok\nNODELIST.107: 0 new, 0 gone, 0 changed\n");
  }
}

// Lists of a megabyte or more are mapped rather than read: a week of one
// line in fifty changed, one in a thousand dropped, as large lists have,
// gives the new list byte for byte, the old list as a list of the week and
// as the old list of a difference file alike.
TEST_F(NodeupdateTest, AMappedListGivesTheListExpected) {
  std::vector<std::string> old_body, new_body;
  for (int i = 1; i <= 16000; ++i) {
    const std::string line = "," + std::to_string(i) + ",Node_" + std::to_string(i) +
                             ",Somewhere_Long_Place_Name,Some_Sysop_Name,1-555-555-0100,9600,CM,XA,V34";
    old_body.push_back(line);
    if (i % 1000 == 7) continue;
    new_body.push_back(i % 50 == 3 ? line + ",V42B" : line);
  }
  const std::string l100 = MakeList(100, old_body), l107 = MakeList(107, new_body);
  // Below this size the list would be read and not mapped, and the test would pass without trying
  // what it is for. If the limit is raised, the list has to grow.
  ASSERT_GT(l100.size(), kMapFromBytes);
  dir_.Write("NODELIST.100", l100);
  dir_.Write("NODEDIFF.107", MakeDiff(l100, l107));
  RunResult r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(dir_.Read("NODELIST.107"), l107);
  const std::string lines = GroupedNumber(static_cast<long long>(new_body.size() + 1));
  EXPECT_EQ(r.out, "NODELIST.100 + NODEDIFF.107 -> NODELIST.107, " + lines + " lines, CRC " + FileCrc(l107) +
                       " ok\nNODELIST.107: 0 new, 16 gone, 320 changed\n");
  // The list just written is itself large enough to be mapped, so this run checks it as the newest
  // list by that way too.
  r = Run({"--dir", "."});
  EXPECT_EQ(r.out, "NODELIST.107 is current\n");
}

// The list made is checked before any trouble with the file it would be
// written as is told (the check runs on the file written, and on the
// pieces only when that file is not put in place): a list that fails its
// CRC or names another day, with a directory at the new list's name.
TEST_F(NodeupdateTest, AListMadeBadIsToldBeforeTheFileItWouldBe) {
  const std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2));
  std::string one_byte = MakeDiff(l001, l008);
  one_byte[one_byte.find("Even_Week")] = 'e';
  // In the second case "C6" copies all six lines of the old list, header included. The CRC is then
  // right, but the day is still 001.
  struct Case {
    std::string diff;
    int code;
    std::string message;
  } cases[] = {
      {one_byte, kExitCrcFails, " fails: the first line says "},
      {Lines(l001)[0] + "\r\nC6\r\n", kExitDoesNotFit, " is refused: its first line names day 001, not day 008"},
  };
  for (const Case& c : cases) {
    dir_.Write("NODELIST.001", l001);
    dir_.Write("NODEDIFF.008", c.diff);
    // A directory at this name cannot be replaced by a file, so the run has two things to complain
    // of. The exit code must be that of the bad list and not the 5 that a good list gets in the
    // same place, as ADirectoryAtTheNewListsName shows.
    fs::create_directory(dir_ / "NODELIST.008");
    RunResult r = Run({"--dir", "."});
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; NODELIST.008 is not written\nnodeupdate: NODELIST.001 stays the newest list\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Names(), (std::vector<std::string>{"NODEDIFF.008", "NODELIST.001", "NODELIST.008"}));
    // The next round creates the directory again and has to start without it.
    fs::remove(dir_ / "NODELIST.008");
  }
}

// The real week: the CRC told is that of the file written.
TEST_F(NodeupdateTest, TheRealWeeksCrcIsTheFiles) {
  if (!RealData()) GTEST_SKIP() << "the real nodelists are not there";
  dir_.Write("NODELIST.362", list362_);
  dir_.Write("NODEDIFF.003", diff003_);
  RunResult r = Run({"--dir", ".", "--quiet"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  // The CRC is worked out here from the bytes on disk, apart from the run, which printed nothing
  // because of --quiet.
  EXPECT_EQ(FileCrc(dir_.Read("NODELIST.003")), "02616");
}

// A new list whose first line names another day than the one it would be
// written as is refused: a difference file that copies the old list whole,
// and an archived list under another day's name.
TEST_F(NodeupdateTest, ANewListOfAnotherDayIsRefused) {
  const std::string l362 = MakeList(362, Body(1)), l010 = MakeList(10, Body(2));
  // Both lists are sound in themselves and carry a right CRC, so only the comparison of the day in
  // the first line with the day of the name can refuse them. The message gives that right CRC and
  // then the refusal.
  struct Case {
    const char* what;
    std::string name, bytes, message;
  } cases[] = {
      {"a difference file that copies the old list", "NODEDIFF.003", Lines(l362)[0] + "\r\nC6\r\n",
       "nodeupdate: NODELIST.362 + NODEDIFF.003 -> NODELIST.003, 6 lines, CRC " + FileCrc(l362) +
           " is refused: its first line names day 362, not day 003; NODELIST.003 is not written\n"},
      {"an archived list of another day", "NODELIST.Z03", MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODELIST.003", l010}}),
       "nodeupdate: NODELIST.Z03 -> NODELIST.003, 6 lines, CRC " + FileCrc(l010) +
           " is refused: its first line names day 010, not day 003; NODELIST.003 is not written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir{"nodeupdate_day"};
    dir.Write("NODELIST.362", l362);
    dir.Write(c.name, c.bytes);
    RunResult r = platform::testing::RunProgram({NODEUPDATE_BIN, "--dir", "."}, dir.root);
    EXPECT_EQ(r.exit_code, kExitDoesNotFit) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message + "nodeupdate: NODELIST.362 stays the newest list\n");
    // The place of c.name differs from case to case ("NODEDIFF.003" comes before "NODELIST.362",
    // "NODELIST.Z03" after it), so the list expected is sorted before it is compared.
    std::vector<std::string> names = {c.name, "NODELIST.362"};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.Names(), names);
  }
}

// The newest list is checked also when there is nothing to apply.
TEST_F(NodeupdateTest, ADamagedNewestListIsNotCurrent) {
  const std::string good = MakeList(3, Body(1));
  std::string changed = good;
  changed[changed.find("Odd_Week")] = 'o';
  // Replaces what follows the last ": " of the header and leaves the body as it was, so the fault
  // is in the field alone. The Ctrl-Z is put back since Lines and CrLf deal only in whole lines.
  auto with_crc = [&](const std::string& field) {
    std::vector<std::string> lines = Lines(good);
    lines[0] = lines[0].substr(0, lines[0].rfind(':') + 2) + field;
    return CrLf(lines) + "\x1a";
  };
  // The cases go from no content at all, through a first line without a CRC, to a sound header
  // over a changed body, and then to fields that are no five digits up to 65535. Each needs its
  // own message, because only the fourth kind of trouble is told with a quote of the field.
  struct Case {
    const char* what;
    std::string list, message;
  } cases[] = {
      {"a file of no bytes", "", "NODELIST.003 is damaged: it is empty\n"},
      {"three bytes of garbage", "\x01\x1b\xff", "NODELIST.003 is damaged: the first line carries no CRC\n"},
      {"a changed byte", changed,
       "NODELIST.003 is damaged: its CRC is " + FileCrc(changed) + ", the first line says " +
           Lines(good)[0].substr(Lines(good)[0].size() - 5)},
      {"a CRC field of 99999", with_crc("99999"),
       "the CRC field of the first line, \"99999\", is not a CRC of five digits (00000 to 65535)"},
      {"six digits", with_crc("012345"), "the CRC field of the first line, \"012345\", is not a CRC of five digits"},
      {"a dash", with_crc("-"), "the CRC field of the first line, \"-\", is not a CRC of five digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir{"nodeupdate_damaged"};
    dir.Write("NODELIST.003", c.list);
    // A difference file of the list's own day is no step.
    dir.Write("NODEDIFF.003", MakeDiff(MakeList(362, Body(0)), good));
    RunResult r = platform::testing::RunProgram({NODEUPDATE_BIN, "--dir", "."}, dir.root);
    // Although nothing is applied, the exit code is that of a failed CRC and stdout stays empty:
    // "is current" may not be printed for a list that does not pass.
    EXPECT_EQ(r.exit_code, kExitCrcFails) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("nodeupdate: NODELIST.003 is damaged: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(dir.Read("NODELIST.003"), c.list);
  }
}

// A list past the size limit is told as too large, with the limit.
TEST_F(NodeupdateTest, AListTooLargeToRead) {
  {
    // Seeking to the limit and writing one byte makes a file of one byte over it without writing
    // the 256 MiB in front. The inner block closes the stream, so the byte is in the file before
    // the program runs.
    std::ofstream f(dir_ / "NODELIST.001", std::ios::binary);
    f.seekp(static_cast<std::streamoff>(kMaxFileBytes));
    f.put('x');
  }
  RunResult r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCrcFails) << r.err;
  EXPECT_EQ(r.err, "nodeupdate: NODELIST.001 cannot be read: it is too large: over the limit of 256 MiB\n");
}

// A difference file for the list of its own day or a later one is no gap.
TEST_F(NodeupdateTest, ADifferenceFileForALaterWeek) {
  const std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2)), l015 = MakeList(15, Body(3));
  dir_.Write("NODELIST.001", l001);
  // The name says day 008, but the first line is that of the list of day 008 itself, made to give
  // day 015. A list of day 008 can be no step before a file of day 008, so this is told as a
  // misfit and not as a gap.
  dir_.Write("NODEDIFF.008", MakeDiff(l008, l015));
  RunResult r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitDoesNotFit);
  EXPECT_EQ(r.err,
            "nodeupdate: NODEDIFF.008 does not fit NODELIST.001: the difference file is for the list of day 008\n"
            "nodeupdate: NODELIST.001 stays the newest list\n");
}

// A directory, or a link to one, at the name of a difference file or an
// archive is told as one.
TEST_F(NodeupdateTest, ADirectoryAtTheNameOfAStep) {
  const std::string l001 = MakeList(1, Body(1));
  fs::create_directory(dir_ / "elsewhere");
  // The same fault ends in two codes, by what the name promises: kExitDoesNotFit for a difference
  // file and kExitBadArchive for an archive. The link with the lower-case name is reported in
  // upper case like other difference files.
  struct Case {
    std::string name;
    bool link;
    int code;
    std::string message;
  } cases[] = {
      {"NODEDIFF.008", false, kExitDoesNotFit, "nodeupdate: NODEDIFF.008 cannot be read: it is a directory\n"},
      {"nodediff.008", true, kExitDoesNotFit, "nodeupdate: NODEDIFF.008 cannot be read: it is a directory\n"},
      {"NODEDIFF.Z08", false, kExitBadArchive, "nodeupdate: NODEDIFF.Z08 is refused: it is a directory\n"},
      {"NODEDIFF.Z08", true, kExitBadArchive, "nodeupdate: NODEDIFF.Z08 is refused: it is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.link ? " (a link)" : ""));
    dir_.Write("NODELIST.001", l001);
    if (c.link)
      fs::create_directory_symlink("elsewhere", dir_ / c.name);
    else
      fs::create_directory(dir_ / c.name);
    RunResult r = Run({"--dir", "."});
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.err, c.message + "nodeupdate: NODELIST.001 stays the newest list\n");
    // Removes the link and not the directory it leads to, so "elsewhere" is there for the next
    // link.
    fs::remove(dir_ / c.name);
  }
}

// A directory, or a link to one, where the new list goes.
TEST_F(NodeupdateTest, ADirectoryAtTheNewListsName) {
  const std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2));
  dir_.Write("NODELIST.001", l001);
  dir_.Write("NODEDIFF.008", MakeDiff(l001, l008));
  fs::create_directory(dir_ / "elsewhere");
  // Here the list itself is good, so the run gets as far as putting it in place and ends with a
  // Runtime error. No line about the newest list follows: the whole of stderr is compared.
  for (bool link : {false, true}) {
    if (link)
      fs::create_directory_symlink("elsewhere", dir_ / "NODELIST.008");
    else
      fs::create_directory(dir_ / "NODELIST.008");
    RunResult r = Run({"--dir", "."});
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.err, "Runtime error 5: cannot create ./NODELIST.008: it is a directory\n");
    fs::remove(dir_ / "NODELIST.008");
  }
}

// --quiet: nothing on a good night, the problems as ever.
TEST_F(NodeupdateTest, QuietPrintsOnlyProblems) {
  const std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2));
  dir_.Write("NODELIST.001", l001);
  dir_.Write("NODEDIFF.008", MakeDiff(l001, l008));
  // Of the same day as the old list, so it is no step; it is there for --keep 1 to remove.
  dir_.Write("NODEDIFF.001", "of the week before");
  // The order matters: the first run makes day 008 and prunes, both without a word, and the other
  // two find the list current. With --check too, even "nothing written" is held back.
  for (std::vector<std::string> args : {std::vector<std::string>{"--quiet", "--dir", ".", "--keep", "1"},
                                        {"--quiet", "--dir", "."}, {"--dir", ".", "--quiet", "--check"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(dir_.Read("NODELIST.008"), l008);
  EXPECT_EQ(Names(), (std::vector<std::string>{"NODEDIFF.008", "NODELIST.008"}));
  // Not a difference file at all: its only line is taken as the header and does not match the
  // list's.
  dir_.Write("NODEDIFF.015", "X12\r\n");
  RunResult r = Run({"--quiet", "--dir", "."});
  EXPECT_EQ(r.exit_code, kExitDoesNotFit);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "nodeupdate: NODEDIFF.015 does not fit NODELIST.008: its first line is not the list's first line\n"
            "nodeupdate: NODELIST.008 stays the newest list\n");
}

TEST_F(NodeupdateTest, NoNodelist) {
  dir_.Write("NODEDIFF.008", "x");
  RunResult r = Run({"--dir", "."});
  // A difference file alone is nothing to start from. The directory that does not exist ends with
  // the same code but its own message, so the two can be told apart.
  EXPECT_EQ(r.exit_code, kExitNoNodelist);
  EXPECT_EQ(r.err, "nodeupdate: no nodelist (NODELIST.nnn or an archive of one) in .\n");
  r = Run({"--dir", "missing"});
  EXPECT_EQ(r.exit_code, kExitNoNodelist);
  EXPECT_EQ(r.err, "nodeupdate: the directory missing does not exist\n");
}

// Only regular files are read, and nothing blocks: a FIFO is not read.
TEST_F(NodeupdateTest, AFifoIsNotRead) {
  std::string l001 = MakeList(1, Body(1));
  dir_.Write("NODELIST.001", l001);
  ASSERT_EQ(mkfifo((dir_ / "NODEDIFF.008").c_str(), 0644), 0);
  RunResult r = Run({"--dir", "."});
  // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody does
  // so here. A run that opened it that way would hang this test instead of failing it.
  EXPECT_EQ(r.exit_code, kExitDoesNotFit);
  EXPECT_NE(r.err.find("NODEDIFF.008 cannot be read: it is not a regular file"), std::string::npos) << r.err;
  fs::remove(dir_ / "NODEDIFF.008");
  ASSERT_EQ(mkfifo((dir_ / "NODEDIFF.Z08").c_str(), 0644), 0);
  r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitBadArchive);
  fs::remove(dir_ / "NODEDIFF.Z08");
  // A FIFO of a list's name is no list, as for the locator.
  ASSERT_EQ(mkfifo((dir_ / "NODELIST.015").c_str(), 0644), 0);
  // Day 015 is newer than 001, so if the FIFO counted as a list it would be taken as the newest
  // and the report would not name NODELIST.001.
  r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(r.out, "NODELIST.001 is current\n");
}

TEST_F(NodeupdateTest, CommandLine) {
  RunResult r = Run({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string("nodeupdate ") + platform::kVersion + "\n");
  r = Run({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("Usage: nodeupdate [--dir DIR] [--list BASE] [--diff BASE] [--check] [--keep N] [--quiet | --changes [--json]] | --help | --version\n", 0), 0u);
  EXPECT_NE(r.out.find("  12  a gap in the chain"), std::string::npos);
  const std::string usage = "\nUsage: nodeupdate [--dir DIR] [--list BASE] [--diff BASE] [--check] [--keep N] [--quiet | --changes [--json]] | --help | --version\n";
  // Each refusal is compared whole, with the usage line behind it. "--diff FSX" with "--list fsx"
  // shows that the two bases are compared regardless of case, and "--diff nodelist" alone that the
  // default base, NODELIST, is compared as well. After "--" even "--check" is a plain argument.
  struct Case {
    std::vector<std::string> args;
    std::string refusal;
  } cases[] = {
      {{"--keep", "0"}, "nodeupdate: option --keep takes a number of lists from 1 to 366, not \"0\""},
      {{"--keep=x"}, "nodeupdate: option --keep takes a number of lists from 1 to 366, not \"x\""},
      {{"--keep"}, "nodeupdate: option --keep needs a value (N)"},
      {{"--dir"}, "nodeupdate: option --dir needs a value (DIR)"},
      {{"--dir="}, "nodeupdate: option --dir needs a directory"},
      {{"--dir=.", "--dir", "."}, "nodeupdate: option --dir given twice"},
      {{"--check=1"}, "nodeupdate: option --check takes no value"},
      {{"--changes", "--quiet"}, "nodeupdate: option --changes cannot go with --quiet"},
      {{"--json"}, "nodeupdate: option --json goes with --changes"},
      {{"--quiet", "--json"}, "nodeupdate: option --json goes with --changes"},
      {{"--frob"}, "nodeupdate: unknown option \"--frob\""},
      {{"extra"}, "nodeupdate: unexpected argument \"extra\" (the nodelist directory is given with --dir)"},
      {{"--", "--check"}, "nodeupdate: unexpected argument \"--check\" (the nodelist directory is given with --dir)"},
      {{"--list", "A.B"},
       "nodeupdate: option --list takes a base name of letters, digits, \"_\" and \"-\" (such as FSXNET), not \"A.B\""},
      {{"--list="},
       "nodeupdate: option --list takes a base name of letters, digits, \"_\" and \"-\" (such as FSXNET), not \"\""},
      {{"--list", "NODE*"},
       "nodeupdate: option --list takes a base name of letters, digits, \"_\" and \"-\" (such as FSXNET), not "
       "\"NODE*\""},
      {{"--diff", "x.12"},
       "nodeupdate: option --diff takes a base name (such as NODEDIFF) or a base name, \".\" and a letter (such as "
       "fsx.d), not \"x.12\""},
      {{"--diff", "../x"},
       "nodeupdate: option --diff takes a base name (such as NODEDIFF) or a base name, \".\" and a letter (such as "
       "fsx.d), not \"../x\""},
      {{"--list", "fsx", "--diff", "FSX"},
       "nodeupdate: option --diff names the lists' own \"fsx\": the difference files need another base name, or "
       "\"fsx.d\" for \"fsx.dnn\""},
      {{"--diff", "nodelist"},
       "nodeupdate: option --diff names the lists' own \"NODELIST\": the difference files need another base name, "
       "or \"NODELIST.d\" for \"NODELIST.dnn\""},
  };
  for (const Case& c : cases) {
    r = Run(c.args);
    // All refusals share one exit code. They are written to stderr, so that a script reading
    // stdout gets nothing.
    EXPECT_EQ(r.exit_code, kExitRefused) << c.args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.refusal + usage);
  }
  // Both forms of a value: --dir=DIR works as --dir DIR does.
  dir_.Write("NODELIST.001", MakeList(1, Body(1)));
  for (std::vector<std::string> args : {std::vector<std::string>{"--dir=.", "--check"}, {"--check", "--dir", "."}}) {
    r = Run(args);
    EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
    EXPECT_EQ(r.out, "NODELIST.001 is current\nnothing written (--check)\n");
  }
}

// A directory the run may not write in: a Runtime error, the old list kept.
TEST_F(NodeupdateTest, AReadOnlyDirectoryIsARuntimeError) {
  std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2));
  dir_.Write("NODELIST.001", l001);
  dir_.Write("NODEDIFF.008", MakeDiff(l001, l008));
  std::vector<std::string> argv = {NODEUPDATE_BIN, "--dir", "."};
  // Permission bits do not hold root back, so as root the list would simply be written and the
  // test would fail. The program is therefore started through setpriv under another user; where
  // that tool is not installed the test is skipped.
  if (geteuid() == 0) {
    // Root writes anywhere: run as nobody.
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "runs as root and has no setpriv to drop privileges";
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  // Read and search stay allowed for everybody, so the run can list the directory and read its
  // files as the other user too. Only making a file in it is refused, which is the error wanted.
  fs::permissions(dir_.root, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  RunResult r = platform::testing::RunProgram(argv, dir_.root);
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_EQ(r.err.rfind("Runtime error 5: cannot create ./NODELIST.008: Permission denied\n", 0), 0u) << r.err;
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"NODEDIFF.008", "NODELIST.001"}));
  EXPECT_EQ(dir_.Read("NODELIST.001"), l001);
}

// A look along the path that fails (here a directory the user may not
// search; a disk error the same) proves nothing missing: a Runtime error,
// never "does not exist".
TEST_F(NodeupdateTest, ALookThatFailsIsNoMissingDirectory) {
  fs::create_directories(dir_ / "closed" / "nodelist");
  dir_.Write("closed/nodelist/NODELIST.001", MakeList(1, Body(1)));
  std::vector<std::string> argv = {NODEUPDATE_BIN, "--dir", "closed/nodelist"};
  // The program has to run as somebody other than the owner of the directory, since the mode set
  // below still lets the owner in. DropRootFor changes the command line for that; a text it gives
  // back is the reason why it cannot be done, and the test is skipped with it.
  if (std::string why = platform::testing::DropRootFor(&argv, {dir_.root}); !why.empty()) GTEST_SKIP() << why;
  fs::permissions(dir_ / "closed", fs::perms::owner_all);
  RunResult r = platform::testing::RunProgram(argv, dir_.root);
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_EQ(r.err, "Runtime error 5: cannot open closed/nodelist: Permission denied\n");
}

// Starts the program in dir with AMBREL_TEST_STOP=point, waits until it is
// held there, then sends sig; gives the wait status.
int RunHeldThenSignalled(const fs::path& dir, const std::vector<std::string>& args, const char* point, int sig) {
  // The pipe carries the child's stderr, where the program tells that it has reached the stop.
  // Waiting for that line, and not for some time to pass, makes sure that the signal arrives at
  // the chosen point.
  int err[2];
  if (pipe(err) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    close(err[0]);
    setenv(platform::kTestStopVariable, point, 1);
    // _exit and not exit: the child is a copy of the test program and must not run its exit
    // handlers or write out its buffered output a second time. It gets here only if the directory
    // cannot be entered, or further down if execv fails.
    if (chdir(dir.c_str()) != 0) _exit(127);
    // execv wants pointers that are not const but does not change the strings. They point into
    // args, which lives until the program is started, and the array must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(NODEUPDATE_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent has to give up its own writing end. While it is open, read would never report the
  // end of the stream, and a child that ended early would leave the loop below waiting for ever.
  close(err[1]);
  const std::string held = std::string(platform::kTestStopVariable) + " " + point + "\n";
  std::string seen;
  char buf[256];
  // The line may come in parts or behind other output, so everything read is collected and
  // searched again each time. The loop ends without it when the child closes the pipe or read
  // fails; the check below then shows what was seen.
  while (seen.find(held) == std::string::npos) {
    ssize_t n = read(err[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  close(err[0]);
  EXPECT_NE(seen.find(held), std::string::npos) << seen;
  // Sent even when the line was not seen, so that the child is not left running. waitpid then
  // collects it and gives the status the callers take apart.
  kill(pid, sig);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(NodeupdateTest, AnInterruptedRunLeavesTheOldListAndNoTemporary) {
  std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2));
  dir_.Write("NODELIST.001", l001);
  dir_.Write("NODEDIFF.008", MakeDiff(l001, l008));
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int status = RunHeldThenSignalled(dir_.root, {"--dir", "."}, kStopBeforeRename, sig);
    // The run must die of the signal itself and not end with an exit code of its own, so that
    // whoever started it can see that it was interrupted. The temporary is gone all the same, as
    // the names below show.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(Names(), (std::vector<std::string>{"NODEDIFF.008", "NODELIST.001"}));
    EXPECT_EQ(dir_.Read("NODELIST.001"), l001);
  }
  // A run killed outright leaves its temporary and its lock file; --check
  // names them and removes nothing; the next run removes them.
  int status = RunHeldThenSignalled(dir_.root, {"--dir", "."}, kStopBeforeRename, SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Names().size(), 3u);
  const std::vector<std::string> left = dir_.Names();
  std::string temp;
  for (const std::string& name : left)
    if (name.starts_with(kTempPrefix)) temp = name;
  ASSERT_NE(temp, "");
  ASSERT_NE(std::find(left.begin(), left.end(), kLockFileName), left.end());
  RunResult r = Run({"--dir", ".", "--check"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  // The leftovers are told first and the step is then reported as usual, for the lock file of a
  // dead run does not keep another from working. All names must be the same afterwards.
  EXPECT_EQ(r.out, "left by a run that was stopped: " + temp +
                       " (a run without --check removes it)\n"
                       "left by a run that was stopped: .NODEUPDATE.LCK (a run without --check removes it)\n"
                       "NODELIST.001 + NODEDIFF.008 -> NODELIST.008, 6 lines, CRC " +
                       Lines(l008)[0].substr(Lines(l008)[0].size() - 5) +
                       " ok\nNODELIST.008: 0 new, 0 gone, 2 changed\nnothing written (--check)\n");
  EXPECT_EQ(dir_.Names(), left);
  r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  EXPECT_EQ(Names(), (std::vector<std::string>{"NODEDIFF.008", "NODELIST.001", "NODELIST.008"}));
  EXPECT_EQ(dir_.Read("NODELIST.008"), l008);
}

// Two lists in a row, held right after the first is in place: a signal
// then no longer ends the run, which writes the second list and ends with 0.
TEST_F(NodeupdateTest, ASignalAfterAListIsInPlaceIsHeld) {
  std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2)), l015 = MakeList(15, Body(3));
  // SIGPIPE is in this list but not in the one of the test before: once a list is in place, a
  // reader that has gone away may not end the run halfway through its chain either.
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sig));
    dir_.Write("NODELIST.001", l001);
    dir_.Write("NODEDIFF.008", MakeDiff(l001, l008));
    dir_.Write("NODEDIFF.015", MakeDiff(l008, l015));
    int status = RunHeldThenSignalled(dir_.root, {"--dir", "."}, platform::kStopReplaced, sig);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitCurrent) << "status " << status;
    EXPECT_EQ(dir_.Read("NODELIST.008"), l008);
    EXPECT_EQ(dir_.Read("NODELIST.015"), l015);
    EXPECT_EQ(Names(), (std::vector<std::string>{"NODEDIFF.008", "NODEDIFF.015", "NODELIST.001", "NODELIST.008",
                                                 "NODELIST.015"}));
    // The next signal needs both steps still to do, so the two lists made are taken away again.
    for (const char* name : {"NODELIST.008", "NODELIST.015"}) fs::remove(dir_ / name);
  }
}

// A symbolic link to nothing at the name of the new list (or of the lock
// file) would have the list made wherever it points: the run stops before
// writing, exit 5, naming the link; the link and the old list stay.
TEST_F(NodeupdateTest, ALinkToNothingAtAnOutputNameIsRefused) {
  struct Case {
    const char* name;
    bool real;  // the real lists of days 362 and 3
    const char* link;
    const char* err;
  };
  const Case cases[] = {
      {"the new list", false, "NODELIST.008",
       "Runtime error 5: cannot create ./NODELIST.008: it is a symbolic link to ../outside/victim, which does "
       "not exist\n"},
      {"the lock file", false, kLockFileName,
       "Runtime error 5: cannot lock ./.NODEUPDATE.LCK: it is a symbolic link (a lock file is never opened "
       "through one)\n"},
      {"the real new list", true, "NODELIST.003",
       "Runtime error 5: cannot create ./NODELIST.003: it is a symbolic link to ../outside/victim, which does "
       "not exist\n"},
  };
  // "board" and "outside" lie side by side, so the link "../outside/victim" leads out of the
  // nodelist directory but stays within the scratch directory, where a file made by mistake can be
  // seen.
  ScratchDir top{"nodeupdate_test"};
  const fs::path board = top / "board";
  fs::create_directories(top / "outside");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves out only the case that needs the real lists; the others still run.
    if (c.real && !RealData()) continue;
    fs::remove_all(board);
    fs::create_directories(board);
    std::string old_list = c.real ? list362_ : MakeList(1, Body(1));
    const char* old_name = c.real ? "NODELIST.362" : "NODELIST.001";
    const char* diff_name = c.real ? "NODEDIFF.003" : "NODEDIFF.008";
    std::string diff = c.real ? diff003_ : MakeDiff(old_list, MakeList(8, Body(2)));
    top.Write(fs::path("board") / old_name, old_list);
    top.Write(fs::path("board") / diff_name, diff);
    fs::create_symlink("../outside/victim", board / c.link);
    // With --check nothing would be written anyway, but it must give the same refusal and code, so
    // that a trial run foretells what the real one would do.
    for (bool check : {true, false}) {
      SCOPED_TRACE(check ? "--check" : "a run");
      std::vector<std::string> argv = {NODEUPDATE_BIN, "--dir", "."};
      if (check) argv.push_back("--check");
      RunResult r = platform::testing::RunProgram(argv, board);
      EXPECT_EQ(r.exit_code, 5) << r.err;
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(fs::is_empty(top / "outside")) << "a file was made where the link points";
    EXPECT_TRUE(fs::is_symlink(board / c.link));
    EXPECT_EQ(top.Read(fs::path("board") / old_name), old_list);
    EXPECT_EQ(top.Read(fs::path("board") / diff_name), diff);
    std::vector<std::string> names;
    // A directory is read in no particular order, hence the sorting of both sides. No lock file
    // may be left after the refused runs: only the two inputs and the link are expected, the link
    // bearing the lock file's name in the second case.
    for (const auto& e : fs::directory_iterator(board)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> want = {c.link, diff_name, old_name};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
  }
}

// --check names at most 20 leftovers, then how many more, and removes none.
TEST_F(NodeupdateTest, CheckCountsManyLeftovers) {
  dir_.Write("NODELIST.001", MakeList(1, Body(1)));
  // A child that ends at once and has been waited for gives a process number that no longer runs.
  // Put into the names of the temporaries, it makes them leftovers of a stopped run and not files
  // of one still at work.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  for (int i = 0; i < 23; ++i)
    dir_.Write(std::string(kTempPrefix) + std::to_string(dead) + "-NL-" + std::to_string(i), "x");
  const std::vector<std::string> before = dir_.Names();
  RunResult r = Run({"--dir", ".", "--check"});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
  std::size_t named = 0;
  // Only the lines for single files say "by a run that was"; the closing line says "by runs that
  // were", so it is not counted. Of the 23 files 20 are named, and the line tells of 3 more.
  for (std::size_t p = r.out.find("left by a run that was stopped: "); p != std::string::npos;
       p = r.out.find("left by a run that was stopped: ", p + 1))
    ++named;
  EXPECT_EQ(named, 20u) << r.out;
  EXPECT_NE(r.out.find("left by runs that were stopped: 3 more files\nNODELIST.001 is current\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(dir_.Names(), before);
  r = Run({"--dir", "."});
  // The run without --check removes all 23, also the ones that were not named, and leaves no lock
  // file of its own.
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"NODELIST.001"});
}

TEST_F(NodeupdateTest, OneRunAtATime) {
  std::string l001 = MakeList(1, Body(1)), l008 = MakeList(8, Body(2));
  dir_.Write("NODELIST.001", l001);
  dir_.Write("NODEDIFF.008", MakeDiff(l001, l008));
  int fd = open((dir_ / kLockFileName).c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  // The test takes the place of another run by holding the lock on the same file. The program
  // opens the file for itself, so the lock held here stands against it.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  RunResult r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitLocked);
  EXPECT_NE(r.err.find("another nodeupdate run is working in"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "NODELIST.008"));
  // Closing the only descriptor releases the lock, but the file stays. The next run still goes
  // through, which shows that it is the lock that counts and not that the file exists.
  close(fd);
  r = Run({"--dir", "."});
  EXPECT_EQ(r.exit_code, kExitCurrent) << r.err;
}

}  // namespace
}  // namespace nodeupdate
