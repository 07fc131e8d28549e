// nodecoord's command line: one of the coordinator's jobs (--diff OLD NEW,
// --segment ADDRESS LIST, --merge SEGMENT LIST) with its file names and an
// optional --output FILE, or the usage text and the version instead.
// Anything else is refused before a file is touched. The options are one
// table, read by platform::ParseArgs ("--output F" and "--output=F" alike).
#ifndef NODECOORD_CMDLINE_H_
#define NODECOORD_CMDLINE_H_

#include <span>
#include <string>
#include <string_view>

namespace nodecoord {

enum class Command { kDiff, kSegment, kMerge, kHelp, kVersion, kRefuse };

struct CommandLine {
  Command command = Command::kRefuse;
  std::string error;    // kRefuse: the line that says what was refused
  std::string first;    // --diff: OLD; --merge: SEGMENT
  std::string list;     // --diff: NEW; --segment, --merge: LIST
  std::string address;  // --segment ADDRESS
  std::string output;   // --output FILE, or "" for the default name
  bool quiet = false;   // --quiet: no summary line
};

// args are the arguments after the program's name.
CommandLine ParseCommandLine(std::span<const char* const> args);

// The program's name in its messages.
inline constexpr char kProgram[] = "nodecoord";

// Exit codes: the files written; an input that is not what it must be (it
// cannot be read, the address names no branch of the list, a segment is
// damaged); the command line refused.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitRefused = 2;

std::string UsageLine();
std::string HelpText();
std::string VersionLine();

}  // namespace nodecoord

#endif  // NODECOORD_CMDLINE_H_
