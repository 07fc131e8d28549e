// statusdat's command line: a Status.Dat to show (the one the programs find,
// or one named), --set DIR to write its nodelist directory, --create with
// --set to make a new Status.Dat. --help and --version end the reading; the
// options are one table, read by platform::ParseArgs.
#ifndef STATUSDAT_CMDLINE_H_
#define STATUSDAT_CMDLINE_H_

#include <span>
#include <string>

namespace statusdat {

enum class Command { kShow, kSet, kCreate, kHelp, kVersion, kRefuse };

struct CommandLine {
  Command command = Command::kShow;
  std::string file;   // the Status.Dat named; "" for the one the search finds
  std::string dir;    // for kSet and kCreate: the nodelist directory to write
  std::string error;  // for kRefuse: what was refused
};

// args are the arguments after the program's name.
CommandLine ParseCommandLine(std::span<const char* const> args);

// Exit codes.
inline constexpr int kExitNoDirectory = 1;  // shown: Status.Dat is missing or gives no nodelist directory
inline constexpr int kExitUsage = 2;        // a refused command line, or a file that cannot be read or written

std::string UsageLine();
// The text --help shows, lines ended with "\n".
std::string HelpText();
// The line --version shows.
std::string VersionLine();

}  // namespace statusdat

#endif  // STATUSDAT_CMDLINE_H_
