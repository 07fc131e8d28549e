#include "platform/dirlock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/dosfile.h"
#include "platform/dosfind.h"
#include "platform/failure.h"
#include "platform/tempfiles.h"

namespace platform {

namespace {
constexpr int kPollMs = 20;

// Failures to make the lock file that leave the run without a lock: a
// directory it may not write to (where its outputs fail on their own).
bool CannotMake(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// Failures of flock that say the file system has no locks.
bool CannotLock(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == EINVAL; }

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

void DirLock::Unlock() {
  if (fd < 0) return;
  if (remove) RemoveTempFile(path);  // while still held: a run waiting on it then takes a new file
  close(fd);
  fd = -1;
}

LockResult LockDirectory(std::string_view dir, std::string_view lock_name, int wait_ms, DirLock* lock,
                         LockUse use) {
  const bool look_only = use == LockUse::kLookOnly;
  lock->Unlock();
  // The directory as named on disk, whatever the case it is given in; a
  // missing one takes no lock (the run fails on the directory itself).
  std::string real_dir;
  if (!dir.empty()) {
    if (int err = ResolveEntry(dir, EntryKind::kDirectory, &real_dir)) {
      errno = err;
      return err == ENOENT ? LockResult::kNoLockFile : LockResult::kFailed;
    }
  }
  const std::string path = JoinDir(real_dir, lock_name);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    // Made here when missing, so that a file that cannot be locked goes again.
    bool made = !look_only;
    int fd = look_only ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (look_only || (fd < 0 && errno == EEXIST)) {
      made = false;
      fd = open(path.c_str(), (look_only ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }
    if (fd < 0 && look_only && errno == ENOENT) return LockResult::kNoLockFile;  // none to make
    if (fd < 0 && !made && errno == ENOENT) continue;  // removed by the holder just now
    if (fd < 0 && !made && errno == ELOOP && IsLink(path)) return LockResult::kLink;
    if (fd < 0) return CannotMake(errno) ? LockResult::kNoLockFile : LockResult::kFailed;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The holder before may have removed the file just before it let go:
      // then the lock is on a file no one else will find, and is taken anew.
      struct stat held, named;
      const bool named_there = fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0;
      if (!named_there && errno != ENOENT) {
        int err = errno;
        close(fd);
        if (made) unlink(path.c_str());
        errno = err;
        return LockResult::kFailed;
      }
      if (named_there && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        if (look_only) {
          lock->fd = fd;
          lock->path = path;
          lock->remove = false;
          return LockResult::kLocked;
        }
        if (!RegisterTempFile(path)) {
          close(fd);
          return LockResult::kNoLockFile;
        }
        lock->fd = fd;
        lock->path = path;
        lock->remove = true;
        return LockResult::kLocked;
      }
      close(fd);
      continue;
    }
    int err = errno;
    close(fd);
    if (err != EWOULDBLOCK && err != EINTR) {
      // The file system cannot lock it (no lock support): no lock, and no file left.
      if (made) unlink(path.c_str());
      errno = err;
      return CannotLock(err) ? LockResult::kNoLockFile : LockResult::kFailed;
    }
    if (Clock::now() >= give_up) return LockResult::kBusy;
    poll(nullptr, 0, kPollMs);
  }
}

Failure TakeDirectoryLock(std::string_view dir, std::string_view lock_name, int wait_ms, DirLock* lock, LockUse use,
                          bool* busy) {
  *busy = false;
  switch (LockDirectory(dir, lock_name, wait_ms, lock, use)) {
    case LockResult::kBusy:
      *busy = true;
      break;
    case LockResult::kFailed:
      return FailureFromErrno(errno, IoOp::kOpen, "cannot lock", JoinDir(dir, lock_name));
    case LockResult::kLink:
      return {kAccessDenied, "cannot lock", JoinDir(dir, lock_name),
              "it is a symbolic link (a lock file is never opened through one)"};
    case LockResult::kLocked:
    case LockResult::kNoLockFile:
      break;
  }
  return Ok();
}

}  // namespace platform
