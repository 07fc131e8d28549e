/*
 * Turns the arguments into one CommandLine, and builds the usage, help and version texts from the
 * same program name and option table. ParseArgs does the general reading against that table;
 * ParseCommandLine then adds the rules that concern Status.Dat and picks the command. A refusal is
 * returned as a value with its message, so nothing here prints or touches a file.
 */
#include "statusdat/cmdline.h"

#include <string_view>

#include "formats/locate.h"
#include "platform/cmdline.h"
#include "platform/text.h"
#include "platform/version.h"

namespace statusdat {

namespace {

constexpr std::string_view kProgram = "statusdat";

enum OptionId { kSet, kCreate, kHelp, kVersion };

std::span<const platform::Option> Options() {
  // Static, because the returned span only points at the array and must stay valid after the call.
  static const platform::Option options[] = {
      {kSet, "--set", "", "DIR",
       "write DIR (at most " + platform::NumberText(formats::StatusRecord::kNodelistDirMax) +
           " bytes) as the nodelist directory"},
      {kCreate, "--create", "", "", "with --set: make FILE (Status.Dat here) new, one record"},
      platform::HelpOption(kHelp),
      platform::VersionOption(kVersion),
  };
  return options;
}

CommandLine Refused(const std::string& why) {
  CommandLine c;
  c.command = Command::kRefuse;
  c.error = platform::RefusalLine(kProgram, why);
  return c;
}

// Why dir cannot be written as the nodelist directory, "" when it can.
std::string DirRefusal(std::string_view dir) {
  if (dir.empty()) return "option --set needs a directory: an empty one names none";
  // The limit itself is allowed: 255 bytes pass, 256 are refused.
  if (dir.size() > formats::StatusRecord::kNodelistDirMax)
    return "the directory " + platform::Quoted(dir) + " is " + platform::NumberText(static_cast<int64_t>(dir.size())) +
           " bytes; Status.Dat holds at most " + platform::NumberText(formats::StatusRecord::kNodelistDirMax);
  return "";
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) {
  platform::ParsedArgs parsed = platform::ParseArgs(kProgram, Options(), args);
  // Passed on as it is: ParseArgs was given kProgram and has already put it in front, so Refused
  // would name the program twice.
  if (!parsed.error.empty()) return {Command::kRefuse, "", "", parsed.error};
  CommandLine c;
  bool set = false, create = false;
  for (const platform::GivenOption& o : parsed.options) {
    switch (o.id) {
      case kHelp: return {Command::kHelp, "", "", ""};
      case kVersion: return {Command::kVersion, "", "", ""};
      case kSet:
        // Checked as the options are walked, so an overlong --set listed before --help is refused
        // rather than answered with the help.
        if (std::string why = DirRefusal(o.value); !why.empty()) return Refused(why);
        set = true;
        c.dir = std::string(o.value);
        break;
      case kCreate:
        create = true;
        break;
    }
  }
  if (parsed.operands.size() > 1)
    return Refused(platform::UnexpectedArgument(parsed.operands[1]) + " (one Status.Dat at a time)");
  if (!parsed.operands.empty()) c.file = std::string(parsed.operands.front());
  // Waits until the loop is over because the options may come in either order: "--create --set
  // nodes" is valid.
  if (create && !set) return Refused("option --create needs --set DIR, the nodelist directory of the new file");
  c.command = create ? Command::kCreate : set ? Command::kSet : Command::kShow;
  // A new file needs a name; for the other commands an empty one stays, meaning the search
  // decides.
  if (create && c.file.empty()) c.file = formats::kStatusFileName;
  return c;
}

std::string UsageLine() {
  return "Usage: " + std::string(kProgram) + " [--set DIR [--create]] [FILE] | --help | --version";
}

std::string HelpText() {
  std::string text = UsageLine() + "\n\n";
  text +=
      "Shows the board's Status.Dat, found as KELMORN, nodeupdate and nodelookup find\n"
      "it (the current directory, the program's directory, then PATH), or FILE, and\n"
      "the nodelist directory it names; --set writes that directory, changing no\n"
      "other byte of the file.\n\nOptions:\n";
  text += platform::OptionsHelp(Options());
  text += "\nExit codes: 0 done, 1 no Status.Dat found or it gives no nodelist directory,\n"
          "2 a refused command line or a file that cannot be read or written.\n";
  return text;
}

std::string VersionLine() { return platform::VersionLine(kProgram, platform::kVersion); }

}  // namespace statusdat
