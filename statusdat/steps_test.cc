/*
 * Checks the command line parser and the steps behind it, largely by comparing whole message
 * texts, so a change of wording shows up here. The parser tests run from tables and touch no
 * files. The step tests send argument lists through Parse and RunCommand in a scratch directory
 * that is made the current one, then compare the exit code, the output texts and the bytes on
 * disk. Within such a test each run works on the files left by the runs before it, so their order
 * matters.
 */
#include "statusdat/steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "statusdat/cmdline.h"
#include "platform/test_support.h"

namespace statusdat {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::WriteBytes;

// The list begins with the first real argument; no program name stands in front.
CommandLine Parse(const std::vector<const char*>& args) { return ParseCommandLine(args); }

// The rows without a file name show two different defaults: --create fills in "Status.Dat", while
// show and --set leave the name empty, which makes RunCommand search. In the last row "--" ends
// the options, so the "--set" after it is a file name.
TEST(CommandLineTest, WhatEachLineAsksFor) {
  struct Case {
    std::vector<const char*> args;
    Command command;
    std::string file, dir;
  } cases[] = {
      {{}, Command::kShow, "", ""},
      {{"board/STATUS.DAT"}, Command::kShow, "board/STATUS.DAT", ""},
      {{"--set", "/srv/bbs/nodelist/"}, Command::kSet, "", "/srv/bbs/nodelist/"},
      {{"--set=nodes", "S.DAT"}, Command::kSet, "S.DAT", "nodes"},
      {{"S.DAT", "--set", "nodes"}, Command::kSet, "S.DAT", "nodes"},
      {{"--create", "--set", "nodes"}, Command::kCreate, "Status.Dat", "nodes"},
      {{"--set", "nodes", "--create", "new/S.DAT"}, Command::kCreate, "new/S.DAT", "nodes"},
      {{"--set", "-"}, Command::kSet, "", "-"},
      {{"--help"}, Command::kHelp, "", ""},
      {{"-h"}, Command::kHelp, "", ""},
      {{"--version"}, Command::kVersion, "", ""},
      {{"A.DAT", "--help"}, Command::kHelp, "", ""},
      {{"--", "--set"}, Command::kShow, "--set", ""},
  };
  for (const Case& c : cases) {
    CommandLine got = Parse(c.args);
    EXPECT_EQ(got.command, c.command) << got.error;
    EXPECT_EQ(got.file, c.file);
    EXPECT_EQ(got.dir, c.dir);
  }
}

TEST(CommandLineTest, Refusals) {
  // One byte more than the 255 that fit. It must outlive the table, whose row keeps only the
  // pointer from c_str(). The expected message quotes the first 200 bytes but gives the full count
  // of 256.
  const std::string long_dir(256, 'd');
  struct Case {
    std::vector<const char*> args;
    std::string error;
  } cases[] = {
      {{"--set"}, "statusdat: option --set needs a value (DIR)"},
      {{"--set="}, "statusdat: option --set needs a directory: an empty one names none"},
      {{"--set", "a", "--set", "b"}, "statusdat: option --set given twice"},
      {{"--create", "--create", "--set", "a"}, "statusdat: option --create given twice"},
      {{"--create=yes", "--set", "a"}, "statusdat: option --create takes no value"},
      {{"--set", long_dir.c_str()},
       "statusdat: the directory \"" + std::string(200, 'd') + "...\" is 256 bytes; Status.Dat holds at most 255"},
      {{"--create"}, "statusdat: option --create needs --set DIR, the nodelist directory of the new file"},
      {{"--bogus"}, "statusdat: unknown option \"--bogus\""},
      {{"--\x1b[2J"}, "statusdat: unknown option \"--\\x1b[2J\""},
      {{"A.DAT", "B.DAT"}, "statusdat: unexpected argument \"B.DAT\" (one Status.Dat at a time)"},
  };
  for (const Case& c : cases) {
    CommandLine got = Parse(c.args);
    EXPECT_EQ(got.command, Command::kRefuse);
    EXPECT_EQ(got.error, c.error);
  }
  // Exactly the widest field is taken.
  const std::string widest(255, 'd');
  EXPECT_EQ(Parse({"--set", widest.c_str()}).command, Command::kSet);
}

class StepsTest : public ::testing::Test {
 protected:
  // Passes where_ as it stands at the call, so a test can change the search between runs.
  Outcome Run(const std::vector<const char*>& args) { return RunCommand(Parse(args), where_); }
  std::string Here(const std::string& name) { return (fs::current_path() / name).string(); }

  // Must be declared before in_dir_, which is built from its root. Members are destroyed in
  // reverse order, so in_dir_ also goes first at the end.
  platform::testing::ScratchDir scratch_{"statusdat_steps"};
  platform::testing::InDirectory in_dir_{scratch_.root};
  // The first test relies on this default search finding nothing while the scratch directory holds
  // no Status.Dat.
  formats::StatusSearch where_;
};

TEST_F(StepsTest, CreateThenShowThenSet) {
  // Has to exist before the file is created; otherwise CheckWritten would add a note and the later
  // test for empty error text would fail.
  fs::create_directories("nodes");
  Outcome o = Run({});
  EXPECT_EQ(o.code, kExitNoDirectory);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "statusdat: no Status.Dat in the current directory, beside the program or along PATH; the programs take the "
            "current directory as the nodelist directory\n");
  o = Run({"--set", "nodes"});
  EXPECT_EQ(o.code, kExitUsage);
  EXPECT_NE(o.err.find("; --create --set DIR makes one\n"), std::string::npos) << o.err;

  o = Run({"--create", "--set", "nodes"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, Here("Status.Dat") + ": created, nodelist directory \"nodes\"\n");
  EXPECT_EQ(o.err, "");
  // Compared inside EXPECT_TRUE so that a mismatch does not print the whole binary record.
  EXPECT_TRUE(ReadBytes("Status.Dat") == formats::NewStatusFile("nodes"));

  o = Run({});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, Here("Status.Dat") + ": nodelist directory \"nodes\"\n");

  // A second --create never overwrites, under any case.
  o = Run({"--create", "--set", "other", "STATUS.DAT"});
  EXPECT_EQ(o.code, kExitUsage);
  EXPECT_EQ(o.err, "statusdat: Status.Dat already exists; --set DIR alone changes its nodelist directory\n");
  EXPECT_TRUE(ReadBytes("Status.Dat") == formats::NewStatusFile("nodes"));

  // Set on the file found, in the case it has on disk.
  o = Run({"--set", "/srv/missing/"});
  // A directory that does not exist is accepted: the file is changed, the code is 0 and only a
  // note tells of it. The path is absolute, so the note has no "here" part.
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, Here("Status.Dat") + ": nodelist directory set to \"/srv/missing/\" (was \"nodes\")\n");
  EXPECT_EQ(o.err, "statusdat: note: its nodelist directory \"/srv/missing/\" does not exist\n");
  o = Run({"--set", "missing", "status.dat"});
  // The "was" text comes from the record on disk, which shows that the run before really stored
  // its directory.
  EXPECT_EQ(o.out, Here("Status.Dat") + ": nodelist directory set to \"missing\" (was \"/srv/missing/\")\n");
  EXPECT_EQ(o.err,
            "statusdat: note: its nodelist directory \"missing\" does not exist here (a relative directory is taken "
            "from where a program runs)\n");
  o = Run({});
  // The directory that --set took with code 0 a moment ago is an error when shown.
  EXPECT_EQ(o.code, kExitNoDirectory);
  EXPECT_EQ(o.err, "statusdat: " + Here("Status.Dat") +
                       " gives no nodelist directory: its nodelist directory \"missing\" does not exist; the current "
                       "directory serves\n");
}

TEST_F(StepsTest, SetRefusesWhatIsNoRecord) {
  // 17 characters and a line feed give the 18 bytes named in the message, too few for a record of
  // 6253.
  WriteBytes("Status.Dat", "/srv/bbs/nodelist\n");
  Outcome o = Run({"--set", "nodes"});
  EXPECT_EQ(o.code, kExitUsage);
  EXPECT_EQ(o.err, "statusdat: " + Here("Status.Dat") +
                       " holds no whole record (18 bytes of 6253): it is no Status.Dat of the board; remove it and "
                       "make one with --create --set DIR\n");
  // The refusal comes before any write, so the file keeps its bytes.
  EXPECT_EQ(ReadBytes("Status.Dat"), "/srv/bbs/nodelist\n");
  o = Run({"--set", "nodes", "missing.dat"});
  EXPECT_EQ(o.code, kExitUsage);
  EXPECT_EQ(o.err, "statusdat: cannot open missing.dat: No such file or directory\n");
  o = Run({"--create", "--set", "nodes", "no/such/dir/Status.Dat"});
  EXPECT_EQ(o.code, kExitUsage);
  // Only the start of the message is compared, as the reason after the colon is the platform's
  // error text.
  EXPECT_EQ(o.err.rfind("statusdat: cannot write no/such/dir/Status.Dat: ", 0), 0u) << o.err;
  // Creating a file makes none of the directories missing from its path.
  EXPECT_FALSE(fs::exists("no"));
}

// The search is the programs' own: beside the program, then along the PATH.
TEST_F(StepsTest, TheStatusDatOfTheSearch) {
  fs::create_directories("bin");
  fs::create_directories("nodes");
  const std::string nodes = Here("nodes");
  WriteBytes("bin/status.dat", formats::NewStatusFile(nodes));
  // "empty" is never created, so the search has to pass over a missing directory to reach "bin".
  where_.path_dirs = {Here("empty"), Here("bin")};
  Outcome o = Run({});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, Here("bin/status.dat") + ": nodelist directory \"" + nodes + "\"\n");
  // With no file named, the one found along the path is changed in its place in bin.
  o = Run({"--set", "nodes/"});
  EXPECT_EQ(o.code, 0);
  // Built by the same edit from the old record, since a new file made for "nodes/" need not have
  // the same bytes after the text.
  std::string want = formats::NewStatusFile(nodes);
  formats::SetNodelistDir(&want, "nodes/");  // the old text's end stays beyond the new
  EXPECT_TRUE(ReadBytes("bin/status.dat") == want);
  EXPECT_EQ(o.err, "");  // nodes/ is there from the current directory
}

}  // namespace
}  // namespace statusdat
