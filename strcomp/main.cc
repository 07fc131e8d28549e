// STRCOMP: compiles the board's string definition files found in the current
// directory into their string data files; --help and --version show the
// usage text and the version instead, and --check checks the definition
// files without compiling them.
#include <cstdio>
#include <span>
#include <string>

#include "platform/console.h"
#include "platform/dirlock.h"
#include "platform/fatal.h"
#include "platform/signals.h"
#include "platform/stdfds.h"
#include "platform/tempfiles.h"
#include "platform/version.h"
#include "strcomp/check.h"
#include "strcomp/cmdline.h"
#include "strcomp/compile.h"
#include "strcomp/descramble.h"

namespace {

constexpr char kLockFileName[] = ".STRCOMP.LCK";
constexpr char kTempPrefix[] = ".STRCOMP-";

// Readies the process: standard descriptors, ending signals, temporary names.
void StartProcess() {
  platform::OpenClosedStandardDescriptors();
  platform::SetTempPrefix(kTempPrefix);
  platform::HandleEndingSignals();
}

// One run at a time in the directory; once the lock is ours, the temporaries
// that a run killed outright left there go. *busy when another run held the
// lock for the whole wait.
platform::Failure LockDirectory(platform::DirLock* lock, bool* busy) {
  if (platform::Failure f =
          platform::TakeDirectoryLock("", kLockFileName, platform::kLockWaitMs, lock, platform::LockUse::kWrite, busy))
    return f;
  if (*busy) {
    std::fprintf(stderr, "STRCOMP: another STRCOMP run is working in this directory (%s)\n", kLockFileName);
    return platform::Ok();
  }
  platform::RemoveStaleTempFiles("");
  return platform::Ok();
}

constexpr char kVersionKey[] = "Tq8#Wend!Zr4mCl0";
// The version text, length first, in its scrambled form.
constexpr auto kStoredVersion = strcomp::StoredText(platform::kVersion, kVersionKey);

std::string VersionText() { return strcomp::DescrambleString(kStoredVersion.data(), kVersionKey); }

void WriteBanner() {
  platform::ConsoleLine("");
  platform::ConsoleLine("*** Ambrel " + VersionText() + " String Compiler ***");
  platform::ConsoleLine("");
}

// The usage text or the version line, plain, on standard output.
platform::RunEnd ShowText(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (platform::Failure f = platform::FlushConsole()) return f;
  return 0;
}

// What was refused, then the usage line, on standard error.
int Refuse(const strcomp::CommandLine& command_line) {
  std::fprintf(stderr, "%s\n%s\n", command_line.error.c_str(), strcomp::UsageLine().c_str());
  return strcomp::kRefusedExitCode;
}

// A compile error ends the run: its line, the colour given back, exit code 1.
int StopWith(const strcomp::CompileStatus& status) {
  platform::ConsoleLine(strcomp::CompileErrorLine(status));
  platform::RunExitCleanup();
  std::fflush(stdout);
  return strcomp::kCompileErrorExitCode;
}

platform::RunEnd CompileAll() {
  // Nothing to compile: said before the lock, so that nothing is written.
  if (!strcomp::AnyDefinitionFile()) {
    std::fprintf(stderr, "STRCOMP: %s\n", strcomp::NoDefinitionFileText().c_str());
    return strcomp::kNoDefinitionFileExitCode;
  }
  platform::DirLock lock;
  bool busy = false;
  if (platform::Failure f = LockDirectory(&lock, &busy)) return f;
  if (busy) return platform::kExitLocked;
  platform::SetTextColor(platform::kColorYellow);
  WriteBanner();
  strcomp::CompileFiles files;
  strcomp::CompileStatus status = strcomp::CompileGroups(files, platform::ConsoleLine);
  if (status.failure) return status.failure;
  if (!status.ok()) return StopWith(status);
  platform::ConsoleLine("Completed.");
  platform::RunExitCleanup();
  if (platform::Failure f = platform::FlushConsole()) return f;
  return 0;
}

platform::RunEnd Run(const strcomp::CommandLine& command_line) {
  switch (command_line.command) {
    case strcomp::Command::kHelp: return ShowText(strcomp::HelpText());
    case strcomp::Command::kVersion: return ShowText(strcomp::VersionLine(VersionText()) + "\n");
    case strcomp::Command::kRefuse: return Refuse(command_line);
    case strcomp::Command::kCompile: return CompileAll();
    case strcomp::Command::kCheck: return strcomp::RunCheck();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  StartProcess();
  strcomp::CommandLine command_line = strcomp::ParseCommandLine(std::span<const char* const>(argv + 1, argc - 1));
  return platform::FinishRun(Run(command_line));
}
