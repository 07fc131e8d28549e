// Fuzz target: the option tables of the tools and the parser beneath them.
// The input is a command line, one argument a line. The parser must give
// every argument back as an option, its value or an operand, in order, or
// else one refusal line; an option of kOnce at most once; nothing after an
// option that ends the reading. Every tool's reading of the same line must
// give either no refusal or one line that begins with the tool's name and
// holds no control byte (the arguments in it are escaped).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "nodelookup/options.h"
#include "nodeupdate/cmdline.h"
#include "platform/cmdline.h"
#include "statusdat/cmdline.h"
#include "strcomp/cmdline.h"
#include "strdump/cmdline.h"

namespace {

enum Id { kFile, kFlag, kList, kHelp };

const platform::Option kTable[] = {
    {kFile, "--file", "", "FILE", "a file"},
    {kFlag, "--flag", "-f", "", "a flag"},
    {kList, "--list", "", "LIST", "a list in parts", platform::OptionUse::kMany},
    {kHelp, "--help", "-h", "", "the help", platform::OptionUse::kFinal},
};

// A refusal line of program: its name first, no control byte in it.
void CheckRefusal(const std::string& line, const std::string& program) {
  if (line.empty()) return;
  FUZZ_CHECK(line.starts_with(program + ": "));
  for (unsigned char c : line) FUZZ_CHECK(c >= 0x20 && c != 0x7f);
}

void CheckParser(const std::vector<const char*>& args) {
  const platform::ParsedArgs p = platform::ParseArgs("tool", kTable, args);
  CheckRefusal(p.error, "tool");
  if (!p.error.empty()) return;
  // Each argument, in order: an option (with its value), an operand, "--",
  // or after an option that ends the reading, none.
  std::size_t i = 0, option = 0, operand = 0;
  bool only_operands = false, seen[4] = {};
  for (; i < args.size(); ++i) {
    const std::string arg = args[i];
    if (!only_operands && arg == "--") {
      only_operands = true;
      continue;
    }
    if (only_operands || arg == "-" || !arg.starts_with("-")) {
      FUZZ_CHECK(operand < p.operands.size() && p.operands[operand++] == arg);
      continue;
    }
    FUZZ_CHECK(option < p.options.size());
    const platform::GivenOption& g = p.options[option++];
    FUZZ_CHECK(g.id >= kFile && g.id <= kHelp);
    FUZZ_CHECK(g.id == kList || !seen[g.id]);
    seen[g.id] = true;
    if (g.id == kFile || g.id == kList) {
      if (arg.find('=') == std::string::npos) FUZZ_CHECK(++i < args.size() && g.value == args[i]);
      else FUZZ_CHECK(arg.substr(arg.find('=') + 1) == g.value);
    } else {
      FUZZ_CHECK(g.value.empty());
    }
    if (g.id == kHelp) break;
  }
  FUZZ_CHECK(option == p.options.size() && operand == p.operands.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < input.size()) {
    std::size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    lines.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  std::vector<const char*> args;
  for (const std::string& line : lines) args.push_back(line.c_str());  // cut at a NUL, as a command line is
  CheckParser(args);

  CheckRefusal(strcomp::ParseCommandLine(args).error, "strcomp");
  CheckRefusal(strdump::ParseCommandLine(args).error, "strdump");
  CheckRefusal(statusdat::ParseCommandLine(args).error, "statusdat");
  CheckRefusal(nodeupdate::ParseCommandLine(args).error, "nodeupdate");
  std::vector<const char*> argv = {"nodelookup"};
  argv.insert(argv.end(), args.begin(), args.end());
  nodelookup::Options options;
  std::string error;
  bool parsed = nodelookup::ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
  FUZZ_CHECK(parsed == error.empty());
  CheckRefusal(error, "nodelookup");
  return 0;
}
