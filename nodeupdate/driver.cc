#include "nodeupdate/driver.h"

#include <cerrno>
#include <cstdio>
#include <span>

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

namespace nodeupdate {
namespace {

// The nodelist directory's lock taken (false when another run held it for
// the whole wait), with the signals handled and the temporary names set
// first; then the temporaries of a run that was killed outright go.
bool StartRun(const std::string& dir, platform::DirLock* lock) {
  platform::SetTempPrefix(kTempPrefix);
  platform::HandleEndingSignals();
  if (!platform::LockDirectoryOrDie(dir, kLockFileName, platform::kLockWaitMs, lock)) {
    std::fprintf(stderr, "nodeupdate: another nodeupdate run is working in %s (%s)\n", dir.c_str(), kLockFileName);
    return false;
  }
  platform::RemoveStaleTempFiles(dir);
  return true;
}

}  // namespace

int RunNodeupdate(int argc, char** argv) {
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
  if (cl.dir.empty()) {
    const formats::NodelistDirChoice choice = formats::ChooseNodelistDir(formats::ProgramStatusSearch());
    if (const std::string note = formats::NodelistDirNote(choice); !note.empty())
      std::fprintf(stderr, "nodeupdate: %s\n", note.c_str());
    o.dir = choice.dir;
  } else if (int err = platform::ResolveEntry(cl.dir, platform::EntryKind::kDirectory, &o.dir); err == ENOENT) {
    std::fprintf(stderr, "nodeupdate: the directory %s does not exist\n", cl.dir.c_str());
    return kExitNoNodelist;
  } else if (err != 0) {  // a disk error: no proof that it is missing
    platform::RuntimeErrorErrno(err, platform::IoOp::kOpen, "cannot open " + cl.dir);
  }
  platform::DirLock lock;
  if (!StartRun(o.dir, &lock)) return kExitLocked;
  return RunUpdate(o, stdout, stderr);
}

}  // namespace nodeupdate
