#include "platform/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dosfind.h"
#include "platform/failure.h"
#include "platform/signals.h"
#include "platform/tempfiles.h"
#include "platform/testhook.h"
#include "platform/text.h"

namespace platform {

namespace {

constexpr int kMaxLinks = 40;

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the symbolic links from path lead at last: the path of the end
// (relative paths kept relative, so that a current directory too deep for
// an absolute path still works), whether a link was followed, and the end's
// own lstat. err is 0 when the end exists, ENOENT or ENOTDIR when it does
// not, ELOOP for a loop (or too long a chain), otherwise the failure of a
// look.
struct LinkEnd {
  std::string path;
  std::string first;  // the text of the first link, as it is written
  bool linked = false;
  bool chain = false;  // more than one link followed
  struct stat st {};
  int err = 0;
  bool system_link = false;  // path is a link of the system's own, opened through
};

LinkEnd FollowLinks(const std::string& start) {
  LinkEnd end;
  end.path = start;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    if (lstat(end.path.c_str(), &end.st) != 0) {
      end.err = errno;
      // A link of the system's own that names no path but leads somewhere
      // all the same (/dev/stdout to /proc/self/fd/1 to "pipe:[4711]"):
      // what the start leads to exists, and that is the end.
      struct stat st;
      if (end.err == ENOENT && end.linked && stat(start.c_str(), &st) == 0) {
        end.err = 0;
        end.st = st;
        end.path = start;
        end.system_link = true;
      }
      return end;
    }
    if (!S_ISLNK(end.st.st_mode)) return end;
    if (hops == kMaxLinks) break;
    std::vector<char> buf(static_cast<std::size_t>(end.st.st_size > 0 ? end.st.st_size : 255) + 1);
    ssize_t n = readlink(end.path.c_str(), buf.data(), buf.size());
    if (n < 0) {
      end.err = errno;
      return end;
    }
    if (static_cast<std::size_t>(n) >= buf.size()) break;  // grew meanwhile: as a loop
    std::string link(buf.data(), static_cast<std::size_t>(n));
    end.path = link.starts_with('/') ? link : DirPart(end.path) + link;
    if (!end.linked) end.first = link;
    end.chain = end.linked;
    end.linked = true;
  }
  end.err = ELOOP;
  return end;
}

// Why a name that is a symbolic link is no output, or "" when it may be
// one: a link to nothing, or one that leads round in a loop.
std::string LinkRefusal(const LinkEnd& end) {
  if (!end.linked) return "";
  const std::string to = "it is a symbolic link to " + EscapeInput(end.first);
  if (end.err == ENOENT || end.err == ENOTDIR)
    return to + (end.chain ? " (and on to " + EscapeInput(end.path) + ")" : std::string()) + ", which does not exist";
  if (end.err == ELOOP) return to + ", which leads round in a loop";
  return "";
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

// CreateReplacing's steps: 0 or the DOS error number, errno telling why.
int CreateReplacingCode(std::string_view name, ReplacingFile* out) {
  std::string real = NameForCreate(name);
  if (real.empty()) return kPathNotFound;
  const LinkEnd end = FollowLinks(real);
  // Never a new file made through a link: it would land wherever the link
  // points, outside the directory.
  if (std::string why = LinkRefusal(end); !why.empty()) {
    out->refusal = std::move(why);
    errno = EEXIST;
    return kAccessDenied;
  }
  if (end.err != 0 && end.err != ENOENT) {
    errno = end.err;
    return FromErrno(end.err);
  }
  const bool exists = end.err == 0;
  const struct stat& st = end.st;
  const std::string& target = end.path;
  if (exists && S_ISDIR(st.st_mode)) return kAccessDenied;
  if (exists && IsReadOnly(target)) return kAccessDenied;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a FIFO: written through, never replaced, and only opened
    // (never made: nothing new appears should it have gone meanwhile).
    out->through = true;
    out->target = real;
    const int follow = end.system_link ? 0 : O_NOFOLLOW;
    int fd = open(target.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOCTTY | follow);
    if (fd < 0) return FromErrno(errno);
    out->file.fd = fd;
    out->file.path = real;
    return 0;
  }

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

}  // namespace

Failure CreateReplacing(std::string_view name, ReplacingFile* out) {
  *out = ReplacingFile{};
  errno = 0;
  const int code = CreateReplacingCode(name, out);
  if (code == 0) return Ok();
  const int err = errno;
  Failure f = out->refusal.empty() ? FailureFromCode(code, err, IoOp::kCreate, "cannot create", std::string(name))
                                   : Failure{code, "cannot create", std::string(name), out->refusal};
  errno = err;
  return f;
}

Failure RefuseLinkToNothing(std::string_view name) {
  std::string real = NameForCreate(name);
  if (real.empty()) return Ok();
  if (std::string why = LinkRefusal(FollowLinks(real)); !why.empty())
    return {kAccessDenied, "cannot create", std::string(name), why};
  return Ok();
}

Failure CommitReplacing(ReplacingFile& out) {
  if (Failure f = CloseFile(out.file)) return f;
  if (out.through) return Ok();
  const std::string temp = out.file.path;
  // From here on the run has put something in place: a signal no longer
  // ends it (signals.h).
  HoldEndingSignals();
  if (rename(temp.c_str(), out.target.c_str()) != 0) {
    int err = errno;
    RemoveTempFile(temp);
    return FailureFromErrno(err, IoOp::kCreate, "cannot replace", out.target);
  }
  ForgetTempFile(temp);
  TestStopPoint(kStopReplaced);
  return Ok();
}

void AbandonReplacing(ReplacingFile& out) {
  CloseQuiet(out.file);
  if (!out.through) RemoveTempFile(out.file.path);
}

}  // namespace platform
