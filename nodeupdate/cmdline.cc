#include "nodeupdate/cmdline.h"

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

enum OptionId { kDir, kCheck, kKeep, kQuiet, kHelp, kVersion };

std::span<const platform::Option> Options() {
  using platform::OptionUse;
  static const platform::Option options[] = {
      {kDir, "--dir", "", "DIR", "work in DIR instead"},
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
      {kHelp, "--help", "-h", "", "show this text and end", OptionUse::kFinal},
      {kVersion, "--version", "", "", "show the program's name and version and end", OptionUse::kFinal},
  };
  return options;
}

CommandLine Refused(const std::string& why) {
  CommandLine c;
  c.command = Command::kRefuse;
  c.error = platform::RefusalLine(kProgram, why);
  return c;
}

// The number of lists --keep names; 0 when value is none of 1 to kMaxKeep.
int KeepCount(std::string_view value) {
  platform::ParsedNumber n = platform::ParseNumber(value);
  bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
  return digits && n.fault == 0 && n.value >= 1 && n.value <= kMaxKeep ? n.value : 0;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) {
  platform::ParsedArgs parsed = platform::ParseArgs(kProgram, Options(), args);
  if (!parsed.error.empty()) {
    CommandLine refused;
    refused.command = Command::kRefuse;
    refused.error = parsed.error;
    return refused;
  }
  CommandLine c;
  for (const platform::GivenOption& o : parsed.options) {
    switch (o.id) {
      case kHelp:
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
      case kDir:
        if (o.value.empty()) return Refused(platform::OptionFault(o.name, "needs a directory"));
        c.dir = o.value;
        break;
      case kKeep:
        c.keep = KeepCount(o.value);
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
  return c;
}

std::string UsageLine() {
  return "Usage: " + std::string(kProgram) + " [--dir DIR] [--check] [--keep N] [--quiet] | --help | --version";
}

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
         "as NODELIST.nnn, lines ended with CR LF and a Ctrl-Z at the end.\n\n"
         "The nodelist directory is the one the board's Status.Dat names (found in\n"
         "the current directory, beside the program or along PATH), else the\n"
         "current directory.\n\n"
         "Options:\n" +
         platform::OptionsHelp(Options()) + "\n" +
         ExitCodeText();
}

std::string VersionLine() { return platform::VersionLine(kProgram, platform::kVersion); }

}  // namespace nodeupdate
