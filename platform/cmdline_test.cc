#include "platform/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

enum Id { kIndex, kCheck, kZone, kHelp, kVersion };

const Option kTable[] = {
    {kIndex, "--index", "", "FILE", "the index to read"},
    {kCheck, "--check", "", "", "check it"},
    {kZone, "--zone", "", "LIST", "zones, in parts", OptionUse::kMany},
    {kHelp, "--help", "-h", "", "show this text", OptionUse::kFinal},
    {kVersion, "--version", "", "", "show the version", OptionUse::kFinal},
};

// What a parse gave, in one line: each option as id=value, then the
// operands after "|", or the refusal line alone.
std::string Shown(const ParsedArgs& p) {
  if (!p.error.empty()) return p.error;
  std::string s;
  for (const GivenOption& g : p.options) s += std::to_string(g.id) + "=" + std::string(g.value) + " ";
  s += "|";
  for (std::string_view o : p.operands) s += " " + std::string(o);
  return s;
}

TEST(CmdLine, ParseArgs) {
  struct Case {
    std::vector<const char*> args;
    std::string parsed;
  } cases[] = {
      {{}, "|"},
      // Each form of a value, and an option without one.
      {{"--index", "A"}, "0=A |"},
      {{"--index=A"}, "0=A |"},
      {{"--index="}, "0= |"},
      {{"--index=a=b"}, "0=a=b |"},
      {{"--index", ""}, "0= |"},
      {{"--index", "--check"}, "0=--check |"},  // the next argument, whatever it is
      {{"--index", "--"}, "0=-- |"},
      {{"--check"}, "1= |"},
      {{"-h"}, "3= |"},
      // Operands among the options, in order; "-" is one.
      {{"x", "--check", "y", "-"}, "1= | x y -"},
      // "--" ends the options.
      {{"--check", "--", "--index", "-x", "--"}, "1= | --index -x --"},
      {{"--"}, "|"},
      // Missing values.
      {{"--index"}, "tool: option --index needs a value (FILE)"},
      {{"--check", "--zone"}, "tool: option --zone needs a value (LIST)"},
      // Unknown options: the whole argument quoted, escaped.
      {{"-x"}, "tool: unknown option \"-x\""},
      {{"--ind"}, "tool: unknown option \"--ind\""},
      {{"--indexes=A"}, "tool: unknown option \"--indexes=A\""},
      {{"--INDEX", "A"}, "tool: unknown option \"--INDEX\""},
      {{"-h=1"}, "tool: unknown option \"-h=1\""},
      {{"--=A"}, "tool: unknown option \"--=A\""},
      {{"---"}, "tool: unknown option \"---\""},
      {{"-\x1b[2J"}, "tool: unknown option \"-\\x1b[2J\""},
      {{"x", "--bogus", "--index"}, "tool: unknown option \"--bogus\""},  // the first fault stops the reading
      // A value given to an option that takes none.
      {{"--check=yes"}, "tool: option --check takes no value"},
      {{"--check="}, "tool: option --check takes no value"},
      // Repeated options: once, many, or the reading ends.
      {{"--index", "A", "--index=B"}, "tool: option --index given twice"},
      {{"--check", "--check"}, "tool: option --check given twice"},
      {{"--zone", "1", "--zone=2-3"}, "2=1 2=2-3 |"},
      {{"--help", "--help"}, "3= |"},
      {{"-h", "--help"}, "3= |"},
      {{"--check", "--help", "--bogus", "x"}, "1= 3= |"},
      {{"--version", "--index"}, "4= |"},
      {{"--bogus", "--help"}, "tool: unknown option \"--bogus\""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.args) shown += std::string(" [") + a + "]";
    EXPECT_EQ(Shown(ParseArgs("tool", kTable, c.args)), c.parsed) << shown;
  }
}

TEST(CmdLine, GivenOptionsKeepTheirNames) {
  const std::vector<const char*> args = {"-h"};
  ParsedArgs p = ParseArgs("tool", kTable, args);
  ASSERT_EQ(p.options.size(), 1u);
  EXPECT_EQ(p.options[0].name, "--help");
}

TEST(CmdLine, OptionsHelp) {
  const Option wrapped[] = {
      {0, "--index", "", "FILE", "the index to read\n(default KELMORN.DAT)"},
      {1, "--help", "-h", "", "show this text"},
      {2, "--q", "", "", ""},
  };
  EXPECT_EQ(OptionsHelp(wrapped),
            "  --index FILE  the index to read\n"
            "                (default KELMORN.DAT)\n"
            "  -h, --help    show this text\n"
            "  --q\n");
  EXPECT_EQ(OptionsHelp(std::span<const Option>()), "");
}

TEST(CmdLine, Lines) {
  EXPECT_EQ(Quoted("a b"), "\"a b\"");
  EXPECT_EQ(Quoted(std::string(250, 'a')), "\"" + std::string(200, 'a') + "...\"");
  EXPECT_EQ(RefusalLine("tool", UnknownOption("-x")), "tool: unknown option \"-x\"");
  EXPECT_EQ(UnexpectedArgument("a\x01"), "unexpected argument \"a\\x01\"");
  EXPECT_EQ(OptionFault("--keep", "takes a number"), "option --keep takes a number");
  EXPECT_EQ(VersionLine("tool", "1.0"), "tool 1.0");
}

}  // namespace
}  // namespace platform
