#include "nodelookup/options.h"

#include <span>
#include <string_view>

#include "platform/cmdline.h"
#include "platform/text.h"

namespace nodelookup {

namespace {

// The value of an option that takes one: "--index=FILE" or "--index FILE";
// what must follow it is told when it is missing or empty.
bool TakeValue(std::span<const char* const> args, std::size_t* i, std::string_view name, std::string_view needs,
               std::string* value, std::string* error) {
  std::string_view taken;
  if (!platform::TakeOptionValue(args, i, name, &taken) || taken.empty()) {
    *error = std::string("option ") + std::string(name) + " needs " + std::string(needs);
    return false;
  }
  *value = std::string(taken);
  return true;
}

bool SetMode(Options* o, Mode m, std::string_view arg, std::string* error) {
  if (o->mode != Mode::kLookup && o->mode != m) {
    *error = std::string("option ") + std::string(arg) + " cannot go with the other mode given";
    return false;
  }
  o->mode = m;
  return true;
}

// A zone or net list as KELMORN's /ZONE= or /NET= takes it (upper-cased as
// KELMORN takes its arguments); an empty list selects everything.
template <typename List, typename Add>
bool TakeList(std::span<const char* const> args, std::size_t* i, std::string_view name, int highest, List* list,
              Add add, std::string* error) {
  std::string_view taken;
  if (!platform::TakeOptionValue(args, i, name, &taken)) {
    *error = std::string("option ") + std::string(name) + " needs a list";
    return false;
  }
  if (!add(*list, platform::UpperCase(taken))) {
    *error = std::string("option ") + std::string(name) + " takes numbers and ranges from 1 to " +
             platform::NumberText(highest) + " joined by commas, not " + platform::Quoted(taken);
    return false;
  }
  return true;
}

// A country calling code: one to three digits, 1 to 999.
bool TakeCountry(std::span<const char* const> args, std::size_t* i, Options* o, std::string* error) {
  std::string_view taken;
  bool given = platform::TakeOptionValue(args, i, "--country", &taken);
  bool digits = !taken.empty() && taken.size() <= 3 && taken.find_first_not_of("0123456789") == std::string_view::npos;
  int code = digits ? platform::ParseNumber(taken).value : 0;
  if (!given || code < 1) {
    *error = "option --country needs a country calling code from 1 to 999" +
             (given ? ", not " + platform::Quoted(taken) : std::string());
    return false;
  }
  o->country = static_cast<uint16_t>(code);
  return true;
}

// What each mode needs and allows once every argument is read.
void CheckCombination(Options* o, bool selection, bool country, std::string* error) {
  switch (o->mode) {
    case Mode::kLookup:
      if (o->operands.empty()) *error = "no address given";
      break;
    case Mode::kCost:
      if (o->operands.empty()) *error = "no phone number or address given";
      break;
    case Mode::kVerify:
    case Mode::kStats:
    case Mode::kWhere:
      if (!o->operands.empty()) *error = "unexpected argument " + platform::Quoted(o->operands.front());
      break;
    default:
      break;
  }
  if (!error->empty()) return;
  if (selection && o->mode != Mode::kVerify)
    *error = "options --zone and --net go with --verify";
  else if (o->quiet && o->mode != Mode::kVerify)
    *error = "option --quiet goes with --verify";
  else if (o->quiet && o->json)
    *error = "option --quiet cannot go with --json";
  else if (country && o->mode != Mode::kCost)
    *error = "option --country goes with --cost";
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options* o, std::string* error) {
  bool only_operands = false, selection = false, country = false;
  std::string why;
  const std::span<const char* const> args(argv, static_cast<std::size_t>(argc));
  for (std::size_t i = 1; i < args.size() && why.empty(); ++i) {
    std::string_view arg = args[i];
    if (only_operands || !arg.starts_with('-')) {
      o->operands.emplace_back(arg);
    } else if (arg == "--") {
      only_operands = true;
    } else if (arg == "--help" || arg == "-h") {
      o->mode = Mode::kHelp;
      return true;
    } else if (arg == "--version") {
      o->mode = Mode::kVersion;
      return true;
    } else if (platform::IsOption(arg, "--index")) {
      TakeValue(args, &i, "--index", "a file name", &o->index, &why);
    } else if (platform::IsOption(arg, "--nodelist")) {
      TakeValue(args, &i, "--nodelist", "a file name", &o->nodelist, &why);
    } else if (platform::IsOption(arg, "--cost")) {
      if (SetMode(o, Mode::kCost, "--cost", &why)) TakeValue(args, &i, "--cost", "a file name", &o->cost_file, &why);
    } else if (platform::IsOption(arg, "--zone")) {
      selection = true;
      TakeList(args, &i, "--zone", formats::kHighestZone, &o->selection.zones, formats::AddZoneList, &why);
    } else if (platform::IsOption(arg, "--net")) {
      selection = true;
      TakeList(args, &i, "--net", formats::kHighestNet, &o->selection.nets, formats::AddNetList, &why);
    } else if (platform::IsOption(arg, "--country")) {
      country = true;
      TakeCountry(args, &i, o, &why);
    } else if (arg == "--verify") {
      SetMode(o, Mode::kVerify, arg, &why);
    } else if (arg == "--stats") {
      SetMode(o, Mode::kStats, arg, &why);
    } else if (arg == "--where") {
      SetMode(o, Mode::kWhere, arg, &why);
    } else if (arg == "--json") {
      o->json = true;
    } else if (arg == "--quiet") {
      o->quiet = true;
    } else {
      // Anything else that begins with "-" (a phone number such as
      // -Unpublished- follows "--").
      why = "unknown option " + platform::Quoted(arg);
    }
  }
  if (why.empty()) CheckCombination(o, selection, country, &why);
  if (why.empty()) return true;
  *error = platform::RefusalLine(kProgramName, why);
  return false;
}

std::string HelpText() {
  return R"(Usage: nodelookup [OPTION]... ADDRESS...
       nodelookup --verify [--zone LIST] [--net LIST] [--quiet | --json]
                  [--index FILE] [--nodelist FILE]
       nodelookup --stats [--index FILE] [--json]
       nodelookup --cost COSTFILE [--country CC] [--json] PHONE|ADDRESS...
       nodelookup --where [--index FILE] [--nodelist FILE] [--json]

Looks up FidoNet addresses in the nodelist index KELMORN.DAT that KELMORN
built, and shows each entry with its line from the nodelist.

ADDRESS is one of
  ZONE:NET/NODE   one entry, for example 2:280/5555 (1:123/0 is a host)
  ZONE:NET        a net: its host first, then its nodes in order (2:280)
  ZONE:           a whole zone (2:)
Zone numbers are the numbers on the nodelist's ZONE lines, whatever order the
zones come in.

Each entry is one line: the address, the kind (Zone, Region, Host, Hub, Node,
Hold, Pvt, Down), the cost, and the nodelist line's system, location, sysop,
phone, speed and flags (underscores shown as blanks).

Options:
  --index FILE     the index to read (default KELMORN.DAT in the current
                   directory, else in the nodelist directory)
  --nodelist FILE  the nodelist the index was built from (default: the
                   NODELIST.nnn of the index's day, nnn in three digits, in
                   the nodelist directory that Status.Dat names; Status.Dat is
                   looked for in the current directory, beside the program and
                   along PATH, as KELMORN does; without it the current
                   directory). When that nodelist is missing, nodelookup says
                   so and shows what the index alone holds.
  --verify         check the index against its nodelist: every record's
                   offset at the start of a line of the same kind and number,
                   zone ordinals and nets as the ZONE, REGION and HOST lines
                   above give them, the order, the header's day; and the
                   nodelist's own CRC (the number at the end of its first
                   line); no two records for one line, and a record for
                   every entry line KELMORN selects, none for another.
                   Problems are reported with line numbers (the first 20,
                   then a count).
  --zone LIST      --verify: the selection KELMORN was given with /ZONE=
  --net LIST       and /NET=, in their form: numbers and ranges joined by
                   commas (--net 100-199,2201); a zone is the ordinal of a
                   ZONE section in the nodelist's order (1 the first)
  --quiet          --verify: nothing on standard output when all is well;
                   problems on standard error
  --stats          counts by kind, the zones (number and ordinal) with their
                   nets and nodes, and how many records got each cost
  --cost COSTFILE  for each PHONE, the cost-table entry that matches it (or
                   the fall-back) and the cost, as KELMORN computes it; needs
                   no index. For an ADDRESS, the phone of its nodelist line.
  --country CC     --cost: the board's own country calling code (default 1):
                   numbers that begin CC- take the COST line's first
                   fall-back, all others the second
  --where          the Status.Dat, nodelist directory, index and nodelist
                   that would be used
  --json           answers as JSON Lines, one object a line
  --help, -h       show this text
  --version        show the version
A value may also follow its option after "=" (--index=FILE); "--" ends
the options, so that the rest are addresses or phone numbers (a phone
number that begins with "-", such as -Unpublished-, follows "--").

Plain aligned text otherwise; colour only on a terminal and when NO_COLOR is
not set.

Exit status:
  0  everything asked was found; --verify: all is well
  1  an address was not found; --verify: something is wrong; an index
     that is empty or not a whole number of records
  2  a usage error, or a file that cannot be read
)";
}

}  // namespace nodelookup
