// STRCOMP's command line. Without arguments STRCOMP compiles the definition
// files of the current directory; --check asks for their check instead,
// --help and --version for the usage text and the version, and anything else
// is refused before a file is touched. The options are one table (Options()):
// an option more is a row there and a value of Command.
#ifndef STRCOMP_CMDLINE_H_
#define STRCOMP_CMDLINE_H_

#include <span>
#include <string>
#include <string_view>

#include "platform/cmdline.h"

namespace strcomp {

// Each option's id in Options() is the Command it asks for.
enum class Command { kCompile, kCheck, kHelp, kVersion, kRefuse };

std::span<const platform::Option> Options();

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
