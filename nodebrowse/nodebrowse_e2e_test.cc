// nodebrowse run as a sysop runs it, without a terminal: what it says and
// how it ends before any screen is taken (the screen itself is tested under
// tmux, terminal_e2e_test.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/test_support.h"
#include "platform/version.h"

namespace nodebrowse {
namespace {

using platform::testing::RunProgram;
using platform::testing::ScratchDir;

// Standard output is no terminal in any of these runs, so the expected codes also fix the order of
// the checks. A refused option or an unreadable list ends with 1, although the missing terminal
// alone would end with 2: the files are read first and the terminal is looked for last.
TEST(NodebrowseRun, EndsBeforeTheScreen) {
  ScratchDir dir;
  // Two entries, 1:1/0 and 1:1/1. The boss 1:1/1 of POINTS.TXT is therefore found and 1:1/2 is
  // not.
  dir.Write("LIST.001", "Zone,1,Z,C,S,1-555-0100,9600,CM\r\n,1,N,C,S,1-555-0101,9600,CM\r\n");
  // Readable but without an entry, which is told in other words than a file that cannot be opened.
  dir.Write("EMPTY.001", ";A nothing but a comment\r\n");
  // A boss without a zone, a boss not in the list, a point twice.
  dir.Write("POINTS.TXT",
            "Boss,1/1\r\n,1,P,C,S,-Unpublished-,300\r\nBoss,1:1/2\r\n,1,P,C,S,-Unpublished-,300\r\n"
            "Boss,1:1/1\r\n,2,P,C,S,-Unpublished-,300\r\n,2,Q,C,S,-Unpublished-,300\r\n");
  // main adds this hint only when ParseOptions refuses the command line. The cases that fail on a
  // file have to come without it.
  const std::string usage_hint = "Try 'nodebrowse --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    // 1 for a refused argument or file, 2 once everything was read and only the terminal is
    // wanting.
    int code;
    // The whole of standard error, compared exactly, so the order of the pointlist messages counts
    // too.
    std::string err;
  } cases[] = {
      {{"--bogus"}, 1, "nodebrowse: unknown option \"--bogus\"\n" + usage_hint},
      {{"LIST.001"}, 1, "nodebrowse: unexpected argument \"LIST.001\"\n" + usage_hint},
      {{"--nodelist"}, 1, "nodebrowse: option --nodelist needs a value (FILE)\n" + usage_hint},
      {{"--domain", "a b"}, 1,
       "nodebrowse: option --domain takes letters, digits, hyphens and dots, not \"a b\"\n" + usage_hint},
      {{"--country", "0"}, 1,
       "nodebrowse: option --country takes a country calling code from 1 to 999, not \"0\"\n" + usage_hint},
      {{"--nodelist", "MISSING.001"}, 1, "nodebrowse: cannot read MISSING.001: No such file or directory\n"},
      {{"--nodelist", "EMPTY.001"}, 1, "nodebrowse: EMPTY.001 holds no nodelist entry\n"},
      {{"--nodelist", "LIST.001", "--cost", "NO.CTL"}, 1, "nodebrowse: cannot read NO.CTL: file not found\n"},
      {{"--zone", "0", "--pointlist", "POINTS.TXT"}, 1,
       "nodebrowse: option --zone takes a zone number from 1 to 65535, not \"0\"\n" + usage_hint},
      {{"--zone", "1"}, 1, "nodebrowse: option --zone goes with --pointlist\n" + usage_hint},
      {{"--pointlist", ""}, 1, "nodebrowse: option --pointlist needs a file name\n" + usage_hint},
      {{"--nodelist", "LIST.001", "--pointlist", "POINTS.TXT", "--pointlist", "NO.PTS"}, 1,
       "nodebrowse: cannot read NO.PTS: No such file or directory\n"},
      // What the pointlists tell comes before the screen, and the run goes on.
      {{"--nodelist", "LIST.001", "--pointlist", "POINTS.TXT"}, 2,
       "nodebrowse: POINTS.TXT:1: boss address \"1/1\" has no zone, and none is given: its points are left out\n"
       "nodebrowse: POINTS.TXT:4: boss 1:1/2 is not in the nodelist: its 1 point is left out\n"
       "nodebrowse: POINTS.TXT:7: point 1:1/1.2 is listed again (first on line 6): the first is kept\n"
       "nodebrowse: standard output is no terminal: nodebrowse shows the nodelist on a screen of 80 x 25 "
       "(nodelookup answers in lines)\n"},
      {{"--nodelist", "LIST.001", "--pointlist", "POINTS.TXT", "--zone", "1"}, 2,
       "nodebrowse: POINTS.TXT:4: boss 1:1/2 is not in the nodelist: its 1 point is left out\n"
       "nodebrowse: POINTS.TXT:7: point 1:1/1.2 is listed again (first on line 6): the first is kept\n"
       "nodebrowse: standard output is no terminal: nodebrowse shows the nodelist on a screen of 80 x 25 "
       "(nodelookup answers in lines)\n"},
      {{"--nodelist", "LIST.001"}, 2,
       "nodebrowse: standard output is no terminal: nodebrowse shows the nodelist on a screen of 80 x 25 "
       "(nodelookup answers in lines)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NODEBROWSE_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The trace shows only the first argument, so args must not be empty. Several cases share
    // --nodelist; their expected messages tell them apart.
    SCOPED_TRACE(c.args[0]);
    // The files are named without a directory, so the program has to run in the scratch directory
    // to find them and to print the names as bare as the cases expect.
    const platform::testing::RunResult r = RunProgram(argv, dir.root);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");  // no escape code, nothing drawn
  }
}

// Both options end with 0 without a list or a terminal, since main answers them before it calls
// RunBrowser.
TEST(NodebrowseRun, HelpAndVersion) {
  ScratchDir dir;
  const platform::testing::RunResult version = RunProgram({NODEBROWSE_BIN, "--version"}, dir.root);
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("nodebrowse ") + platform::kVersion + "\n");
  const platform::testing::RunResult help = RunProgram({NODEBROWSE_BIN, "--help"}, dir.root);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: nodebrowse [--nodelist FILE]")) << help.out;
  // Walks the help line by line: end is the newline, and the next line starts one behind it. This
  // relies on the text ending in a newline, as HelpText's last piece does.
  for (std::size_t at = 0, end; at < help.out.size(); at = end + 1) {
    end = help.out.find('\n', at);
    // The newline is not counted: a line of 79 bytes passes, one of 80 fails and is printed.
    EXPECT_LE(end - at, 79u) << help.out.substr(at, end - at);
  }
}

}  // namespace
}  // namespace nodebrowse
