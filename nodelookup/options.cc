/*
 * Turns the command line into an Options value or a single refusal message, and supplies the help
 * and version texts. ParseOptions lets platform::ParseArgs match the arguments against kOptions,
 * then passes the given options one at a time to TakeOption, except --zone, which it handles
 * itself. The Take functions judge a value on its own; what may stand together is judged
 * afterwards by CheckCombination and CheckWholeList, because that needs the final mode and the
 * operands. In those two checks an empty error string means that no fault has been found so far,
 * and callers test it before going on.
 */
#include "nodelookup/options.h"

#include <optional>
#include <span>
#include <string_view>

#include "nodelookup/address.h"
#include "platform/cmdline.h"
#include "platform/text.h"
#include "platform/version.h"

namespace nodelookup {

namespace {

// Each row of kOptions names its id, so the order here need not match the order of the table. A
// new id needs a row there and a case in TakeOption: without the case it is taken as an option
// that chooses a mode, and ModeOf turns it into Mode::kWhere.
enum OptionId {
  kIndex, kNodelist, kVerify, kZone, kNet, kQuiet, kStats, kCost, kCountry, kWhere, kJson, kHelp, kVersion,
  kConnect, kBinkd, kUserList, kLint, kDnsRoot, kLong, kFind, kFlag, kRoute, kExport, kDomain, kPointlist, kChanges
};

// One table serves both the parsing in ParseOptions and the option list in HelpText, so a changed
// row changes both. The rows marked kMany are gathered in different ways: --flag and --pointlist
// append an element for each use, while for --zone the last use alone decides Options::point_zone.
const platform::Option kOptions[] = {
    {kIndex, "--index", "", "FILE",
     "the index to read (default KELMORN.DAT in the current\n"
     "directory, else in the nodelist directory)"},
    {kNodelist, "--nodelist", "", "FILE",
     "the nodelist the index was built from (default: the\n"
     "NODELIST.nnn of the index's day, nnn in three digits, in\n"
     "the nodelist directory that Status.Dat names; Status.Dat is\n"
     "looked for in the current directory, beside the program and\n"
     "along PATH, as KELMORN does; without it the current\n"
     "directory). When that nodelist is missing, nodelookup says\n"
     "so and shows what the index alone holds. Any nodelist of\n"
     "any network (FSXNET.233) that no index was built from is\n"
     "read itself: without --index, a list not named\n"
     "NODELIST.nnn, or one whose day is not the index's"},
    {kVerify, "--verify", "", "",
     "check the index against its nodelist: every record's\n"
     "offset at the start of a line of the same kind and number,\n"
     "zone ordinals and nets as the ZONE, REGION and HOST lines\n"
     "above give them, the order, the header's day; and the\n"
     "nodelist's own CRC (the number at the end of its first\n"
     "line); no two records for one line, and a record for\n"
     "every entry line KELMORN selects, none for another.\n"
     "Problems are reported with line numbers (the first 20,\n"
     "then a count)."},
    {kZone, "--zone", "", "LIST",
     "--verify: the selection KELMORN was given with /ZONE=;\n"
     "beside --pointlist, the zone number N of the boss addresses\n"
     "that a pointlist writes without one (9999/10)",
     platform::OptionUse::kMany},
    {kNet, "--net", "", "LIST",
     "and /NET=, in their form: numbers and ranges joined by\n"
     "commas (--net 100-199,2201); a zone is the ordinal of a\n"
     "ZONE section in the nodelist's order (1 the first)",
     platform::OptionUse::kMany},
    {kQuiet, "--quiet", "", "",
     "--verify: nothing on standard output when all is well;\n"
     "problems on standard error"},
    {kStats, "--stats", "", "",
     "counts by kind, the zones (number and ordinal) with their\n"
     "nets and nodes, and how many records got each cost"},
    {kCost, "--cost", "", "COSTFILE",
     "for each PHONE, the cost-table entry that matches it (or\n"
     "the fall-back) and the cost, as KELMORN computes it; needs\n"
     "no index. For an ADDRESS, the phone of its nodelist line."},
    {kCountry, "--country", "", "CC",
     "--cost: the board's own country calling code (default 1):\n"
     "numbers that begin CC- take the COST line's first\n"
     "fall-back, all others the second"},
    {kWhere, "--where", "", "",
     "the Status.Dat, nodelist directory, index and nodelist\n"
     "that would be used"},
    {kJson, "--json", "", "", "answers as JSON Lines, one object a line"},
    // The options on a whole list, read from --nodelist FILE without an index.
    {kConnect, "--connect", "", "",
     "the Internet endpoints (protocol, host, port) of the\n"
     "entries the addresses name (of every entry that has one\n"
     "when none is given); Down entries are marked. This option\n"
     "and the three after it read the list --nodelist names,\n"
     "with no index"},
    {kBinkd, "--binkd", "", "",
     "binkd's node line for every entry with a binkp endpoint\n"
     "(of those the addresses name), Down entries left out"},
    {kUserList, "--userlist", "", "FILE", "writes the sysop-name list FIDOUSER.LST to FILE"},
    {kLint, "--lint", "", "",
     "reports each deviation of the list from FTS-5000 with its\n"
     "line (the first 20, then a count)"},
    {kDnsRoot, "--dns-root", "", "DOMAIN",
     "--connect, --binkd: a node with no host of its own is\n"
     "reached at its FTS-5004 name under DOMAIN (f3.n2.z1.DOMAIN)"},
    {kLong, "--long", "", "",
     "every field of each entry: the cost, system, location,\n"
     "sysop, phone, speed, flags and user flags (default: the\n"
     "address, kind, system, sysop and location, in 80 columns)"},
    {kFind, "--find", "", "TEXT",
     "the entries whose system name, sysop or location holds\n"
     "TEXT, without regard to case, \"_\" as a blank; with\n"
     "ADDRESS patterns (2:, 2:5020) only inside them"},
    {kFlag, "--flag", "", "FLAG",
     "the entries that carry the flag, NAME or NAME:VALUE (plain\n"
     "or user flag, any letter case); may be given again, and\n"
     "every one must hold",
     platform::OptionUse::kMany},
    {kRoute, "--route", "", "ADDRESS",
     "the way netmail to ZONE:NET/NODE takes: the entry, its hub\n"
     "(where it sits under one), its host, its region and its\n"
     "zone coordinator"},
    {kExport, "--export", "", "FORMAT",
     "every entry (or those the ADDRESS patterns, --find and\n"
     "--flag select) with every field and its parsed flags, to\n"
     "standard output: csv (RFC 4180, a header row) or json (one\n"
     "object a line); with --cost COSTFILE, each entry's cost"},
    {kChanges, "--changes", "", "",
     "OLD NEW: what changed from the list OLD to the list NEW\n"
     "(two files, any network, no index): the entries new, gone\n"
     "and changed by address, each with the fields that changed\n"
     "and the flags added (+) and removed (-); a later entry of\n"
     "an address a list already has is told, the first one\n"
     "compared"},
    {kDomain, "--domain", "", "NAME",
     "the network's name (fidonet, fsxnet), shown behind the\n"
     "addresses (21:1/100@fsxnet), as \"domain\" in JSON and\n"
     "CSV, and as binkd's @NAME: zone numbers are reused across\n"
     "networks"},
    {kPointlist, "--pointlist", "", "FILE",
     "a pointlist (FTS-5002, the Boss or the Point form) read\n"
     "beside the list: its points (ZONE:NET/NODE.POINT) are\n"
     "entries after their boss's for addresses, --find, --flag,\n"
     "--route, --export, --connect, --binkd and --userlist; may\n"
     "be given again. Lines taken in part or not at all (a point\n"
     "listed twice, a boss not in the list, whose points are left\n"
     "out) are told on standard error",
     platform::OptionUse::kMany},
    {kHelp, "--help", "-h", "", "show this text", platform::OptionUse::kFinal},
    {kVersion, "--version", "", "", "show the version", platform::OptionUse::kFinal},
};

// The mode each option that chooses one asks for.
Mode ModeOf(int id) {
  // --where has no case of its own and is answered by the default. Ids that TakeOption settles in
  // its first switch do not get here, nor does kZone, which ParseOptions keeps to itself.
  switch (id) {
    case kVerify: return Mode::kVerify;
    case kStats: return Mode::kStats;
    case kCost: return Mode::kCost;
    case kConnect: return Mode::kConnect;
    case kBinkd: return Mode::kBinkd;
    case kUserList: return Mode::kUserList;
    case kLint: return Mode::kLint;
    case kRoute: return Mode::kRoute;
    case kExport: return Mode::kExport;
    case kChanges: return Mode::kChanges;
    default: return Mode::kWhere;
  }
}

// A file name: the value, or why it is refused.
bool TakeFileName(const platform::GivenOption& given, std::string* value, std::string* error) {
  // Refusing an empty value, as in "--index=", lets an empty string in Options mean that the
  // option was not given; CheckWholeList and CheckCombination rely on that for index and nodelist.
  if (given.value.empty()) {
    *error = platform::OptionFault(given.name, "needs a file name");
    return false;
  }
  *value = std::string(given.value);
  return true;
}

// A DNS root or a network's name: letters, digits, hyphens and dots.
bool TakeName(const platform::GivenOption& given, std::string* value, std::string* error) {
  const std::string_view v = given.value;
  // The test is on characters alone: there is no limit on length, and the underscore is refused.
  // TakeDomain is the looser one about the underscore and the stricter one about length.
  if (v.empty() || v.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") !=
                       std::string_view::npos) {
    *error = platform::OptionFault(given.name, "takes letters, digits, hyphens and dots, not " + platform::Quoted(v));
    return false;
  }
  *value = std::string(v);
  return true;
}

// A zone number from 1 to 65535 written alone, else 0.
uint16_t ZoneNumber(std::string_view v) {
  // Five digits at most keep the number at 99999 or below, well inside an int, before it is
  // parsed. A list such as "1-3" gives 0 here without being an error, since the same value may be
  // a selection for --verify.
  if (v.empty() || v.size() > 5 || v.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  const int n = platform::ParseNumber(v).value;
  // "65535" is returned as it is, while "65536" passes the test of its length but gives 0 here.
  // The range test also makes the cast to 16 bits lossless.
  return n >= 1 && n <= 65535 ? static_cast<uint16_t>(n) : 0;
}

// A zone or net list as KELMORN's /ZONE= or /NET= takes it (upper-cased as
// KELMORN takes its arguments); an empty list selects everything.
template <typename List, typename Add>
bool TakeList(const platform::GivenOption& given, int highest, List* list, Add add, std::string* error) {
  // The add function writes straight into the list in Options and answers whether it took the
  // text. The parameter highest only fills in the message; it is not compared with anything here.
  if (!add(*list, platform::UpperCase(given.value))) {
    *error = platform::OptionFault(given.name, "takes numbers and ranges from 1 to " + platform::NumberText(highest) +
                                                   " joined by commas, not " + platform::Quoted(given.value));
    return false;
  }
  return true;
}

// A country calling code: one to three digits, 1 to 999.
bool TakeCountry(const platform::GivenOption& given, Options* o, std::string* error) {
  std::string_view taken = given.value;
  // The limit of three digits is also the upper bound: no code above 999 can come out, so only the
  // lower bound is tested below. "1234" is refused through digits being false, "000" through its
  // value 0; both end with code at 0.
  bool digits = !taken.empty() && taken.size() <= 3 && taken.find_first_not_of("0123456789") == std::string_view::npos;
  int code = digits ? platform::ParseNumber(taken).value : 0;
  if (code < 1) {
    *error = platform::OptionFault(given.name, "takes a country calling code from 1 to 999, not " + platform::Quoted(taken));
    return false;
  }
  // At most 999 by now, so nothing is lost in 16 bits.
  o->country = static_cast<uint16_t>(code);
  return true;
}

// --route's address: one entry, ZONE:NET/NODE.
bool TakeRoute(const platform::GivenOption& given, Options* o, std::string* error) {
  std::optional<Address> a = ParseAddress(given.value);
  // Text that parses may still name a whole net or zone, such as 2:280; the scope test refuses
  // those, because a route leads to one entry.
  if (!a || a->scope != Address::kNode) {
    *error = platform::OptionFault(given.name, "takes an address ZONE:NET/NODE, not " + platform::Quoted(given.value));
    return false;
  }
  // The text is kept, not the parsed address, which served only for the check; whoever uses the
  // route has to parse it again.
  o->route = std::string(given.value);
  return true;
}

// The format is compared exactly, so "CSV" in capitals is refused. A refused value leaves
// export_format as it was.
bool TakeExport(const platform::GivenOption& given, Options* o, std::string* error) {
  if (given.value == "csv") {
    o->export_format = ExportFormat::kCsv;
  } else if (given.value == "json") {
    o->export_format = ExportFormat::kJson;
  } else {
    *error = platform::OptionFault(given.name, "takes csv or json, not " + platform::Quoted(given.value));
    return false;
  }
  return true;
}

// Splits the value at its first colon into a FlagWant and appends it, so repeated --flag options
// pile up in the order they are taken.
bool TakeFlag(const platform::GivenOption& given, Options* o, std::string* error) {
  std::string_view text = given.value;
  const std::size_t colon = text.find(':');
  // Without a colon find returns npos, and substr(0, npos) is the whole text, so one expression
  // serves both forms. has_value separates "NAME" from "NAME:", whose value is present but empty.
  FlagWant want{std::string(text.substr(0, colon)), "", colon != std::string_view::npos};
  // Later colons stay in the value: "ABC:d:e" gives the name ABC and the value d:e.
  if (want.has_value) want.value = std::string(text.substr(colon + 1));
  // A nodelist line separates its flags with commas, so a name holding one could not be a single
  // flag. ":24" is refused too, since its name is empty.
  if (want.name.empty() || want.name.find(',') != std::string::npos) {
    *error = platform::OptionFault(given.name, "takes a flag NAME or NAME:VALUE, not " + platform::Quoted(text));
    return false;
  }
  o->flags.push_back(std::move(want));
  return true;
}

// A network name: letters, digits, "-", "_" and ".", 1 to 63 of them.
bool TakeDomain(const platform::GivenOption& given, Options* o, std::string* error) {
  std::string_view name = given.value;
  constexpr std::string_view kTaken =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.";
  // An empty name is refused so that an empty Options::domain can stand for no --domain, which is
  // how CheckCombination reads it.
  if (name.empty() || name.size() > 63 || name.find_first_not_of(kTaken) != std::string_view::npos) {
    *error = platform::OptionFault(given.name, "takes a network name of letters, digits, \"-\", \"_\" and \".\", not " +
                                                   platform::Quoted(name));
    return false;
  }
  o->domain = std::string(name);
  return true;
}

// One given option into *o; false with *error set when it is refused.
// *mode_option is the option that chose the mode so far.
bool TakeOption(const platform::GivenOption& given, Options* o, std::string_view* mode_option, std::string* error) {
  // The cases that return here leave *mode_option alone, so these options do not clash with each
  // other or with a mode at this point; CheckCombination sorts them out later. What falls through
  // to the break is an option that chooses a mode.
  switch (given.id) {
    case kIndex: return TakeFileName(given, &o->index, error);
    case kNodelist: return TakeFileName(given, &o->nodelist, error);
    case kPointlist:
      // The new element is made first so that TakeFileName can write into it. After a refusal an
      // empty element stays behind, but ParseOptions then returns false for the whole command
      // line.
      o->pointlists.emplace_back();
      return TakeFileName(given, &o->pointlists.back(), error);
    case kNet: return TakeList(given, formats::kHighestNet, &o->selection.nets, formats::AddNetList, error);
    case kCountry: return TakeCountry(given, o, error);
    case kJson: o->json = true; return true;
    case kDnsRoot: return TakeName(given, &o->dns_root, error);
    case kQuiet: o->quiet = true; return true;
    case kLong: o->long_form = true; return true;
    case kFind:
      if (given.value.empty()) {
        *error = platform::OptionFault(given.name, "needs a text to find");
        return false;
      }
      o->find = std::string(given.value);
      return true;
    case kFlag: return TakeFlag(given, o, error);
    case kDomain: return TakeDomain(given, o, error);
    // The mode is set without looking at *mode_option, so --stats --help is no conflict: help
    // replaces the mode chosen before, and ParseOptions stops at once.
    case kHelp: o->mode = Mode::kHelp; return true;
    case kVersion: o->mode = Mode::kVersion; return true;
    default: break;
  }
  // --cost beside --export names the cost table of the export.
  const bool export_cost = (given.id == kCost && *mode_option == "--export") ||
                           (given.id == kExport && *mode_option == "--cost");
  // The first option that chooses a mode finds *mode_option empty and passes. A later one is
  // refused by naming the first: --verify after --stats gives "cannot go with --stats". The pair
  // --cost and --export is let through in either order.
  if (!mode_option->empty() && !export_cost) {
    *error = platform::OptionFault(given.name, "cannot go with " + std::string(*mode_option));
    return false;
  }
  if (given.id == kCost) {
    if (!TakeFileName(given, &o->cost_file, error)) return false;
    // With --export first, --cost only adds its table: returning here keeps the mode at kExport
    // and "--export" as the option that later ones are measured against.
    if (export_cost) return true;
  }
  *mode_option = given.name;
  // With --cost first, the mode was kCost until now; the --export that follows replaces both the
  // mode and the name, and cost_file stays set. Both orders therefore end in the same state.
  o->mode = ModeOf(given.id);
  // These three choose a mode and carry a value as well. The mode is already set when the value is
  // refused, which does no harm because the caller gives up on false.
  if (given.id == kUserList) return TakeFileName(given, &o->userlist, error);
  if (given.id == kRoute) return TakeRoute(given, o, error);
  if (given.id == kExport) return TakeExport(given, o, error);
  return true;
}

// The options on a whole list: their list named, their own options.
void CheckWholeList(const Options& o, std::string* error) {
  // Reached as the last step of CheckCombination, so *error is empty on entry. The chain reports
  // the first fault that applies and hides the rest.
  const bool whole = o.mode == Mode::kConnect || o.mode == Mode::kBinkd || o.mode == Mode::kUserList ||
                     o.mode == Mode::kLint;
  if (whole && o.nodelist.empty())
    *error = "options --connect, --binkd, --userlist and --lint need --nodelist FILE";
  else if (whole && !o.index.empty())
    *error = "options --connect, --binkd, --userlist and --lint read the list without --index";
  else if (!o.dns_root.empty() && o.mode != Mode::kConnect && o.mode != Mode::kBinkd)
    *error = "option --dns-root goes with --connect and --binkd";
  else if (o.json && o.mode == Mode::kBinkd)
    *error = "option --binkd cannot go with --json";
  // Operands are parsed here only to refuse bad ones early; the result is dropped. --userlist and
  // --lint need no such test, since CheckCombination has already refused any operand beside them.
  // Testing that *error is empty keeps the first complaint, be it from the chain above or from an
  // earlier operand.
  for (const std::string& operand : o.operands)
    if (error->empty() && (o.mode == Mode::kConnect || o.mode == Mode::kBinkd) && !ParseAddress(operand))
      *error = platform::Quoted(operand) + " is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)";
}

// What each mode needs and allows once every argument is read.
// zone_refusal: why the last --zone is no selection, "" when it is one.
void CheckCombination(Options* o, bool zone, bool net, const std::string& zone_refusal, bool country,
                      std::string* error) {
  // --zone beside --pointlist gives the zone of bosses without one.
  const bool point_zone = zone && !net && !o->pointlists.empty() && o->mode != Mode::kVerify;
  // With --zone 2 --pointlist FILE on a lookup, point_zone is true and this is false. Adding
  // --net, or dropping --pointlist, makes --zone a selection again, which is then refused outside
  // --verify.
  const bool selection = (zone || net) && !point_zone;
  // A value refused as a list matters only where --zone is a selection. Beside a pointlist it may
  // still be a good zone number, and a value that is not is caught further down through
  // Options::point_zone being 0.
  if (!point_zone && !zone_refusal.empty()) {
    *error = zone_refusal;
    return;
  }
  // This switch looks at the operands alone, apart from the file options of --changes. Modes left
  // to the default, such as kExport, kConnect and kBinkd, may have operands or none.
  switch (o->mode) {
    case Mode::kLookup:
      // A search can stand in for an address: it then runs over the list without being narrowed.
      if (o->operands.empty() && !Searching(*o)) *error = "no address given";
      break;
    case Mode::kRoute:
      if (!o->operands.empty()) *error = platform::UnexpectedArgument(o->operands.front());
      break;
    case Mode::kCost:
      if (o->operands.empty()) *error = "no phone number or address given";
      break;
    case Mode::kChanges:
      // The count is tested first, so with one list and --index together the message is about the
      // missing list.
      if (o->operands.size() != 2)
        *error = "option --changes takes two lists, OLD NEW";
      else if (!o->index.empty() || !o->nodelist.empty())
        *error = "option --changes reads the two lists it is given, without --index or --nodelist";
      break;
    case Mode::kVerify:
    case Mode::kStats:
    case Mode::kWhere:
    case Mode::kUserList:
    case Mode::kLint:
      if (!o->operands.empty()) *error = platform::UnexpectedArgument(o->operands.front());
      break;
    default:
      break;
  }
  // The chain below assigns *error without looking at it, so going on would replace a complaint
  // about the operands.
  if (!error->empty()) return;
  const bool points = o->mode == Mode::kLookup || o->mode == Mode::kRoute || o->mode == Mode::kExport ||
                      o->mode == Mode::kConnect || o->mode == Mode::kBinkd || o->mode == Mode::kUserList;
  // The pointlist test comes first, so the next one runs only in modes that read pointlists. There
  // "--zone 1-3" fails even if it is a valid list, because ZoneNumber gave 0 for it. Further on,
  // each option is tied to its modes by the final mode: --export with --cost and --country is
  // refused, since its mode is kExport and not kCost.
  if (!o->pointlists.empty() && !points)
    *error = "option --pointlist goes with addresses, --find, --flag, --route, --export, --connect, --binkd or "
             "--userlist";
  else if (point_zone && o->point_zone == 0)
    *error = "option --zone beside --pointlist takes one zone number from 1 to 65535";
  else if (selection && o->mode != Mode::kVerify)
    *error = "options --zone and --net go with --verify";
  else if (o->quiet && o->mode != Mode::kVerify)
    *error = "option --quiet goes with --verify";
  else if (o->quiet && o->json)
    *error = "option --quiet cannot go with --json";
  else if (country && o->mode != Mode::kCost)
    *error = "option --country goes with --cost";
  else if (Searching(*o) && o->mode != Mode::kLookup && o->mode != Mode::kExport)
    *error = "options --find and --flag go with addresses or --export";
  else if (o->long_form && o->mode != Mode::kLookup && o->mode != Mode::kRoute)
    *error = "option --long goes with addresses, --find, --flag or --route";
  else if (o->long_form && o->json)
    *error = "option --long cannot go with --json";
  else if (o->json && o->mode == Mode::kExport)
    *error = "option --json cannot go with --export (--export json)";
  else if (!o->domain.empty() && o->mode != Mode::kLookup && o->mode != Mode::kRoute && o->mode != Mode::kExport &&
           o->mode != Mode::kConnect && o->mode != Mode::kBinkd)
    *error = "option --domain goes with addresses, --find, --flag, --route, --export, --connect or --binkd";
  else
    CheckWholeList(*o, error);
}

}  // namespace

// Returns true with *o filled in, or false with *error set. After false *o may be partly filled
// and should not be used. *o is added to and not reset, so the caller passes a fresh one.
bool ParseOptions(int argc, const char* const* argv, Options* o, std::string* error) {
  // Skips the program name: an argc of 3 gives two arguments. An argc of 0 gives an empty span,
  // where argc - 1 would turn into a huge size.
  const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  platform::ParsedArgs parsed = platform::ParseArgs(kProgramName, kOptions, args);
  // This message is passed on as it is; refusals found further down go through RefusalLine first.
  if (!parsed.error.empty()) {
    *error = parsed.error;
    return false;
  }
  // These record that an option was given at all, which Options cannot always show: a country
  // equal to the default looks the same as none.
  bool zone = false, net = false, country = false;
  // A view of the name inside an element of parsed.options, valid because parsed lives until the
  // function returns.
  std::string_view mode_option;
  std::string why, zone_refusal;
  for (const platform::GivenOption& given : parsed.options) {
    if (given.id == kZone) {
      // A selection for --verify, or the zone of a pointlist's bosses: which
      // one is known once every option is read.
      o->point_zone = ZoneNumber(given.value);
      // Only the last --zone counts, as with point_zone above, so a complaint about an earlier one
      // is dropped.
      zone_refusal.clear();
      // The value is tried as a list even when it is a good zone number, because the mode may
      // still turn out to be --verify. The loop stops only when both readings fail; when just the
      // list fails, the reason waits in zone_refusal for CheckCombination.
      if (!TakeList(given, formats::kHighestZone, &o->selection.zones, formats::AddZoneList, &zone_refusal) &&
          o->point_zone == 0)
        break;
    } else if (!TakeOption(given, o, &mode_option, &why)) {
      break;
    }
    // Help and version end the work at once: operands are not copied and no combination is
    // checked. An option refused before this point has already left the loop, so its fault is
    // reported instead.
    if (o->mode == Mode::kHelp || o->mode == Mode::kVersion) return true;
    zone = zone || given.id == kZone;
    net = net || given.id == kNet;
    country = country || given.id == kCountry;
  }
  // Copied into strings that Options owns, and before CheckCombination, which counts and parses
  // them.
  for (std::string_view operand : parsed.operands) o->operands.emplace_back(operand);
  // A --zone that failed in both readings left the loop without setting why. Taking over its
  // reason here also keeps CheckCombination from running on options that were read only in part.
  if (why.empty() && o->point_zone == 0 && !zone_refusal.empty()) why = zone_refusal;
  if (why.empty()) CheckCombination(o, zone, net, zone_refusal, country, &why);
  if (why.empty()) return true;
  *error = platform::RefusalLine(kProgramName, why);
  return false;
}

// The options' own descriptions are drawn from kOptions and set between two fixed texts. The usage
// lines, the address forms and the exit statuses are written out by hand, so a change to an option
// or to the combination checks has to be carried over here as well.
std::string HelpText() {
  return std::string(R"(Usage: nodelookup [OPTION]... ADDRESS...
       nodelookup [--find TEXT] [--flag NAME[:VALUE]]... [OPTION]...
                  [ADDRESS]...
       nodelookup --route ADDRESS [--nodelist FILE] [--long | --json]
       nodelookup --export csv|json [--cost COSTFILE] [--find TEXT]
                  [--flag NAME[:VALUE]]... [--nodelist FILE] [ADDRESS]...
       nodelookup --verify [--zone LIST] [--net LIST] [--quiet | --json]
                  [--index FILE] [--nodelist FILE]
       nodelookup --stats [--index FILE] [--json]
       nodelookup --cost COSTFILE [--country CC] [--json] PHONE|ADDRESS...
       nodelookup --where [--index FILE] [--nodelist FILE] [--json]
       nodelookup --connect|--binkd --nodelist FILE [--dns-root DOMAIN]
                  [--domain NAME] [--json] [ADDRESS...]
       nodelookup --userlist FILE --nodelist FILE
       nodelookup --lint --nodelist FILE [--json]
       nodelookup --pointlist FILE [--pointlist FILE]... [--zone N] [OPTION]...
                  [ADDRESS]...
       nodelookup --changes [--json] OLD NEW

Looks up FidoNet addresses in the nodelist index KELMORN.DAT that KELMORN
built, and shows each entry with its line from the nodelist; reads any
nodelist of any network itself where no index was built from it; searches
the list, shows the way netmail takes and exports the whole list; tells
what changed from one list to the next.

ADDRESS is one of
  ZONE:NET/NODE   one entry, for example 2:280/5555 (1:123/0 is a host)
  ZONE:NET/NODE.POINT  a point of a pointlist (2:280/5555.1; .0 the node)
  ZONE:NET        a net: its host first, then its nodes in order (2:280)
  ZONE:           a whole zone (2:)
Zone numbers are the numbers on the nodelist's ZONE lines, whatever order the
zones come in.

Each entry is one line of 80 columns at most: the address, the kind (Zone,
Region, Host, Hub, Node, Hold, Pvt, Down, Point), the system, the sysop and
the location (underscores shown as blanks). With --long: the address, the kind,
the cost (from the index), the system, location, sysop, phone, speed, the
flags and the user flags (those after U). With --find, --flag or ADDRESS
patterns, the entries in the list's order; for ADDRESS alone, in address
order.

Options:
)") + platform::OptionsHelp(kOptions) + R"(A value may also follow its option after "=" (--index=FILE); "--" ends
the options, so that the rest are addresses or phone numbers (a phone
number that begins with "-", such as -Unpublished-, follows "--").

Plain aligned text otherwise; colour only on a terminal and when NO_COLOR is
not set.

Exit status:
  0  everything asked was found; --verify: all is well
  1  an address was not found, no entry matched a search; --verify, --lint:
     something is wrong; an index that is empty or not a whole number of
     records
  2  a usage error, or a file that cannot be read
)";
}

// Both qualifiers are needed: a plain VersionLine would find this function, which takes no
// arguments, and a plain kVersion would be the option id from the enum above.
std::string VersionLine() { return platform::VersionLine(kProgramName, platform::kVersion); }

}  // namespace nodelookup
