#include "nodelookup/options.h"

#include <span>
#include <string_view>

#include "platform/cmdline.h"

namespace nodelookup {

namespace {

// The value of an option that takes one: "--index=FILE" or "--index FILE".
bool TakeValue(std::span<const char* const> args, std::size_t* i, std::string_view name, std::string* value,
               std::string* error) {
  std::string_view taken;
  if (!platform::TakeOptionValue(args, i, name, &taken) || taken.empty()) {
    *error = std::string("option ") + std::string(name) + " needs a file name";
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

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options* o, std::string* error) {
  bool only_operands = false;
  const std::span<const char* const> args(argv, static_cast<std::size_t>(argc));
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Options begin with "--" (and -h); a phone number such as
    // "-Unpublished-" is an operand.
    if (only_operands || (arg.substr(0, 2) != "--" && arg != "-h")) {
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
      if (!TakeValue(args, &i, "--index", &o->index, error)) return false;
    } else if (platform::IsOption(arg, "--nodelist")) {
      if (!TakeValue(args, &i, "--nodelist", &o->nodelist, error)) return false;
    } else if (platform::IsOption(arg, "--cost")) {
      if (!SetMode(o, Mode::kCost, arg, error)) return false;
      if (!TakeValue(args, &i, "--cost", &o->cost_file, error)) return false;
    } else if (arg == "--verify") {
      if (!SetMode(o, Mode::kVerify, arg, error)) return false;
    } else if (arg == "--stats") {
      if (!SetMode(o, Mode::kStats, arg, error)) return false;
    } else if (arg == "--json") {
      o->json = true;
    } else {
      *error = "unknown option " + std::string(arg);
      return false;
    }
  }
  switch (o->mode) {
    case Mode::kLookup:
      if (o->operands.empty()) *error = "no address given";
      break;
    case Mode::kCost:
      if (o->operands.empty()) *error = "no phone number given";
      break;
    case Mode::kVerify:
    case Mode::kStats:
      if (!o->operands.empty()) *error = "unexpected argument " + o->operands.front();
      break;
    default:
      break;
  }
  return error->empty();
}

std::string HelpText() {
  return R"(Usage: nodelookup [OPTION]... ADDRESS...
       nodelookup --verify [--index FILE] [--nodelist FILE] [--json]
       nodelookup --stats [--index FILE] [--json]
       nodelookup --cost COSTFILE [--json] PHONE...

Looks up FidoNet addresses in the nodelist index KELMORN.DAT that KELMORN
built in the current directory, and shows each entry with its line from the
nodelist.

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
                   directory)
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
                   line). Problems are reported with line numbers.
  --stats          counts by kind, the zones (number and ordinal) with their
                   nets and nodes, and how many records got each cost
  --cost COSTFILE  for each PHONE, the cost-table entry that matches it (or
                   the fall-back) and the cost, as KELMORN computes it; needs
                   no index
  --json           answers as JSON Lines, one object a line
  --help, -h       show this text
  --version        show the version
A file name may also follow its option after "=" (--index=FILE); "--" ends
the options, so that the rest are addresses or phone numbers.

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
