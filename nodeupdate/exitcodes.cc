/*
 * Builds the help text's exit code section from the kExitCodes table, so a new row there shows up
 * without changes here.
 */
#include "nodeupdate/exitcodes.h"

#include "platform/text.h"

namespace nodeupdate {

std::string ExitCodeText() {
  std::string text = "Exit codes:\n";
  for (const ExitCodeRow& row : kExitCodes)
    text += "  " + platform::PadRight(platform::NumberText(row.code), 4) + std::string(row.meaning) + "\n";
  text += "  N   \"Runtime error N\": a file operation failed (DOS error number)\n";
  return text;
}

}  // namespace nodeupdate
