/*
 * Turns the arguments into one Command and builds the usage, help and version texts. The table
 * kOptions feeds the parser, the usage line and the option part of the help, so the three agree.
 * ParseCommandLine settles a case by order: a parse error, then --help or --version, then a stray
 * operand, and last --check or a plain compile. Nothing here touches a file; the help only puts
 * file names together.
 */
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

// ParseCommandLine casts an option's id back to a Command, so the rows of the table must take
// their ids from here.
constexpr int Id(Command c) { return static_cast<int>(c); }

const platform::Option kOptions[] = {
    {Id(Command::kCheck), "--check", "", "", "check the definition files and write no data file"},
    platform::HelpOption(Id(Command::kHelp)),
    platform::VersionOption(Id(Command::kVersion)),
};

}  // namespace

std::span<const platform::Option> Options() { return kOptions; }

CommandLine ParseCommandLine(std::span<const char* const> args) {
  platform::ParsedArgs parsed = platform::ParseArgs(kProgram, kOptions, args);
  if (!parsed.error.empty()) return {Command::kRefuse, parsed.error};
  // --help and --version end the reading, so either is the last one given.
  if (!parsed.options.empty() && parsed.options.back().id != Id(Command::kCheck))
    return {static_cast<Command>(parsed.options.back().id), ""};
  // Looked at after --help and --version, so "x --version" still gives the version.
  if (!parsed.operands.empty())
    return {Command::kRefuse,
            platform::RefusalLine(kProgram, platform::UnexpectedArgument(parsed.operands.front()) +
                                                " (the definition files are read from the current directory)")};
  return {parsed.options.empty() ? Command::kCompile : Command::kCheck, ""};
}

std::string UsageLine() {
  std::string line = "Usage: " + std::string(kProgram) + " [";
  for (const platform::Option& o : kOptions) {
    // Comparing addresses finds the first row, which gets no separator before it.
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
  // The arrows can line up only once the longest source is known: "MSTRMSG.TXT and MSTRDEF.TXT"
  // has 27 characters, so "MSTRCLR.TXT" is padded with 16 spaces.
  std::size_t width = 0;
  for (const std::string& from : sources) width = std::max(width, from.size());
  for (int g = 1; g <= formats::kGroupCount; ++g)
    text += "  " + platform::PadRight(sources[g - 1], width) + "  ->  " + formats::DataFileName(formats::GroupName(g)) + "\n";
  text += "\nA group whose definition file is not there is passed over. A message\n"
          "group takes the strings its definition file leaves out from its file\n"
          "of default definitions.\n\nOptions:\n";
  return text + platform::OptionsHelp(kOptions);
}

std::string VersionLine(std::string_view version) { return platform::VersionLine(kProgram, version); }

}  // namespace strcomp
