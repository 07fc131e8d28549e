#include "strdump/cmdline.h"

#include "formats/string_ids.h"
#include "platform/cmdline.h"
#include "platform/text.h"

namespace strdump {

namespace {

constexpr std::string_view kProgram = "strdump";
constexpr std::string_view kVersion = "1.0";

struct Option {
  std::string_view name;
  Command command;
  std::string_view help;
};

// The options that choose what is shown.
constexpr Option kShowOptions[] = {
    {"--undefined", Command::kUndefined, "list the identifiers of the group that have no body"},
    {"--definitions", Command::kDefinitions, "write a definition file that compiles back into the same slots"},
    {"--check", Command::kCheck, "check the structure and say what is wrong"},
};
constexpr std::string_view kGroupOption = "--group";

CommandLine Refused(const std::string& why) {
  CommandLine c;
  c.command = Command::kRefuse;
  c.error = platform::RefusalLine(kProgram, why);
  return c;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) {
  if (args.size() == 1 && (std::string_view(args[0]) == "--help" || std::string_view(args[0]) == "-h"))
    return {Command::kHelp, "", 0, ""};
  if (args.size() == 1 && std::string_view(args[0]) == "--version") return {Command::kVersion, "", 0, ""};
  CommandLine c;
  bool show_chosen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (platform::IsOption(arg, kGroupOption)) {
      std::string_view value;
      if (!platform::TakeOptionValue(args, &i, kGroupOption, &value))
        return Refused("--group wants a group name (" + formats::GroupNameList() + ")");
      c.group = formats::FindGroup(platform::UpperCase(value));
      if (c.group == 0) return Refused("unknown group " + platform::Quoted(value) + " (" + formats::GroupNameList() + ")");
      continue;
    }
    const Option* option = nullptr;
    for (const Option& o : kShowOptions)
      if (arg == o.name) option = &o;
    if (option) {
      if (show_chosen) return Refused(platform::Quoted(arg) + " with another of --undefined, --definitions, --check");
      show_chosen = true;
      c.command = option->command;
      continue;
    }
    if (arg.starts_with('-') && arg != "-") return Refused("unknown option " + platform::Quoted(arg));
    if (!c.file.empty()) return Refused("one data file at a time; " + platform::Quoted(arg) + " is a second");
    c.file = std::string(arg);
  }
  if (c.file.empty()) return Refused("no string data file named");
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
  std::size_t width = std::string_view("--group NAME").size();
  for (const Option& o : kShowOptions)
    text += platform::HelpLine(o.name, width, o.help);
  text += platform::HelpLine("--group NAME", width, "the file's group: " + formats::GroupNameList());
  text += platform::HelpLine("-h, --help", width, "show this text and end");
  text += platform::HelpLine("--version", width, "show the program's name and version and end");
  text += "\nExit codes: 0 done, 1 the file has faults (or a slot cannot be shown as asked),\n"
          "2 a refused command line or a file that cannot be read.\n";
  return text;
}

std::string VersionLine() { return platform::VersionText(kProgram, "Ambrel string data file dump", kVersion); }

}  // namespace strdump
