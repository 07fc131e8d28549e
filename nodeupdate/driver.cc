#include "nodeupdate/driver.h"

#include <cerrno>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "formats/locate.h"
#include "nodeupdate/cmdline.h"
#include "nodeupdate/exitcodes.h"
#include "nodeupdate/listfile.h"
#include "nodeupdate/update.h"
#include "platform/dirlock.h"
#include "platform/dosfile.h"
#include "platform/fatal.h"
#include "platform/signals.h"
#include "platform/stdfds.h"
#include "platform/tempfiles.h"
#include "platform/text.h"

namespace nodeupdate {
namespace {

// The nodelist directory's lock taken (*busy when another run held it for
// the whole wait), with the signals handled and the temporary names set
// first; then the temporaries of a run that was killed outright go. A run
// with --check removes nothing: it tells what a run that was killed left
// (its temporaries, its lock file), which the next real run removes.
platform::Failure StartRun(const std::string& dir, bool check, std::FILE* out, platform::DirLock* lock, bool* busy) {
  platform::SetTempPrefix(kTempPrefix);
  platform::HandleEndingSignals();
  const platform::LockUse use = check ? platform::LockUse::kLookOnly : platform::LockUse::kWrite;
  if (platform::Failure f = platform::TakeDirectoryLock(dir, kLockFileName, platform::kLockWaitMs, lock, use, busy))
    return f;
  if (*busy) {
    std::fprintf(stderr, "nodeupdate: another nodeupdate run is working in %s (%s)\n", dir.c_str(), kLockFileName);
    return platform::Ok();
  }
  if (!check) {
    platform::RemoveStaleTempFiles(dir);
    return platform::Ok();
  }
  std::vector<std::string> left = platform::StaleTempFiles(dir);
  if (lock->fd >= 0) left.push_back(kLockFileName);  // there, and held by no run
  if (out == nullptr) return platform::Ok();
  for (std::size_t i = 0; i < left.size() && i < kMaxNamesShown; ++i)
    std::fprintf(out, "left by a run that was stopped: %s (a run without --check removes it)\n",
                 platform::EscapeInput(left[i]).c_str());
  if (left.size() > kMaxNamesShown)
    std::fprintf(out, "left by runs that were stopped: %zu more files\n", left.size() - kMaxNamesShown);
  return platform::Ok();
}

}  // namespace

platform::RunEnd RunNodeupdate(int argc, char** argv) {
  platform::OpenClosedStandardDescriptors();
  CommandLine cl = ParseCommandLine(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
  switch (cl.command) {
    case Command::kHelp:
      std::fputs(HelpText().c_str(), stdout);
      return kExitCurrent;
    case Command::kVersion:
      std::printf("%s\n", VersionLine().c_str());
      return kExitCurrent;
    case Command::kRefuse:
      std::fprintf(stderr, "%s\n%s\n", cl.error.c_str(), UsageLine().c_str());
      return kRefusedExitCode;
    case Command::kUpdate:
      break;
  }
  UpdateOptions o;
  o.check = cl.check;
  o.keep = cl.keep;
  o.naming = cl.naming;
  o.changes = cl.changes;
  o.json = cl.json;
  std::FILE* out = cl.quiet ? nullptr : stdout;
  if (cl.dir.empty()) {
    const formats::NodelistDirChoice choice = formats::ChooseNodelistDir(formats::ProgramStatusSearch());
    if (const std::string note = formats::NodelistDirNote(choice); !note.empty())
      std::fprintf(stderr, "nodeupdate: %s\n", note.c_str());
    o.dir = choice.dir;
  } else if (int err = platform::ResolveEntry(cl.dir, platform::EntryKind::kDirectory, &o.dir); err == ENOENT) {
    std::fprintf(stderr, "nodeupdate: the directory %s does not exist\n", cl.dir.c_str());
    return kExitNoNodelist;
  } else if (err != 0) {  // a disk error: no proof that it is missing
    return platform::FailureFromErrno(err, platform::IoOp::kOpen, "cannot open", cl.dir);
  }
  platform::DirLock lock;
  bool busy = false;
  if (platform::Failure f = StartRun(o.dir, o.check, out, &lock, &busy)) return f;
  if (busy) return kExitLocked;
  return RunUpdate(o, out, stderr);
}

}  // namespace nodeupdate
