// statusdat: shows and sets the nodelist directory of the board's Status.Dat.
#include <cstdio>
#include <span>
#include <string>

#include "formats/locate.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/signals.h"
#include "platform/stdfds.h"
#include "platform/tempfiles.h"
#include "statusdat/cmdline.h"
#include "statusdat/steps.h"

namespace {

void Out(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

platform::RunEnd Run(int argc, char** argv) {
  // Comes before any other work, so that no file opened later can take the number of a closed
  // standard descriptor.
  platform::OpenClosedStandardDescriptors();
  statusdat::CommandLine c =
      statusdat::ParseCommandLine(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
  switch (c.command) {
    case statusdat::Command::kHelp:
      Out(statusdat::HelpText());
      // Flushed here so that output that could not be written ends the run as a failure, not as 0.
      if (platform::Failure f = platform::FlushConsole()) return f;
      return 0;
    case statusdat::Command::kVersion:
      Out(statusdat::VersionLine() + "\n");
      if (platform::Failure f = platform::FlushConsole()) return f;
      return 0;
    case statusdat::Command::kRefuse:
      std::fprintf(stderr, "%s\n%s\n", c.error.c_str(), statusdat::UsageLine().c_str());
      return statusdat::kExitUsage;
    // Show, set and create all go on to RunCommand below.
    default:
      break;
  }
  platform::SetTempPrefix(".STATUSDAT-");
  platform::HandleEndingSignals();
  statusdat::Outcome o = statusdat::RunCommand(c, formats::ProgramStatusSearch());
  // A failure ends the run before any of the outcome's text is printed.
  if (o.failure) return o.failure;
  Out(o.out);
  std::fputs(o.err.c_str(), stderr);
  if (platform::Failure f = platform::FlushConsole()) return f;
  return o.code;
}

}  // namespace

int main(int argc, char** argv) { return platform::FinishRun(Run(argc, argv)); }
