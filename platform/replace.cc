#include "platform/replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dosfind.h"
#include "platform/fatal.h"
#include "platform/tempfiles.h"

namespace platform {

namespace {

constexpr int kMaxLinks = 40;

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from path to what they name at last, keeping
// relative paths relative (a current directory too deep for an absolute
// path still works). False for a loop or an unreadable link.
bool FollowLinks(std::string path, std::string* out) {
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *out = path;
      return true;
    }
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) return false;
    std::string link(buf.data(), static_cast<std::size_t>(n));
    path = link.starts_with('/') ? link : DirPart(path) + link;
  }
  return false;
}

int FromErrno(int err) {
  if (err == ENOENT) return kPathNotFound;
  return DosErrorFromErrno(err, IoOp::kCreate);
}

mode_t CurrentUmask() {
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// Gives the temporary its permission bits; false on a failure, with errno
// telling why. A file system that keeps no such bits (FAT: EPERM, or no
// support at all) is no failure: its files have none to lose.
bool SetMode(int fd, mode_t mode) {
  if (fchmod(fd, mode) == 0) return true;
  return errno == EPERM || errno == EOPNOTSUPP || errno == ENOTSUP;
}

}  // namespace

int CreateReplacing(std::string_view name, ReplacingFile* out) {
  *out = ReplacingFile{};
  std::string real = NameForCreate(name);
  if (real.empty()) return kPathNotFound;
  std::string target;
  struct stat st;
  bool exists = stat(real.c_str(), &st) == 0;
  if (!FollowLinks(real, &target) || (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) ||
      (!exists && target != real)) {
    // A device, a FIFO, a link into nowhere: written through, never replaced.
    out->through = true;
    out->target = real;
    return CreateFile(real, &out->file);
  }
  if (exists && S_ISDIR(st.st_mode)) return kAccessDenied;
  if (exists && IsReadOnly(target)) return kAccessDenied;

  std::string temp;
  int fd = CreateTempFile(DirPart(target), BaseName(target) + "-", &temp);
  if (fd < 0) return FromErrno(errno);
  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  bool moded = SetMode(fd, mode);
  if (moded && exists && st.st_gid != getegid()) {
    // Allowed only to the owner of a group it belongs to (or to root); the
    // group then also changes the meaning of the bits, so set them again.
    if (fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0) moded = SetMode(fd, mode);
  }
  if (!moded) {
    // An output that would not have its permission bits is no output.
    int err = errno;
    close(fd);
    RemoveTempFile(temp);
    errno = err;
    return FromErrno(err);
  }
  out->file.fd = fd;
  out->file.path = temp;
  out->target = target;
  return 0;
}

void CommitReplacingOrDie(ReplacingFile& out) {
  CloseOrDie(out.file);
  if (out.through) return;
  const std::string temp = out.file.path;
  if (rename(temp.c_str(), out.target.c_str()) != 0) {
    int err = errno;
    RemoveTempFile(temp);
    RuntimeErrorErrno(err, IoOp::kCreate, "cannot replace " + out.target);
  }
  ForgetTempFile(temp);
}

void AbandonReplacing(ReplacingFile& out) {
  CloseQuiet(out.file);
  if (!out.through) RemoveTempFile(out.file.path);
}

}  // namespace platform
