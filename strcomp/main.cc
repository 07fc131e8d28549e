// STRCOMP: compiles the board's string definition files found in the current
// directory into their string data files.
#include <string>

#include "formats/string_ids.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/fatal.h"
#include "strcomp/compile.h"
#include "strcomp/descramble.h"

namespace {

constexpr char kVersionKey[] = "Tq8#Wend!Zr4mCl0";
// The version text, length first, in its scrambled form.
constexpr unsigned char kStoredVersion[] = {3, 0x96, 0x37, 0xC2};

void WriteBanner() {
  platform::ConsoleLine("");
  platform::ConsoleLine("*** Ambrel " + strcomp::DescrambleString(kStoredVersion, kVersionKey) +
                        " String Compiler ***");
  platform::ConsoleLine("");
}

}  // namespace

int main() {
  platform::SetTextColor(platform::kColorYellow);
  WriteBanner();
  strcomp::CompileFiles files;
  for (int position = 1; position <= formats::kGroupCount; ++position) {
    std::string group(formats::GroupName(position));
    if (platform::FileExists(group + ".TXT")) strcomp::CompileGroup(group, files);
  }
  platform::ConsoleLine("Completed.");
  platform::RunExitCleanup();
  platform::FlushConsoleOrDie();
  return 0;
}
