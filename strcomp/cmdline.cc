#include "strcomp/cmdline.h"

#include <algorithm>
#include <vector>

#include "formats/string_data.h"
#include "formats/string_ids.h"
#include "platform/cmdline.h"
#include "platform/text.h"
#include "strcomp/compile.h"

namespace strcomp {

namespace {

constexpr std::string_view kProgram = "strcomp";

const Option* FindOption(std::string_view arg) {
  for (const Option& o : kOptions)
    if (arg == o.name || (!o.alias.empty() && arg == o.alias)) return &o;
  return nullptr;
}

CommandLine Refused(const std::string& why) { return {Command::kRefuse, platform::RefusalLine(kProgram, why)}; }

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) {
  if (args.empty()) return {};
  std::string_view first = args[0];
  const Option* option = FindOption(first);
  if (!option && first.starts_with('-')) return Refused("unknown option " + platform::Quoted(first));
  if (!option)
    return Refused("unexpected argument " + platform::Quoted(first) + " (the definition files are read from the current directory)");
  if (args.size() > 1) return Refused("unexpected argument " + platform::Quoted(args[1]) + " after " + platform::Quoted(first));
  return {option->command, ""};
}

std::string UsageLine() {
  std::string line = "Usage: " + std::string(kProgram) + " [";
  for (const Option& o : kOptions) {
    if (&o != kOptions) line += " | ";
    line += o.name;
  }
  return line + "]";
}

std::string HelpText() {
  std::string text = UsageLine() + "\n\n";
  text += "Compiles the string definition files in the current directory (their\n"
          "names in any letter case) into the board's string data files:\n\n";
  std::vector<std::string> sources;  // what each group is compiled from
  for (int g = 1; g <= formats::kGroupCount; ++g) {
    std::string from = DefinitionFileName(formats::GroupName(g));
    if (std::string defaults = DefaultDefinitionFileName(formats::GroupName(g)); !defaults.empty())
      from += " and " + defaults;
    sources.push_back(from);
  }
  std::size_t width = 0;
  for (const std::string& from : sources) width = std::max(width, from.size());
  for (int g = 1; g <= formats::kGroupCount; ++g)
    text += "  " + platform::PadRight(sources[g - 1], width) + "  ->  " + formats::DataFileName(formats::GroupName(g)) + "\n";
  text += "\nA group whose definition file is not there is passed over. A message\n"
          "group takes the strings its definition file leaves out from its file\n"
          "of default definitions.\n\nOptions:\n";
  width = 0;
  auto names = [](const Option& o) {
    return o.alias.empty() ? std::string(o.name) : std::string(o.alias) + ", " + std::string(o.name);
  };
  for (const Option& o : kOptions) width = std::max(width, names(o).size());
  for (const Option& o : kOptions) text += platform::HelpLine(names(o), width, o.help);
  return text;
}

std::string VersionLine(std::string_view version) {
  return platform::VersionText(kProgram, "Ambrel String Compiler", version);
}

}  // namespace strcomp
