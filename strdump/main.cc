// STRDUMP: shows a string data file of the board, lists its undefined
// identifiers, writes it back as a definition file, or checks its structure.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "formats/string_ids.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/glyphs.h"
#include "platform/text.h"
#include "platform/wholefile.h"
#include "strdump/cmdline.h"
#include "strdump/dump.h"

namespace {

void Out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void Err(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// The whole file into *data; *opened false, with the reason on standard
// error, when it cannot be opened. A failed read is the failure.
platform::Failure ReadWholeFile(const std::string& name, platform::WholeFile* data, bool* opened) {
  *opened = true;
  platform::WholeFileResult r = platform::ReadWholeFile(name, platform::kNoSizeLimit, data);
  if (r.fault == platform::WholeFileFault::kOpen) {
    Err("strdump: cannot open " + platform::EscapeInput(name) + ": " + r.failure.reason);
    *opened = false;
    return platform::Ok();
  }
  if (r.fault != platform::WholeFileFault::kNone) return r.failure;
  return platform::Ok();
}

// The "FILE: fault" lines of a run: the first kProblemsShown of them, and
// at the end a line that counts the rest.
struct FaultLines {
  std::string file;  // as shown: escaped
  std::size_t count = 0;
};

// Writes the faults; true when there were any.
bool ReportFaults(FaultLines& lines, const std::vector<std::string>& faults) {
  for (const std::string& fault : faults)
    if (++lines.count <= strdump::kProblemsShown) Err(lines.file + ": " + fault);
  return !faults.empty();
}

void ReportMore(const FaultLines& lines) {
  if (lines.count > strdump::kProblemsShown)
    Err(lines.file + ": ... and " + std::to_string(lines.count - strdump::kProblemsShown) + " more problems");
}

platform::RunEnd Show(const strdump::CommandLine& c) {
  platform::WholeFile file;
  bool opened = false;
  if (platform::Failure f = ReadWholeFile(c.file, &file, &opened)) return f;
  if (!opened) return strdump::kExitUsage;
  const std::string_view data = file.bytes();
  int group = c.group != 0 ? c.group : strdump::GroupOfFileName(c.file);
  if (group == 0) {
    const std::string groups = formats::GroupNameList();
    Err("strdump: " + platform::EscapeInput(c.file) + " is not named after a string group; name its group with --group (" + groups + ")");
    return strdump::kExitUsage;
  }
  FaultLines lines{platform::EscapeInput(c.file)};
  if (std::string reason = strdump::NoStringDataReason(data); !reason.empty()) Err(lines.file + ": " + reason);
  bool faulty = ReportFaults(lines, strdump::StructureFaults(data));
  strdump::StringFile f;
  if (c.command == strdump::Command::kCheck || !strdump::OpenStringFile(data, group, &f)) {
    ReportMore(lines);
    return faulty ? strdump::kExitFaults : 0;
  }
  bool utf8 = platform::LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  switch (c.command) {
    case strdump::Command::kUndefined:
      Out(strdump::UndefinedListing(f));
      break;
    case strdump::Command::kDefinitions: {
      strdump::Definitions defs = strdump::DefinitionFile(f, c.file);
      Out(defs.text);
      // What each fault does to the definition file: the slots left out.
      faulty = ReportFaults(lines, defs.faults) || faulty;
      break;
    }
    default:
      Out(strdump::SlotListing(f, c.file, utf8));
      break;
  }
  if (platform::Failure flushed = platform::FlushConsole()) return flushed;
  ReportMore(lines);
  return faulty ? strdump::kExitFaults : 0;
}

platform::RunEnd Run(int argc, char** argv) {
  strdump::CommandLine c = strdump::ParseCommandLine(std::span<const char* const>(argv + 1, argc - 1));
  switch (c.command) {
    case strdump::Command::kHelp:
      Out(strdump::HelpText());
      if (platform::Failure f = platform::FlushConsole()) return f;
      return 0;
    case strdump::Command::kVersion:
      Out(strdump::VersionLine() + "\n");
      if (platform::Failure f = platform::FlushConsole()) return f;
      return 0;
    case strdump::Command::kRefuse:
      Err(c.error);
      Err(strdump::UsageLine());
      return strdump::kExitUsage;
    default:
      return Show(c);
  }
}

}  // namespace

int main(int argc, char** argv) { return platform::FinishRun(Run(argc, argv)); }
