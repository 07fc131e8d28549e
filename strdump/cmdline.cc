/*
 * Turns strdump's arguments into a CommandLine and builds the usage, help and version texts.
 * ParseCommandLine has platform::ParseArgs match the arguments against the table from Options,
 * walks the options found, and only then checks that exactly one file is named. The first fault
 * ends the work with Command::kRefuse and an error line. HelpText lists the options from the same
 * table, so a new option is accepted and described from one entry.
 */
#include "strdump/cmdline.h"

#include "formats/string_ids.h"
#include "platform/cmdline.h"
#include "platform/text.h"
#include "platform/version.h"

namespace strdump {

namespace {

constexpr std::string_view kProgram = "strdump";

// Ties each row of the Options table to its case in ParseCommandLine; a new id without a case
// there is taken for an option that chooses what is shown.
enum OptionId { kUndefined, kDefinitions, kCheck, kGroup, kHelp, kVersion };

// The command each option that chooses what is shown asks for.
Command ShowCommand(int id) {
  switch (id) {
    case kUndefined: return Command::kUndefined;
    case kDefinitions: return Command::kDefinitions;
    case kCheck: return Command::kCheck;
    default: return Command::kList;
  }
}

std::span<const platform::Option> Options() {
  // Static because the returned span only points at the array, which must outlive the call.
  static const platform::Option options[] = {
      {kUndefined, "--undefined", "", "", "list the identifiers of the group that have no body"},
      {kDefinitions, "--definitions", "", "", "write a definition file that compiles back into the same slots"},
      {kCheck, "--check", "", "", "check the structure and say what is wrong"},
      {kGroup, "--group", "", "NAME", "the file's group: " + formats::GroupNameList()},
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

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) {
  platform::ParsedArgs parsed = platform::ParseArgs(kProgram, Options(), args);
  if (!parsed.error.empty()) return {Command::kRefuse, "", 0, parsed.error};
  CommandLine c;
  std::string_view shown;  // the option that chose what is shown
  for (const platform::GivenOption& o : parsed.options) {
    switch (o.id) {
      // Help and version win as soon as they are reached, so a missing file is not complained of;
      // a fault in an option before them is still refused.
      case kHelp: return {Command::kHelp, "", 0, ""};
      case kVersion: return {Command::kVersion, "", 0, ""};
      case kGroup:
        c.group = formats::FindGroup(platform::UpperCase(o.value));
        // Group 0 stands for a name that is not known.
        if (c.group == 0)
          return Refused(platform::OptionFault(o.name, "takes a group name (" + formats::GroupNameList() + "), not " +
                                                           platform::Quoted(o.value)));
        break;
      default:
        // At most one such option may be given, so even "--check --check" is refused if both reach
        // this loop.
        if (!shown.empty()) return Refused(platform::OptionFault(o.name, "cannot go with " + std::string(shown)));
        shown = o.name;
        c.command = ShowCommand(o.id);
        break;
    }
  }
  if (parsed.operands.empty()) return Refused("no string data file named");
  if (parsed.operands.size() > 1)
    return Refused(platform::UnexpectedArgument(parsed.operands[1]) + " (one data file at a time)");
  c.file = std::string(parsed.operands.front());
  return c;
}

std::string UsageLine() {
  return "Usage: " + std::string(kProgram) +
         " [--undefined | --definitions | --check] [--group NAME] FILE | --help | --version";
}

std::string HelpText() {
  std::string text = UsageLine() + "\n\n";
  text +=
      "Shows a string data file of the board (MSTRMSG.DAT, MSTRCLR.DAT, TSTRMSG.DAT,\n"
      "RSTRCLR.DAT): each defined slot with its number, identifier, length, \"!\" for\n"
      "the bang flag, and its body, ESC shown as \\e, CR LF as a line break, other\n"
      "control bytes as \\xNN. The group, and so which identifier a slot stands\n"
      "for, comes from the file's name, or from --group.\n\nOptions:\n";
  text += platform::OptionsHelp(Options());
  text += "\nExit codes: 0 done, 1 the file has faults (or a slot cannot be shown as asked),\n"
          "2 a refused command line or a file that cannot be read.\n";
  return text;
}

std::string VersionLine() { return platform::VersionLine(kProgram, platform::kVersion); }

}  // namespace strdump
