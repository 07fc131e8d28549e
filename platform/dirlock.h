// One run at a time in a directory: an exclusive advisory lock (flock) on a
// lock file of the program's own in the directory it writes to. A second run
// waits a short while for the first to end, then gives up, leaving
// everything as it was. The lock file is a temporary of the run that holds
// it: the clean-up registry removes it whenever the run ends (while the lock
// is still held), and a run that finds it has locked a file since removed
// takes the lock anew. A run killed outright leaves the file, unlocked; the
// next run simply locks it. The lock file is opened only as itself, never
// through a symbolic link (O_NOFOLLOW), whether the link leads to a file or
// to nothing.
#ifndef PLATFORM_DIRLOCK_H_
#define PLATFORM_DIRLOCK_H_

#include <string>
#include <string_view>

#include "platform/failure.h"

namespace platform {

// How long a run waits for another one's lock.
inline constexpr int kLockWaitMs = 5000;
// The exit code of a run that gave up waiting (EX_TEMPFAIL: try again later).
inline constexpr int kExitLocked = 75;

enum class LockResult {
  kLocked,      // the lock is held until the process ends
  kBusy,        // another run held it for the whole wait
  kNoLockFile,  // the lock file cannot be made (a read-only directory) or the file
                // system cannot lock: the run goes on without a lock
  kFailed,      // the lock file failed otherwise (a disk error): errno tells why
  kLink,        // the lock file's name is a symbolic link: never followed (a link to
                // nothing would make the file wherever it points), and the run is refused
};

// A lock held: let go (and its file removed) when it goes, or when the
// process ends.
struct DirLock {
  int fd = -1;
  std::string path;
  bool remove = true;  // the file goes when the lock is let go
  DirLock() = default;
  ~DirLock() { Unlock(); }
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;
  void Unlock();
};

// Who takes the lock: a run that may write (the lock file is made when
// missing and removed when the run ends), or one that only looks and must
// make and remove nothing (an existing lock file is locked and left in
// place; a missing one is not made, and the run goes on without a lock).
enum class LockUse { kWrite, kLookOnly };

// Locks the file lock_name in dir ("" for the current directory), waiting up
// to wait_ms for another holder to let go.
LockResult LockDirectory(std::string_view dir, std::string_view lock_name, int wait_ms, DirLock* lock,
                         LockUse use = LockUse::kWrite);

// LockDirectory for a program that needs no answer but the lock: a failed
// lock file (kFailed) gives "cannot lock <path>: <reason>", a lock file name
// that is a symbolic link (kLink) "cannot lock <path>: it is a symbolic link
// (...)" with code 5. *busy tells that another run held it for the whole
// wait; otherwise the lock is held or the run goes on without one.
Failure TakeDirectoryLock(std::string_view dir, std::string_view lock_name, int wait_ms, DirLock* lock, LockUse use,
                          bool* busy);

}  // namespace platform

#endif  // PLATFORM_DIRLOCK_H_
