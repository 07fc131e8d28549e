#include "statusdat/cmdline.h"

#include <string_view>

#include "formats/locate.h"
#include "platform/cmdline.h"
#include "platform/text.h"

namespace statusdat {

namespace {

constexpr std::string_view kProgram = "statusdat";
constexpr std::string_view kVersion = "1.0";
constexpr std::string_view kSetOption = "--set";
constexpr std::string_view kCreateOption = "--create";

CommandLine Refused(const std::string& why) {
  CommandLine c;
  c.command = Command::kRefuse;
  c.error = platform::RefusalLine(kProgram, why);
  return c;
}

// Why dir cannot be written as the nodelist directory, "" when it can.
std::string DirRefusal(std::string_view dir) {
  if (dir.empty()) return "--set wants a directory: an empty one names none";
  if (dir.size() > formats::StatusRecord::kNodelistDirMax)
    return "the directory " + platform::Quoted(dir) + " is " + platform::NumberText(static_cast<int64_t>(dir.size())) +
           " bytes; Status.Dat holds at most " + platform::NumberText(formats::StatusRecord::kNodelistDirMax);
  return "";
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) {
  if (args.size() == 1 && (std::string_view(args[0]) == "--help" || std::string_view(args[0]) == "-h"))
    return {Command::kHelp, "", "", ""};
  if (args.size() == 1 && std::string_view(args[0]) == "--version") return {Command::kVersion, "", "", ""};
  CommandLine c;
  bool set = false, create = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (platform::IsOption(arg, kSetOption)) {
      std::string_view value;
      if (!platform::TakeOptionValue(args, &i, kSetOption, &value)) return Refused("--set wants a directory");
      if (set) return Refused("--set given twice");
      if (std::string why = DirRefusal(value); !why.empty()) return Refused(why);
      set = true;
      c.dir = std::string(value);
      continue;
    }
    if (arg == kCreateOption) {
      create = true;
      continue;
    }
    if (arg.starts_with('-') && arg != "-") return Refused("unknown option " + platform::Quoted(arg));
    if (!c.file.empty()) return Refused("one Status.Dat at a time; " + platform::Quoted(arg) + " is a second");
    c.file = std::string(arg);
  }
  if (create && !set) return Refused("--create wants --set DIR, the nodelist directory of the new file");
  c.command = create ? Command::kCreate : set ? Command::kSet : Command::kShow;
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
  std::size_t width = std::string_view("-h, --help").size();
  text += platform::HelpLine("--set DIR", width,
                             "write DIR (at most " + platform::NumberText(formats::StatusRecord::kNodelistDirMax) +
                                 " bytes) as the nodelist directory");
  text += platform::HelpLine("--create", width, "with --set: make FILE (Status.Dat here) new, one record");
  text += platform::HelpLine("-h, --help", width, "show this text and end");
  text += platform::HelpLine("--version", width, "show the program's name and version and end");
  text += "\nExit codes: 0 done, 1 no Status.Dat found or it gives no nodelist directory,\n"
          "2 a refused command line or a file that cannot be read or written.\n";
  return text;
}

std::string VersionLine() { return platform::VersionText(kProgram, "Ambrel Status.Dat nodelist directory", kVersion); }

}  // namespace statusdat
