/*
 * Turns the arguments into a CommandLine and builds the usage, help and version texts, with one
 * option table feeding both the parser and the help. Parsing first has the platform split options
 * from operands, then settles the job from the options, and last checks the operands against what
 * that job needs. A refusal is returned as kRefuse with its message; nothing is printed here.
 */
#include "nodecoord/cmdline.h"

#include "platform/cmdline.h"
#include "platform/version.h"

namespace nodecoord {
namespace {

enum OptionId { kDiff, kSegment, kMerge, kOutput, kQuiet, kHelp, kVersion };

// The array is static because the span returned only points at it; a local one would be gone on
// return.
std::span<const platform::Option> Options() {
  static const platform::Option options[] = {
      {kDiff, "--diff", "", "",
       "write the difference file from the list OLD to the list\n"
       "NEW (operands OLD NEW)"},
      {kSegment, "--segment", "", "ADDRESS",
       "write the branch of LIST that ADDRESS coordinates as a\n"
       "segment: a zone (2:), a region or net (2:24, 2:240/0 for\n"
       "the net alone), a hub (2:240/5) (operand LIST)"},
      {kMerge, "--merge", "", "",
       "write LIST with its branch replaced by SEGMENT (operands\n"
       "SEGMENT LIST)"},
      {kOutput, "--output", "-o", "FILE", "write FILE instead of the default name"},
      {kQuiet, "--quiet", "", "", "print nothing when all is well"},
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
  if (!parsed.error.empty()) {
    CommandLine refused;
    // ParseArgs was given the program's name, so its text is taken as it stands; command is
    // already kRefuse by default.
    refused.error = parsed.error;
    return refused;
  }
  CommandLine c;
  // Counts the job options, since command keeps just the last one: --diff --merge leaves kMerge
  // with jobs at 2, which is refused below.
  int jobs = 0;
  for (const platform::GivenOption& o : parsed.options) {
    switch (o.id) {
      // Help and version return before jobs and operands are checked, so --help needs no job
      // beside it.
      case kHelp:
        c.command = Command::kHelp;
        return c;
      case kVersion:
        c.command = Command::kVersion;
        return c;
      case kDiff:
        c.command = Command::kDiff;
        ++jobs;
        break;
      case kMerge:
        c.command = Command::kMerge;
        ++jobs;
        break;
      case kSegment:
        // Only emptiness is checked here; the address goes on as text, so 2:x passes.
        if (o.value.empty()) return Refused(platform::OptionFault(o.name, "needs an address"));
        c.command = Command::kSegment;
        c.address = o.value;
        ++jobs;
        break;
      case kOutput:
        // An empty output stands for the default name, so an empty value let through would quietly
        // select that.
        if (o.value.empty()) return Refused(platform::OptionFault(o.name, "needs a file name"));
        c.output = o.value;
        break;
      case kQuiet:
        c.quiet = true;
        break;
    }
  }
  if (jobs == 0) return Refused("nothing to do: give --diff, --segment or --merge");
  if (jobs > 1) return Refused("one of --diff, --segment and --merge at a time");
  const std::size_t want = c.command == Command::kSegment ? 1 : 2;
  const char* names = c.command == Command::kDiff ? "the lists OLD and NEW"
                      : c.command == Command::kMerge ? "the files SEGMENT and LIST"
                                                     : "the list LIST";
  // want is also the index of the first operand too many: --diff a b c has want 2, and
  // operands[2], c, is named.
  if (parsed.operands.size() > want) return Refused(platform::UnexpectedArgument(parsed.operands[want]));
  if (parsed.operands.size() < want) return Refused(std::string("needs ") + names);
  for (std::string_view operand : parsed.operands)
    if (operand.empty()) return Refused("an empty file name");
  // The list is the last operand of each job, at index 1 of two or index 0 for --segment, which
  // leaves first empty.
  if (want == 2) c.first = parsed.operands[0];
  c.list = parsed.operands[want - 1];
  return c;
}

std::string UsageLine() {
  return "Usage: " + std::string(kProgram) +
         " --diff OLD NEW | --segment ADDRESS LIST | --merge SEGMENT LIST [--output FILE] [--quiet] | --help | "
         "--version";
}

// The option lines come from the table, but the exit codes are typed out and must be kept in step
// with the constants in the header.
std::string HelpText() {
  return UsageLine() +
         "\n\n"
         "The coordinator's side of the nodelist. --diff writes the difference\n"
         "file that turns the list OLD into the list NEW (by default NODEDIFF.nnn\n"
         "beside NEW for NEW = NODELIST.nnn, BASE.Dnn for another network's\n"
         "BASE.nnn). --segment writes the branch of LIST from the entry of ADDRESS\n"
         "to the next of the same or a higher tier, with a header line and CRC of\n"
         "its own (by default ZONEz.nnn, REGIONr.nnn, NETn.nnn or HUBn-f.nnn\n"
         "beside LIST).\n"
         "--merge replaces the same branch of LIST by the segment and recomputes\n"
         "the list's CRC (by default LIST itself is replaced). Lists are read with\n"
         "any line ends and written with CR LF; every file is written whole.\n\n"
         "Options:\n" +
         platform::OptionsHelp(Options()) +
         "\n"
         "Exit codes:\n"
         "  0   the file is written\n"
         "  1   an input cannot be read or is not what it must be\n"
         "  2   the command line was refused\n"
         "  N   \"Runtime error N\": a file operation failed (DOS error number)\n";
}

std::string VersionLine() { return platform::VersionLine(kProgram, platform::kVersion); }

}  // namespace nodecoord
