/*
 * Turns the command line into an Options value and writes the help text, both from one table of
 * options. The platform parser splits the arguments by that table, then ParseOptions checks each
 * value and stores it. Rules that span several arguments, such as --zone needing --pointlist, wait
 * until all options are stored. The first fault ends the parsing with one finished line in *error,
 * which main prints.
 */
#include "nodebrowse/options.h"

#include <span>
#include <string_view>

#include "formats/cost_table.h"
#include "platform/cmdline.h"
#include "platform/text.h"

namespace nodebrowse {

namespace {

// The ids join a row of kOptions to its case in ParseOptions. A new option needs an id, a row and
// a case, and its place in the usage lines of HelpText, which are written by hand.
enum OptionId { kNodelist, kIndex, kPointlist, kZone, kCost, kCountry, kDomain, kHelp, kVersion };

// Read by ParseArgs and printed by OptionsHelp. Of the file options only --pointlist has kMany,
// which is why its values go into a vector and the others into one string. The help texts are
// broken by hand, and the end-to-end test holds every printed line to 79 columns.
const platform::Option kOptions[] = {
    {kNodelist, "--nodelist", "", "FILE",
     "the nodelist to browse, of any network (default: the\n"
     "NODELIST.nnn of the index's day, else the newest\n"
     "NODELIST.nnn, in the nodelist directory that Status.Dat\n"
     "names; Status.Dat is looked for in the current directory,\n"
     "beside the program and along PATH; without it the current\n"
     "directory)"},
    {kIndex, "--index", "", "FILE",
     "the index whose day names the nodelist (default KELMORN.DAT\n"
     "in the current directory, else in the nodelist directory)"},
    {kPointlist, "--pointlist", "", "FILE",
     "a pointlist (FTS-5002, the Boss or the Point form) read\n"
     "beside the list: its points (ZONE:NET/NODE.POINT) are shown\n"
     "under their bosses, searched and reached with g; may be\n"
     "given again. Lines taken in part or not at all (a point\n"
     "listed twice, a boss not in the list, whose points are left\n"
     "out) are told on standard error before the screen is taken",
     platform::OptionUse::kMany},
    {kZone, "--zone", "", "N",
     "beside --pointlist, the zone number N of the boss addresses\n"
     "that a pointlist writes without one (9999/10)"},
    {kCost, "--cost", "", "COSTFILE",
     "the cost file: each entry's cost in the net view, and in\n"
     "the entry view the cost-table entry that gave it"},
    {kCountry, "--country", "", "CC",
     "--cost: the board's own country calling code (default 1)"},
    {kDomain, "--domain", "", "NAME", "the network's name, shown behind the addresses\n(21:1/100@fsxnet)"},
    platform::HelpOption(kHelp),
    platform::VersionOption(kVersion),
};

}  // namespace

// Values go into *o as they are checked, so after a refusal it may be partly filled and is not to
// be used.
bool ParseOptions(int argc, const char* const* argv, Options* o, std::string* error) {
  // Leaves out the program's name in argv[0], so argc has to be at least 1.
  const platform::ParsedArgs parsed =
      platform::ParseArgs(kProgramName, kOptions, std::span<const char* const>(argv + 1, argc - 1));
  if (!parsed.error.empty()) {
    *error = parsed.error;
    return false;
  }
  for (const platform::GivenOption& given : parsed.options) {
    const std::string value(given.value);
    // An empty name would look like an option not given, because these strings start empty in
    // Options. The other options that take a value check it in their own cases.
    if ((given.id == kNodelist || given.id == kIndex || given.id == kPointlist || given.id == kCost) &&
        value.empty()) {
      *error = platform::RefusalLine(kProgramName, platform::OptionFault(given.name, "needs a file name"));
      return false;
    }
    switch (given.id) {
      case kNodelist: o->nodelist = value; break;
      case kIndex: o->index = value; break;
      case kPointlist: o->pointlists.push_back(value); break;
      case kZone: {
        const platform::ParsedNumber n = platform::ParseNumber(value);
        // The text is checked as well as the number: at most five characters, all digits, so a
        // sign or a blank is refused. "0" and "99999" pass that check and fail the range.
        if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos ||
            n.fault != 0 || n.value < 1 || n.value > 65535) {
          *error = platform::RefusalLine(
              kProgramName,
              platform::OptionFault(given.name, "takes a zone number from 1 to 65535, not " + platform::Quoted(value)));
          return false;
        }
        // The range check makes the cast lossless. It also keeps 0 free to mean that no zone was
        // given, which the check after the loop relies on.
        o->point_zone = static_cast<uint16_t>(n.value);
        break;
      }
      case kCost: o->cost = value; break;
      case kCountry:
        // Writes straight into o->country, which stays at its default of 1 when the option is not
        // given.
        if (!formats::ParseCountry(value, &o->country)) {
          *error = platform::RefusalLine(
              kProgramName,
              platform::OptionFault(given.name, "takes a country calling code from 1 to 999, not " +
                                                    platform::Quoted(value)));
          return false;
        }
        break;
      case kDomain:
        // One character outside the set is enough: "a b" is refused for its blank. So is "@",
        // which divides an address from the domain.
        if (value.empty() || value.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") !=
                                 std::string::npos) {
          *error = platform::RefusalLine(
              kProgramName,
              platform::OptionFault(given.name, "takes letters, digits, hyphens and dots, not " +
                                                    platform::Quoted(value)));
          return false;
        }
        o->domain = value;
        break;
      // Returns at once, so the operands and the --zone rule are not looked at: --help --zone 1
      // gives the help, not a refusal.
      case kHelp: o->help = true; return true;
      case kVersion: o->version = true; return true;
    }
  }
  if (!parsed.operands.empty()) {
    *error = platform::RefusalLine(kProgramName, platform::UnexpectedArgument(parsed.operands[0]));
    return false;
  }
  // Stands after the loop so that --zone may come before or after its --pointlist.
  if (o->point_zone != 0 && o->pointlists.empty()) {
    *error = platform::RefusalLine(kProgramName, "option --zone goes with --pointlist");
    return false;
  }
  return true;
}

// Joins the usage text, the table's option list and the exit codes. The first raw string opens
// directly with "Usage:", since a line break there would be printed as an empty first line.
std::string HelpText() {
  return std::string(R"(Usage: nodebrowse [--nodelist FILE] [--index FILE] [--pointlist FILE]...
                  [--zone N] [--cost COSTFILE] [--country CC] [--domain NAME]

Shows the nodelist on the 80 x 25 screen in framed windows: its zones, the
nets of a zone, the entries of a net (the points of the pointlists under
their bosses), and each entry with its fields, its flags in words, its
Internet endpoints, the way netmail takes to it and, with a cost file, its
cost. Keys: the arrows, PgUp, PgDn, Home and End move, Enter opens, Esc or
Backspace goes back, / searches system, sysop and location, n and N go to
the next and previous match, g goes to an address, F1 or ? shows the help,
q leaves. Needs a terminal of at least 80 x 25.

Options:
)") + platform::OptionsHelp(kOptions) +
         R"(
Exit status: 0 when left with q; 1 for a refused command line, a list that
cannot be read or a terminal smaller than 80 x 25; 2 without a terminal.
)";
}

}  // namespace nodebrowse
