// STRDUMP's command line: one string data file, at most one of the options
// that choose what is shown (the slots, the undefined identifiers, a
// definition file, the structure check), and --group to name the group when
// the file's name does not tell it. --help and --version end the reading;
// the options are one table, read by platform::ParseArgs.
#ifndef STRDUMP_CMDLINE_H_
#define STRDUMP_CMDLINE_H_

#include <span>
#include <string>
#include <string_view>

namespace strdump {

enum class Command { kList, kUndefined, kDefinitions, kCheck, kHelp, kVersion, kRefuse };

struct CommandLine {
  Command command = Command::kList;
  std::string file;
  int group = 0;      // from --group, position 1 to 4; 0 when not given
  std::string error;  // for kRefuse: what was refused
};

// args are the arguments after the program's name.
CommandLine ParseCommandLine(std::span<const char* const> args);

// Exit codes.
inline constexpr int kExitFaults = 1;  // the file has faults, or a slot cannot be shown as asked
inline constexpr int kExitUsage = 2;   // a refused command line, or a file that cannot be read

std::string UsageLine();
// The text --help shows, lines ended with "\n".
std::string HelpText();
// The line --version shows.
std::string VersionLine();

}  // namespace strdump

#endif  // STRDUMP_CMDLINE_H_
