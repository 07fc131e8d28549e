/*
 * Turns the program's arguments into a CommandLine that says whether to update, print help or the
 * version, or refuse. One option table feeds both the parser and the help text. ParseCommandLine
 * checks each value as it meets it, then the rules between options once all are known. Refusals
 * come back as a value with a finished error line: nothing here prints, exits or looks at the
 * disk, which is left to the caller.
 */
#include "nodeupdate/cmdline.h"

#include "formats/locate.h"
#include "nodeupdate/archive.h"
#include "nodeupdate/exitcodes.h"
#include "platform/cmdline.h"
#include "platform/text.h"
#include "platform/version.h"

namespace nodeupdate {
namespace {

constexpr std::string_view kProgram = "nodeupdate";
// The most lists --keep may name; more is surely a mistake.
constexpr int kMaxKeep = 366;

// These ids tie a table row to its case in ParseCommandLine. A new option needs an id, a row and a
// case: the switch has no default, so an id without a case would be accepted and ignored.
enum OptionId { kDir, kList, kDiff, kCheck, kKeep, kQuiet, kChanges, kJson, kHelp, kVersion };

std::span<const platform::Option> Options() {
  // Static because the span returned only points at the array; a plain local would be gone once
  // the function returns.
  static const platform::Option options[] = {
      {kDir, "--dir", "", "DIR", "work in DIR instead"},
      {kList, "--list", "", "BASE",
       "the lists are BASE.nnn, packed as BASE.Znn (by default\n"
       "NODELIST); another BASE without --diff has no difference\n"
       "files"},
      {kDiff, "--diff", "", "BASE",
       "the difference files are BASE.nnn, packed as BASE.Znn (by\n"
       "default NODEDIFF); BASE.L (one letter L) names raw files\n"
       "BASE.Lnn, nn the day's last two digits"},
      {kCheck, "--check", "", "",
       "tell what would be done; write and remove nothing (files\n"
       "left by a run that was stopped are named)"},
      {kKeep, "--keep", "", "N",
       "after a good run remove all but the N newest lists and\n"
       "the difference files of their days (by default nothing\n"
       "is removed)"},
      {kQuiet, "--quiet", "", "",
       "print nothing when all is well; problems still go to\n"
       "standard error"},
      {kChanges, "--changes", "", "",
       "after each new list's counts of entries new, gone and\n"
       "changed, each of them: its address and what changed (the\n"
       "kind, system, location, sysop, phone, speed; the flags\n"
       "added and removed)"},
      {kJson, "--json", "", "", "--changes: the changes as JSON Lines, one object a line"},
      platform::HelpOption(kHelp),
      platform::VersionOption(kVersion),
  };
  return options;
}

// Starts from a fresh CommandLine, so options already taken are dropped and the caller sees only
// the refusal.
CommandLine Refused(const std::string& why) {
  CommandLine c;
  c.command = Command::kRefuse;
  c.error = platform::RefusalLine(kProgram, why);
  return c;
}

// The number of lists --keep names; 0 when value is none of 1 to kMaxKeep.
int KeepCount(std::string_view value) {
  platform::ParsedNumber n = platform::ParseNumber(value);
  // The digits are checked apart from ParseNumber, so a sign, a blank or any other character gives
  // 0 whatever ParseNumber makes of it.
  bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
  return digits && n.fault == 0 && n.value >= 1 && n.value <= kMaxKeep ? n.value : 0;
}

// The longest base name taken.
constexpr std::size_t kMaxBaseChars = 32;

// True when text is a base name: 1 to kMaxBaseChars letters, digits, "_"
// and "-" (no wildcard, no path, no ".").
bool IsBaseName(std::string_view text) {
  if (text.empty() || text.size() > kMaxBaseChars) return false;
  for (char c : text) {
    // Plain ASCII ranges, so the locale has no say and bytes above 127 are refused.
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '-') return false;
  }
  return true;
}

// --diff's value into *n: BASE, or BASE.L for raw files BASE.Lnn. False
// when it is neither.
bool SetDiffNaming(std::string_view value, Naming* n) {
  // The first dot decides, and exactly one character may follow it. "fsx.d" has its dot at 3 and
  // size 5, so the letter is d; "fsx.", "fsx.dd" and "a.b.c" leave letter 0 and are refused below.
  std::size_t dot = value.find('.');
  char letter = dot != std::string_view::npos && dot + 2 == value.size() ? value[dot + 1] : 0;
  if (dot != std::string_view::npos && !((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
    return false;
  // Without a dot, substr(0, npos) is the whole value. *n is written only after this check, so a
  // refused value leaves it as it was.
  if (!IsBaseName(value.substr(0, dot))) return false;
  n->diff = std::string(value.substr(0, dot));
  n->diff_letter = letter;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) {
  platform::ParsedArgs parsed = platform::ParseArgs(kProgram, Options(), args);
  if (!parsed.error.empty()) {
    // Not made with Refused: ParseArgs was given the program's name, and its error is passed on
    // unchanged.
    CommandLine refused;
    refused.command = Command::kRefuse;
    refused.error = parsed.error;
    return refused;
  }
  CommandLine c;
  bool list_given = false, diff_given = false;
  for (const platform::GivenOption& o : parsed.options) {
    switch (o.id) {
      case kHelp:
        // Returns at once, so later options, stray operands and clashes such as --quiet with
        // --changes no longer matter. A fault from ParseArgs, or a bad value met earlier in the
        // loop, still wins over help.
        c.command = Command::kHelp;
        return c;
      case kVersion:
        c.command = Command::kVersion;
        return c;
      case kCheck:
        c.check = true;
        break;
      case kQuiet:
        c.quiet = true;
        break;
      case kChanges:
        c.changes = true;
        break;
      case kJson:
        c.json = true;
        break;
      case kDir:
        // An empty dir means "use the one Status.Dat names" to the caller, so an empty value let
        // through would quietly work in another directory.
        if (o.value.empty()) return Refused(platform::OptionFault(o.name, "needs a directory"));
        c.dir = o.value;
        break;
      case kList:
        if (!IsBaseName(o.value))
          return Refused(platform::OptionFault(o.name, "takes a base name of letters, digits, \"_\" and \"-\" (such as FSXNET), not " +
                                                           platform::Quoted(o.value)));
        c.naming.list = o.value;
        list_given = true;
        break;
      case kDiff:
        if (!SetDiffNaming(o.value, &c.naming))
          return Refused(platform::OptionFault(o.name, "takes a base name (such as NODEDIFF) or a base name, \".\" and a letter (such as fsx.d), not " +
                                                           platform::Quoted(o.value)));
        diff_given = true;
        break;
      case kKeep:
        c.keep = KeepCount(o.value);
        // 0 serves as KeepCount's failure mark because in CommandLine it already means that
        // nothing is removed; "--keep 0" is thus refused, as is "--keep 367".
        if (c.keep == 0)
          return Refused(platform::OptionFault(o.name, "takes a number of lists from 1 to " +
                                                           platform::NumberText(kMaxKeep) + ", not " +
                                                           platform::Quoted(o.value)));
        break;
    }
  }
  if (!parsed.operands.empty())
    return Refused(platform::UnexpectedArgument(parsed.operands.front()) +
                   " (the nodelist directory is given with --dir)");
  // Checked after the loop, so the order of the options on the command line makes no difference.
  if (c.changes && c.quiet) return Refused(platform::OptionFault("--changes", "cannot go with --quiet"));
  if (c.json && !c.changes) return Refused(platform::OptionFault("--json", "goes with --changes"));
  // Another network's lists come without FidoNet's difference files.
  if (list_given && !diff_given && platform::UpperCase(c.naming.list) != formats::kNodelistBaseName)
    c.naming.diff.clear();
  // Compared without regard to case: "--list fsx --diff FSX" is refused, while "--diff fsx.d"
  // passes because its letter sets the files apart. It must follow the clearing above, which
  // settles the final diff name.
  if (c.naming.diff_letter == 0 && platform::UpperCase(c.naming.diff) == platform::UpperCase(c.naming.list))
    return Refused(platform::OptionFault("--diff", "names the lists' own " + platform::Quoted(c.naming.list) +
                                                       ": the difference files need another base name, or " +
                                                       platform::Quoted(c.naming.list + ".d") + " for " +
                                                       platform::Quoted(c.naming.list + ".dnn")));
  return c;
}

// Written by hand, unlike the option list in the help, so a changed option must be changed here
// too. It is also shown after a refusal.
std::string UsageLine() {
  return "Usage: " + std::string(kProgram) +
         " [--dir DIR] [--list BASE] [--diff BASE] [--check] [--keep N] [--quiet | --changes [--json]] | --help | "
         "--version";
}

// The archive kinds, options and exit codes are taken from their own definitions and follow them;
// the prose between is fixed text.
std::string HelpText() {
  return UsageLine() +
         "\n\n"
         "Brings the newest raw nodelist NODELIST.nnn of the nodelist directory up\n"
         "to date: every later difference file NODEDIFF.nnn is applied in day order\n"
         "(across the new year too), and a later whole list in an archive replaces\n"
         "the chain. Archives (NODEDIFF.Znn, NODELIST.Znn and the other packer\n"
         "letters) are read in memory; kinds read: " +
         std::string(kArchiveKinds) +
         ".\n"
         "Each new list is checked against the CRC in its first line and written\n"
         "as NODELIST.nnn, lines ended with CR LF and a Ctrl-Z at the end; a line\n"
         "then counts its entries new, gone and changed since the list before it.\n"
         "Another network's files are named with --list and --diff: FSXNET.nnn and\n"
         "FSXNET.Znn with --list FSXNET; name.nnn, name.znn and difference files\n"
         "name.dnn with --list name --diff name.d.\n\n"
         "The nodelist directory is the one the board's Status.Dat names (found in\n"
         "the current directory, beside the program or along PATH), else the\n"
         "current directory.\n\n"
         "Options:\n" +
         platform::OptionsHelp(Options()) + "\n" +
         ExitCodeText();
}

std::string VersionLine() { return platform::VersionLine(kProgram, platform::kVersion); }

}  // namespace nodeupdate
