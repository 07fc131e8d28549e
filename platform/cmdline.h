// A tool's command line read through one table of its options. Each row
// gives an option's names, the name of its value (none for an option that
// takes none), its help text and whether it may be given more than once;
// the same row reads the option ("--x V" and "--x=V" alike), refuses it in
// the one wording every tool shares ("PROGRAM: unknown option "-x"") and
// prints its line in the options block of --help. "--" ends the options:
// every argument after it is an operand, as is a lone "-".
#ifndef PLATFORM_CMDLINE_H_
#define PLATFORM_CMDLINE_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How often an option may stand on one command line.
enum class OptionUse {
  kOnce,   // a second one is refused
  kMany,   // each one is kept, in order (a list given in parts)
  kFinal,  // the reading ends with it: what follows is not looked at (--help)
};

struct Option {
  int id;                  // the tool's own number for it
  std::string_view name;   // "--index"
  std::string_view alias;  // "-h", or empty
  std::string_view value;  // the value's name in the help ("FILE"); empty: takes no value
  std::string help;        // its text in the help; each "\n" starts a line under the first
  OptionUse use = OptionUse::kOnce;
};

// The rows a tool's table ends with, --help (-h) and --version, each
// ending the reading, under the tool's own ids.
Option HelpOption(int id);
Option VersionOption(int id);

// An option as given: its row's id and its value ("" for one without).
struct GivenOption {
  int id;
  std::string_view name;  // the row's long name
  std::string_view value;
};

struct ParsedArgs {
  std::vector<GivenOption> options;        // in command-line order
  std::vector<std::string_view> operands;  // in command-line order
  std::string error;                       // the refusal line; empty when none
};

// Reads args (the arguments after the program's name) through options; the
// first argument refused stops the reading with its refusal line.
ParsedArgs ParseArgs(std::string_view program, std::span<const Option> options, std::span<const char* const> args);

// The options block of a help text: one line per row, "  NAMES  help\n", the
// names column ("-h, --help", "--index FILE") as wide as its widest entry and
// the later lines of a help text indented to its column.
std::string OptionsHelp(std::span<const Option> options);

// arg in double quotes, escaped as input quoted in a message (text.h).
std::string Quoted(std::string_view arg);

// "program: why", the line that says what was refused.
std::string RefusalLine(std::string_view program, std::string_view why);

// The reasons the parser gives, for a tool's own checks to word theirs alike:
// "unknown option "ARG"", "unexpected argument "ARG"", "option NAME what".
std::string UnknownOption(std::string_view arg);
std::string UnexpectedArgument(std::string_view arg);
std::string OptionFault(std::string_view name, std::string_view what);

// The line --version shows, the same for every tool: "program version".
std::string VersionLine(std::string_view program, std::string_view version);

}  // namespace platform

#endif  // PLATFORM_CMDLINE_H_
