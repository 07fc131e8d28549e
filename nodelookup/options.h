// nodelookup's command line: what to do (look up addresses, check the index,
// count it, try phone numbers on a cost table, or compare two lists), the files, and the form
// of the answers. The options are one table, read by platform::ParseArgs;
// the same rows give the options block of --help.
#ifndef NODELOOKUP_OPTIONS_H_
#define NODELOOKUP_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "formats/cost_table.h"
#include "formats/selection.h"

namespace nodelookup {

inline constexpr char kProgramName[] = "nodelookup";

// Exit codes.
inline constexpr int kExitOk = 0;        // found everything asked; all is well
inline constexpr int kExitNotFound = 1;  // something not found, or wrong
inline constexpr int kExitError = 2;     // a usage error, or files that cannot be read

enum class Mode {
  kLookup, kVerify, kStats, kCost, kWhere, kRoute, kExport, kConnect, kBinkd, kUserList, kLint, kChanges, kHelp,
  kVersion
};

enum class ExportFormat { kCsv, kJson };

// --flag NAME[:VALUE]: an entry holds a flag of that name (and value).
struct FlagWant {
  std::string name;
  std::string value;
  bool has_value = false;
};

// The selection KELMORN was given (its /ZONE= and /NET= lists); empty lists
// select everything.
struct Selection {
  formats::ZoneList zones;
  formats::NetList nets;
};

struct Options {
  Mode mode = Mode::kLookup;
  std::string index;     // "" for KELMORN.DAT in the current or the nodelist directory
  std::string nodelist;  // "" for the nodelist of the index's day
  std::string cost_file;
  std::vector<std::string> operands;  // addresses, phone numbers and addresses for --cost, OLD NEW for --changes
  bool json = false;
  bool quiet = false;  // --verify: nothing on standard output, problems on standard error
  Selection selection;  // --verify
  uint16_t country = formats::kDefaultCountry;  // --cost: the board's own calling code
  // The whole list's answers.
  bool long_form = false;        // --long: every field in the text
  std::string find;              // --find TEXT, "" for none
  std::vector<FlagWant> flags;   // --flag, every one must hold
  std::string route;             // --route ADDRESS
  ExportFormat export_format = ExportFormat::kCsv;
  std::string domain;            // --domain NAME: the network, in the outputs and binkd's lines; "" for none
  // The options on a whole list (internet.h).
  std::string userlist;  // --userlist: the FIDOUSER.LST written
  std::string dns_root;  // --dns-root: FTS-5004 names under it for nodes without a host
  // The pointlists read beside the list (formats/pointlist.h).
  std::vector<std::string> pointlists;  // --pointlist, in the order given
  uint16_t point_zone = 0;              // --zone N beside them: the zone of bosses written without one
};

// An entry is searched for: --find or --flag given.
inline bool Searching(const Options& o) { return !o.find.empty() || !o.flags.empty(); }

// Parses argv[1..]; false with *error set on a usage error (its refusal
// line, "nodelookup: why").
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// The --help text.
std::string HelpText();

// The line --version shows.
std::string VersionLine();

}  // namespace nodelookup

#endif  // NODELOOKUP_OPTIONS_H_
