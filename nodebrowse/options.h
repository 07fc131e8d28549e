// nodebrowse's command line: which list (--nodelist, --index), the
// pointlists beside it (--pointlist, --zone), the cost file (--cost), the
// network's name (--domain), --help and --version; one table reads them and
// prints the help.
#ifndef NODEBROWSE_OPTIONS_H_
#define NODEBROWSE_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace nodebrowse {

inline constexpr char kProgramName[] = "nodebrowse";

// Exit codes: q pressed; a bad argument, a missing list or a terminal too
// small; no terminal at all.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitNoTerminal = 2;

struct Options {
  std::string nodelist;
  std::string index;
  std::vector<std::string> pointlists;
  uint16_t point_zone = 0;  // --zone: the zone of bosses written without one
  std::string cost;
  uint16_t country = 1;
  std::string domain;
  bool help = false;
  bool version = false;
};

// False with *error (the refusal line) when the command line is refused.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

std::string HelpText();

}  // namespace nodebrowse

#endif  // NODEBROWSE_OPTIONS_H_
