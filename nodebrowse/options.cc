#include "nodebrowse/options.h"

#include <span>
#include <string_view>

#include "formats/cost_table.h"
#include "platform/cmdline.h"

namespace nodebrowse {

namespace {

enum OptionId { kNodelist, kIndex, kCost, kCountry, kDomain, kHelp, kVersion };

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
    {kCost, "--cost", "", "COSTFILE",
     "the cost file: each entry's cost in the net view, and in the\n"
     "entry view the cost-table entry that gave it"},
    {kCountry, "--country", "", "CC",
     "--cost: the board's own country calling code (default 1)"},
    {kDomain, "--domain", "", "NAME", "the network's name, shown behind the addresses\n(21:1/100@fsxnet)"},
    platform::HelpOption(kHelp),
    platform::VersionOption(kVersion),
};

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options* o, std::string* error) {
  const platform::ParsedArgs parsed =
      platform::ParseArgs(kProgramName, kOptions, std::span<const char* const>(argv + 1, argc - 1));
  if (!parsed.error.empty()) {
    *error = parsed.error;
    return false;
  }
  for (const platform::GivenOption& given : parsed.options) {
    const std::string value(given.value);
    if ((given.id == kNodelist || given.id == kIndex || given.id == kCost) && value.empty()) {
      *error = platform::RefusalLine(kProgramName, platform::OptionFault(given.name, "needs a file name"));
      return false;
    }
    switch (given.id) {
      case kNodelist: o->nodelist = value; break;
      case kIndex: o->index = value; break;
      case kCost: o->cost = value; break;
      case kCountry:
        if (!formats::ParseCountry(value, &o->country)) {
          *error = platform::RefusalLine(
              kProgramName,
              platform::OptionFault(given.name, "takes a country calling code from 1 to 999, not " +
                                                    platform::Quoted(value)));
          return false;
        }
        break;
      case kDomain:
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
      case kHelp: o->help = true; return true;
      case kVersion: o->version = true; return true;
    }
  }
  if (!parsed.operands.empty()) {
    *error = platform::RefusalLine(kProgramName, platform::UnexpectedArgument(parsed.operands[0]));
    return false;
  }
  return true;
}

std::string HelpText() {
  return std::string(R"(Usage: nodebrowse [--nodelist FILE] [--index FILE] [--cost COSTFILE]
                  [--country CC] [--domain NAME]

Shows the nodelist on the 80 x 25 screen in framed windows: its zones, the
nets of a zone, the entries of a net, and each entry with its fields, its
flags in words, its Internet endpoints, the way netmail takes to it and,
with a cost file, its cost. Keys: the arrows, PgUp, PgDn, Home and End move,
Enter opens, Esc or Backspace goes back, / searches system, sysop and
location, n and N go to the next and previous match, g goes to an address,
F1 or ? shows the help, q leaves. Needs a terminal of at least 80 x 25.

Options:
)") + platform::OptionsHelp(kOptions) +
         R"(
Exit status: 0 when left with q; 1 for a refused command line, a list that
cannot be read or a terminal smaller than 80 x 25; 2 without a terminal.
)";
}

}  // namespace nodebrowse
