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
#include "platform/dosfile.h"
#include "platform/glyphs.h"
#include "strdump/cmdline.h"
#include "strdump/dump.h"

namespace {

void Out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void Err(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// The whole file into *data; false, with the reason on standard error, when
// it cannot be read.
bool ReadWholeFile(const std::string& name, std::string* data) {
  platform::DosFile f;
  errno = 0;
  if (platform::OpenForRead(name, &f) != 0) {
    std::string why = platform::OpenFailureText(name, errno);
    Err("strdump: cannot open " + name + ": " + why);
    return false;
  }
  data->resize(static_cast<std::size_t>(platform::SizeOrDie(f)));
  std::size_t got = 0;
  while (got < data->size()) {
    std::size_t n = platform::ReadOrDie(f, data->data() + got, data->size() - got);
    if (n == 0) break;
    got += n;
  }
  data->resize(got);
  platform::CloseOrDie(f);
  return true;
}

// Writes "FILE: fault" lines; true when there were any.
bool ReportFaults(const std::string& file, const std::vector<std::string>& faults) {
  for (const std::string& fault : faults) Err(file + ": " + fault);
  return !faults.empty();
}

int Show(const strdump::CommandLine& c) {
  std::string data;
  if (!ReadWholeFile(c.file, &data)) return strdump::kExitUsage;
  int group = c.group != 0 ? c.group : strdump::GroupOfFileName(c.file);
  if (group == 0) {
    const std::string groups = formats::GroupNameList();
    Err("strdump: " + c.file + " is not named after a string group; name its group with --group (" + groups + ")");
    return strdump::kExitUsage;
  }
  bool faulty = ReportFaults(c.file, strdump::StructureFaults(data));
  strdump::StringFile f;
  if (c.command == strdump::Command::kCheck || !strdump::OpenStringFile(data, group, &f))
    return faulty ? strdump::kExitFaults : 0;
  bool utf8 = platform::LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  switch (c.command) {
    case strdump::Command::kUndefined:
      Out(strdump::UndefinedListing(f));
      break;
    case strdump::Command::kDefinitions: {
      strdump::Definitions defs = strdump::DefinitionFile(f, c.file);
      Out(defs.text);
      // What each fault does to the definition file: the slots left out.
      faulty = ReportFaults(c.file, defs.faults) || faulty;
      break;
    }
    default:
      Out(strdump::SlotListing(f, c.file, utf8));
      break;
  }
  platform::FlushConsoleOrDie();
  return faulty ? strdump::kExitFaults : 0;
}

}  // namespace

int main(int argc, char** argv) {
  strdump::CommandLine c = strdump::ParseCommandLine(std::span<const char* const>(argv + 1, argc - 1));
  switch (c.command) {
    case strdump::Command::kHelp:
      Out(strdump::HelpText());
      platform::FlushConsoleOrDie();
      return 0;
    case strdump::Command::kVersion:
      Out(strdump::VersionLine() + "\n");
      platform::FlushConsoleOrDie();
      return 0;
    case strdump::Command::kRefuse:
      Err(c.error);
      Err(strdump::UsageLine());
      return strdump::kExitUsage;
    default:
      return Show(c);
  }
}
