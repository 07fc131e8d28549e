/*
 * Runs argument lists through ParseCommandLine and compares the Command and the refusal text, then
 * holds the usage line and the help against the option table. The functions are called directly,
 * so nothing is compiled and no definition file is needed.
 */
#include "strcomp/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strcomp {
namespace {

CommandLine Parse(const std::vector<const char*>& args) { return ParseCommandLine(args); }

// The rows fix which rule wins: a repeated --check is refused, yet --help after --check gives
// kHelp. An empty argument counts as an operand, while "--" alone leaves a plain compile.
TEST(CommandLine, OptionsAndRefusals) {
  struct Case {
    std::vector<const char*> args;
    Command command;
    std::string error;
  } cases[] = {
      {{}, Command::kCompile, ""},
      {{"--"}, Command::kCompile, ""},
      {{"--check"}, Command::kCheck, ""},
      {{"--check", "MSTRMSG.TXT"}, Command::kRefuse,
       "strcomp: unexpected argument \"MSTRMSG.TXT\" (the definition files are read from the current directory)"},
      {{"--check", "--check"}, Command::kRefuse, "strcomp: option --check given twice"},
      {{"--check=yes"}, Command::kRefuse, "strcomp: option --check takes no value"},
      {{"--help"}, Command::kHelp, ""},
      {{"-h"}, Command::kHelp, ""},
      {{"--version"}, Command::kVersion, ""},
      {{"--HELP"}, Command::kRefuse, "strcomp: unknown option \"--HELP\""},
      {{"-v"}, Command::kRefuse, "strcomp: unknown option \"-v\""},
      {{"MSTRMSG.TXT"}, Command::kRefuse,
       "strcomp: unexpected argument \"MSTRMSG.TXT\" (the definition files are read from the current directory)"},
      {{""}, Command::kRefuse,
       "strcomp: unexpected argument \"\" (the definition files are read from the current directory)"},
      // --help and --version end the reading.
      {{"--help", "--version"}, Command::kHelp, ""},
      {{"--version", "x"}, Command::kVersion, ""},
      {{"--check", "--help"}, Command::kHelp, ""},
      {{"x", "--version"}, Command::kVersion, ""},
  };
  for (const Case& c : cases) {
    CommandLine got = Parse(c.args);
    std::string shown;
    // The arguments are joined into one text, so that a failure names its row.
    for (const char* a : c.args) shown += std::string(" ") + a;
    EXPECT_EQ(got.command, c.command) << shown;
    EXPECT_EQ(got.error, c.error) << shown;
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  EXPECT_EQ(UsageLine(), "Usage: strcomp [--check | --help | --version]");
  std::string help = HelpText();
  // rfind with position 0 tries the start of the text alone, which makes this a test for a prefix.
  EXPECT_EQ(help.rfind(UsageLine() + "\n\n", 0), 0u);
  EXPECT_NE(help.find("\nOptions:\n" + platform::OptionsHelp(Options())), std::string::npos) << help;
  // Goes through the table itself, so a new row is covered here without a change; the usage line
  // spelled out above does need one.
  for (const platform::Option& o : Options()) {
    EXPECT_NE(help.find(std::string(o.name)), std::string::npos) << o.name;
    EXPECT_NE(help.find(o.help), std::string::npos) << o.name;
  }
  EXPECT_NE(help.find("  MSTRMSG.TXT and MSTRDEF.TXT  ->  MSTRMSG.DAT\n"), std::string::npos) << help;
  EXPECT_NE(help.find("  MSTRCLR.TXT                  ->  MSTRCLR.DAT\n"), std::string::npos) << help;
  EXPECT_EQ(help.back(), '\n');
}

}  // namespace
}  // namespace strcomp
