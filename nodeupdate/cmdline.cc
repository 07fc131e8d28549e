#include "nodeupdate/cmdline.h"

#include "nodeupdate/archive.h"
#include "nodeupdate/exitcodes.h"
#include "platform/cmdline.h"
#include "platform/text.h"

namespace nodeupdate {
namespace {

constexpr std::string_view kProgram = "nodeupdate";
constexpr std::string_view kVersion = "1.0";
// The most lists --keep may name; more is surely a mistake.
constexpr int kMaxKeep = 366;

CommandLine Refused(const std::string& why) {
  CommandLine c;
  c.command = Command::kRefuse;
  c.error = platform::RefusalLine(kProgram, why);
  return c;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) {
  CommandLine c;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      c.command = Command::kHelp;
      return c;
    }
    if (arg == "--version") {
      c.command = Command::kVersion;
      return c;
    }
    if (arg == "--check") {
      c.check = true;
      continue;
    }
    if (arg == "--quiet") {
      c.quiet = true;
      continue;
    }
    if (arg == "--dir" || arg == "--keep") {
      if (i + 1 == args.size()) return Refused(std::string(arg) + " needs a value");
      std::string_view value = args[++i];
      if (arg == "--dir") {
        if (value.empty()) return Refused("--dir needs a directory");
        c.dir = value;
        continue;
      }
      platform::ParsedNumber n = platform::ParseNumber(value);
      bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
      if (!digits || n.fault != 0 || n.value < 1 || n.value > kMaxKeep)
        return Refused("--keep needs a number of lists from 1 to 366, not " + platform::Quoted(value));
      c.keep = n.value;
      continue;
    }
    if (arg.starts_with('-')) return Refused("unknown option " + platform::Quoted(arg));
    return Refused("unexpected argument " + platform::Quoted(arg) + " (the nodelist directory is given with --dir)");
  }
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
         "Options:\n"
         "  --dir DIR      work in DIR instead\n"
         "  --check        tell what would be done; write and remove nothing (files\n"
         "                 left by a run that was stopped are named)\n"
         "  --keep N       after a good run remove all but the N newest lists and\n"
         "                 the difference files of their days (by default nothing\n"
         "                 is removed)\n"
         "  --quiet        print nothing when all is well; problems still go to\n"
         "                 standard error\n"
         "  -h, --help     show this text and end\n"
         "  --version      show the program's name and version and end\n\n" +
         ExitCodeText();
}

std::string VersionLine() { return platform::VersionText(kProgram, "Ambrel Nodelist Update", kVersion); }

}  // namespace nodeupdate
