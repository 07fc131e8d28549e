// STRCOMP's command line. Without arguments STRCOMP compiles the definition
// files of the current directory; a single option asks for their check, the
// usage text or the version instead, and anything else is refused before a
// file is touched. The options are one table: an option more is a row in kOptions
// and a value of Command.
#ifndef STRCOMP_CMDLINE_H_
#define STRCOMP_CMDLINE_H_

#include <span>
#include <string>
#include <string_view>

namespace strcomp {

enum class Command { kCompile, kCheck, kHelp, kVersion, kRefuse };

struct Option {
  std::string_view name;   // "--help"
  std::string_view alias;  // "-h", or empty
  Command command;
  std::string_view help;   // its line in the usage text
};

inline constexpr Option kOptions[] = {
    {"--check", "", Command::kCheck, "check the definition files and write no data file"},
    {"--help", "-h", Command::kHelp, "show this text and end"},
    {"--version", "", Command::kVersion, "show the program's name and version and end"},
};

struct CommandLine {
  Command command = Command::kCompile;
  std::string error;  // for kRefuse: the line that says what was refused
};

// args are the arguments after the program's name.
CommandLine ParseCommandLine(std::span<const char* const> args);

// Exit code after a refused command line.
inline constexpr int kRefusedExitCode = 2;

// "Usage: strcomp [--check | --help | --version]".
std::string UsageLine();
// The text --help shows, lines ended with "\n".
std::string HelpText();
// The line --version shows.
std::string VersionLine(std::string_view version);

}  // namespace strcomp

#endif  // STRCOMP_CMDLINE_H_
