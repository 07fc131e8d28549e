// nodebrowse: the nodelist on the 80 x 25 screen, to look through, search
// and open: its zones, nets and entries in framed windows.
#include <cstdio>
#include <string>

#include "nodebrowse/options.h"
#include "nodebrowse/run.h"
#include "platform/cmdline.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  nodebrowse::Options options;
  std::string error;
  if (!nodebrowse::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s\nTry '%s --help' for more information.\n", error.c_str(), nodebrowse::kProgramName);
    return nodebrowse::kExitError;
  }
  if (options.help) {
    std::fputs(nodebrowse::HelpText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? nodebrowse::kExitOk : nodebrowse::kExitError;
  }
  if (options.version) {
    std::printf("%s\n", platform::VersionLine(nodebrowse::kProgramName, platform::kVersion).c_str());
    return std::fflush(stdout) == 0 ? nodebrowse::kExitOk : nodebrowse::kExitError;
  }
  return nodebrowse::RunBrowser(options);
}
