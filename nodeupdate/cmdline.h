// nodeupdate's command line: where the nodelist directory is (--dir, else
// the one Status.Dat names), the network's file names (--list, --diff),
// whether to write (--check only tells), how
// many lists to keep (--keep), whether to report only problems (--quiet),
// whether to tell each change of a new list (--changes, as JSON with
// --json), or the usage text and the version instead.
// Anything else is refused before a file is touched. The options are one
// table, read by platform::ParseArgs ("--dir DIR" and "--dir=DIR" alike).
#ifndef NODEUPDATE_CMDLINE_H_
#define NODEUPDATE_CMDLINE_H_

#include <span>
#include <string>
#include <string_view>

#include "nodeupdate/update.h"

namespace nodeupdate {

enum class Command { kUpdate, kHelp, kVersion, kRefuse };

struct CommandLine {
  Command command = Command::kUpdate;
  std::string error;     // kRefuse: the line that says what was refused
  std::string dir;       // --dir DIR, or "" for the one Status.Dat names
  bool check = false;    // --check: tell what would be done, write nothing
  bool quiet = false;    // --quiet: no report lines, errors only
  int keep = 0;          // --keep N: remove all but the N newest; 0 removes nothing
  bool changes = false;  // --changes: each entry new, gone or changed in a new list
  bool json = false;     // --json: those changes as JSON Lines
  Naming naming;         // --list BASE, --diff BASE or BASE.L
};

// args are the arguments after the program's name.
CommandLine ParseCommandLine(std::span<const char* const> args);

// Exit code after a refused command line.
inline constexpr int kRefusedExitCode = 2;

std::string UsageLine();
std::string HelpText();
std::string VersionLine();

}  // namespace nodeupdate

#endif  // NODEUPDATE_CMDLINE_H_
