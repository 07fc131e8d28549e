#include "strcomp/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strcomp {
namespace {

CommandLine Parse(const std::vector<const char*>& args) { return ParseCommandLine(args); }

TEST(CommandLine, OptionsAndRefusals) {
  struct Case {
    std::vector<const char*> args;
    Command command;
    std::string error;
  } cases[] = {
      {{}, Command::kCompile, ""},
      {{"--check"}, Command::kCheck, ""},
      {{"--check", "MSTRMSG.TXT"}, Command::kRefuse, "strcomp: unexpected argument \"MSTRMSG.TXT\" after \"--check\""},
      {{"--help"}, Command::kHelp, ""},
      {{"-h"}, Command::kHelp, ""},
      {{"--version"}, Command::kVersion, ""},
      {{"--HELP"}, Command::kRefuse, "strcomp: unknown option \"--HELP\""},
      {{"-v"}, Command::kRefuse, "strcomp: unknown option \"-v\""},
      {{"--"}, Command::kRefuse, "strcomp: unknown option \"--\""},
      {{"MSTRMSG.TXT"}, Command::kRefuse,
       "strcomp: unexpected argument \"MSTRMSG.TXT\" (the definition files are read from the current directory)"},
      {{""}, Command::kRefuse,
       "strcomp: unexpected argument \"\" (the definition files are read from the current directory)"},
      {{"--help", "--version"}, Command::kRefuse, "strcomp: unexpected argument \"--version\" after \"--help\""},
      {{"--version", "x"}, Command::kRefuse, "strcomp: unexpected argument \"x\" after \"--version\""},
  };
  for (const Case& c : cases) {
    CommandLine got = Parse(c.args);
    std::string shown;
    for (const char* a : c.args) shown += std::string(" ") + a;
    EXPECT_EQ(got.command, c.command) << shown;
    EXPECT_EQ(got.error, c.error) << shown;
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  EXPECT_EQ(UsageLine(), "Usage: strcomp [--check | --help | --version]");
  std::string help = HelpText();
  EXPECT_EQ(help.rfind(UsageLine() + "\n\n", 0), 0u);
  for (const Option& o : kOptions) {
    EXPECT_NE(help.find(std::string(o.name)), std::string::npos) << o.name;
    EXPECT_NE(help.find(std::string(o.help)), std::string::npos) << o.name;
  }
  EXPECT_NE(help.find("  MSTRMSG.TXT and MSTRDEF.TXT  ->  MSTRMSG.DAT\n"), std::string::npos) << help;
  EXPECT_NE(help.find("  MSTRCLR.TXT                  ->  MSTRCLR.DAT\n"), std::string::npos) << help;
  EXPECT_EQ(help.back(), '\n');
}

}  // namespace
}  // namespace strcomp
