// nodelookup's command line: what to do (look up addresses, check the index,
// count it, or try phone numbers on a cost table), the files, and the form
// of the answers.
#ifndef NODELOOKUP_OPTIONS_H_
#define NODELOOKUP_OPTIONS_H_

#include <string>
#include <vector>

namespace nodelookup {

inline constexpr char kProgramName[] = "nodelookup";
inline constexpr char kVersion[] = "1.0";

// Exit codes.
inline constexpr int kExitOk = 0;        // found everything asked; all is well
inline constexpr int kExitNotFound = 1;  // something not found, or wrong
inline constexpr int kExitError = 2;     // a usage error, or files that cannot be read

enum class Mode { kLookup, kVerify, kStats, kCost, kHelp, kVersion };

struct Options {
  Mode mode = Mode::kLookup;
  std::string index;     // "" for KELMORN.DAT in the current directory
  std::string nodelist;  // "" for the nodelist of the index's day
  std::string cost_file;
  std::vector<std::string> operands;  // addresses, or phone numbers for --cost
  bool json = false;
};

// Parses argv[1..]; false with *error set on a usage error.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// The --help text.
std::string HelpText();

}  // namespace nodelookup

#endif  // NODELOOKUP_OPTIONS_H_
