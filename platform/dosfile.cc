#include "platform/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/text.h"

namespace platform {

namespace {

// Whether the entry p is of that kind: 0, ENOENT when it is missing or of
// another kind, or the errno of a look that failed otherwise (EIO, EACCES).
int StatKind(const std::string& p, EntryKind kind) {
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return errno == ENOTDIR ? ENOENT : errno;
  bool right = false;
  switch (kind) {
    case EntryKind::kAny:
      right = true;
      break;
    case EntryKind::kFile:
      right = !S_ISDIR(st.st_mode);
      break;
    case EntryKind::kRegularFile:
      right = S_ISREG(st.st_mode);
      break;
    case EntryKind::kDirectory:
      right = S_ISDIR(st.st_mode);
      break;
  }
  return right ? 0 : ENOENT;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Finds name in dir (real path, "" for the current directory) without regard
// to case; an exact match first. 0, ENOENT for none, or the errno of a look
// that failed.
int MatchComponent(const std::string& dir, const std::string& name, EntryKind kind, std::string* out) {
  std::string exact = Join(dir, name);
  int err = StatKind(exact, kind);
  if (err == 0) {
    *out = exact;
    return 0;
  }
  if (err != ENOENT) return err;
  if (name == "." || name == "..") return ENOENT;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return errno == ENOTDIR ? ENOENT : errno;
  const std::string want = UpperCase(name);
  err = ENOENT;
  errno = 0;
  while (struct dirent* e = readdir(d)) {
    // Most entries differ in length: they cost no copy and no upper-casing.
    const std::string_view candidate = e->d_name;
    if (candidate.size() != want.size() || candidate == "." || candidate == "..") continue;
    bool same = true;
    for (std::size_t i = 0; same && i < want.size(); ++i) same = UpperChar(candidate[i]) == want[i];
    if (!same) continue;
    std::string full = Join(dir, std::string(candidate));
    int look = StatKind(full, kind);
    if (look == 0) {
      *out = full;
      err = 0;
      break;
    }
    if (look != ENOENT) {
      err = look;
      break;
    }
    errno = 0;
  }
  // readdir gives nullptr with errno set when the directory cannot be read on.
  if (err == ENOENT && errno != 0) err = errno;
  closedir(d);
  return err;
}

// Splits a native path into its leading "/" (if any) and components.
std::vector<std::string> Components(const std::string& p, std::string* root) {
  std::vector<std::string> parts;
  root->clear();
  std::size_t i = 0;
  if (!p.empty() && p[0] == '/') {
    root->assign(1, '/');
    i = 1;
  }
  std::string cur;
  for (; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += p[i];
    }
  }
  return parts;
}

int Fail(IoOp op) { return DosErrorFromErrno(errno, op); }

// The failure of an Open or Create function that gave code, errno kept.
Failure OpenFailure(int code, IoOp op, const char* action, std::string_view name) {
  if (code == 0) return Ok();
  const int err = errno;
  Failure f = FailureFromCode(code, err, op, action, std::string(name));
  errno = err;
  return f;
}

Failure ErrnoFailure(IoOp op, const char* action, const std::string& path) {
  const int err = errno;
  Failure f = FailureFromErrno(err, op, action, path);
  errno = err;
  return f;
}

}  // namespace

std::string NativePath(std::string_view dos_path) {
  std::string out(dos_path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

int ResolveEntry(std::string_view path, EntryKind kind, std::string* real) {
  // A name holding a NUL names nothing (the system would read it cut short).
  if (path.find('\0') != std::string_view::npos) return ENOENT;
  std::string root;
  std::vector<std::string> parts = Components(NativePath(path), &root);
  if (parts.empty()) {
    if (root.empty()) return ENOENT;
    if (kind == EntryKind::kFile) return ENOENT;
    *real = root;
    return 0;
  }
  std::string cur = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string next;
    if (int err = MatchComponent(cur, parts[i], last ? kind : EntryKind::kDirectory, &next)) return err;
    cur = next;
  }
  *real = cur;
  return 0;
}

bool ResolvePath(std::string_view path, EntryKind kind, std::string* real) {
  int err = ResolveEntry(path, kind, real);
  errno = err;
  return err == 0;
}

bool FileExists(std::string_view path) {
  std::string real;
  return !path.empty() && ResolveEntry(path, EntryKind::kRegularFile, &real) != ENOENT;
}

std::string OpenFailureText(std::string_view path, int err) {
  std::string real;
  if (!path.empty() && ResolvePath(path, EntryKind::kAny, &real) && !ResolvePath(path, EntryKind::kRegularFile, &real))
    return "not a regular file";
  return std::strerror(err != 0 ? err : ENOENT);
}

bool DirExists(std::string_view path) {
  std::string real;
  return !path.empty() && ResolveEntry(path, EntryKind::kDirectory, &real) != ENOENT;
}

std::string NameForCreate(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return "";
  std::string real;
  if (ResolvePath(path, EntryKind::kFile, &real)) return real;
  std::string native = NativePath(path);
  std::size_t slash = native.rfind('/');
  if (slash == std::string::npos) return native;
  std::string dir = native.substr(0, slash + 1);
  std::string name = native.substr(slash + 1);
  std::string real_dir;
  if (ResolvePath(dir, EntryKind::kDirectory, &real_dir)) return Join(real_dir, name);
  return native;
}

bool IsReadOnly(const std::string& real_path) {
  struct stat st;
  if (stat(real_path.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// The steps of the Open and Create functions: 0 or the DOS error number.
int OpenReadCode(std::string_view name, DosFile* f) {
  std::string real;
  if (int err = ResolveEntry(name, EntryKind::kRegularFile, &real)) {
    // A look that failed (a disk error, a directory it may not read) is
    // told as itself, not as a missing file.
    errno = err;
    if (err != ENOENT) return Fail(IoOp::kOpen);
    std::string dir = NativePath(name);
    std::size_t slash = dir.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      err = ResolveEntry(dir.substr(0, slash), EntryKind::kDirectory, &real);
      errno = err;
      if (err != 0 && err != ENOENT) return Fail(IoOp::kOpen);
      if (err == ENOENT) return kPathNotFound;
    }
    errno = ENOENT;
    return kFileNotFound;
  }
  // Not blocking, and checked again once open: the name may have become a
  // FIFO since it was looked at.
  int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Fail(IoOp::kOpen);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // A disk error, not a missing file: its own number and reason.
    int code = Fail(IoOp::kOpen);
    int err = errno;
    close(fd);
    errno = err;
    return code;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return kFileNotFound;
  }
  f->fd = fd;
  f->path = real;
  f->size_at_open = static_cast<int64_t>(st.st_size);
  return 0;
}

int OpenUpdateCode(std::string_view name, DosFile* f) {
  std::string real;
  if (int err = ResolveEntry(name, EntryKind::kFile, &real)) {
    errno = err;
    return err == ENOENT ? kFileNotFound : Fail(IoOp::kOpen);
  }
  if (IsReadOnly(real)) return kAccessDenied;
  int fd = open(real.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Fail(IoOp::kOpen);
  f->fd = fd;
  f->path = real;
  return 0;
}

int CreateCode(std::string_view name, DosFile* f) {
  std::string real = NameForCreate(name);
  if (real.empty()) return kPathNotFound;
  if (IsReadOnly(real)) return kAccessDenied;
  struct stat st;
  if (stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kAccessDenied;
  // An existing file is truncated; a new one is made exclusively, which
  // never follows a symbolic link: a link to nothing is refused (EEXIST),
  // not made wherever it points.
  int fd = open(real.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = open(real.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENOENT) return kPathNotFound;
    return Fail(IoOp::kCreate);
  }
  f->fd = fd;
  f->path = real;
  return 0;
}

}  // namespace

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    CloseQuiet(*this);
    fd = other.fd;
    path = std::move(other.path);
    size_at_open = other.size_at_open;
    other.fd = -1;
  }
  return *this;
}

DosFile::~DosFile() { CloseQuiet(*this); }

Failure OpenForRead(std::string_view name, DosFile* f) {
  CloseQuiet(*f);  // a file it held before goes
  return OpenFailure(OpenReadCode(name, f), IoOp::kOpen, "cannot open", name);
}

Failure OpenForUpdate(std::string_view name, DosFile* f) {
  CloseQuiet(*f);  // a file it held before goes
  return OpenFailure(OpenUpdateCode(name, f), IoOp::kOpen, "cannot open", name);
}

Failure CreateFile(std::string_view name, DosFile* f) {
  CloseQuiet(*f);  // a file it held before goes
  return OpenFailure(CreateCode(name, f), IoOp::kCreate, "cannot create", name);
}

// Reads until n bytes, the end or a failure, asking again after a signal:
// from the file's position when pos is negative, otherwise at pos.
static int64_t ReadFully(int fd, int64_t pos, void* buf, std::size_t n) {
  std::size_t done = 0;
  char* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t got = pos < 0 ? read(fd, p + done, n - done)
                          : pread(fd, p + done, n - done, static_cast<off_t>(pos + static_cast<int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t ReadUpTo(int fd, void* p, std::size_t n) { return ReadFully(fd, -1, p, n); }

Failure ReadFile(DosFile& f, void* buf, std::size_t n, std::size_t* got) {
  int64_t read = ReadUpTo(f.fd, buf, n);
  *got = read < 0 ? 0 : static_cast<std::size_t>(read);
  if (read < 0) return ErrnoFailure(IoOp::kRead, "cannot read", f.path);
  return Ok();
}

int64_t ReadAt(const DosFile& f, int64_t pos, void* buf, std::size_t n) {
  if (pos < 0) {
    errno = EINVAL;
    return -1;
  }
  return ReadFully(f.fd, pos, buf, n);
}

bool MapReadOnly(const DosFile& f, std::size_t size, MappedFile* m) {
  *m = MappedFile{};
  if (size == 0) return false;
  void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, f.fd, 0);
  if (p == MAP_FAILED) return false;
  m->data = static_cast<const unsigned char*>(p);
  m->size = size;
  return true;
}

void Unmap(MappedFile& m) {
  if (m.data != nullptr) munmap(const_cast<unsigned char*>(m.data), m.size);
  m = MappedFile{};
}

bool WriteAll(int fd, const void* p, std::size_t n) {
  const char* at = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t put = ::write(fd, at, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    at += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

Failure WriteFile(DosFile& f, const void* buf, std::size_t n) {
  if (!WriteAll(f.fd, buf, n)) return ErrnoFailure(IoOp::kWrite, "cannot write", f.path);
  return Ok();
}

Failure WriteFileGather(DosFile& f, const struct iovec* pieces, int count) {
  std::vector<struct iovec> left(pieces, pieces + count);
  std::size_t first = 0;
  while (first < left.size()) {
    if (left[first].iov_len == 0) {
      ++first;
      continue;
    }
    ssize_t put = ::writev(f.fd, left.data() + first, static_cast<int>(left.size() - first));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return ErrnoFailure(IoOp::kWrite, "cannot write", f.path);
    }
    // Past the pieces written whole, into the one written in part.
    for (auto done = static_cast<std::size_t>(put); done > 0;) {
      const std::size_t take = std::min(done, left[first].iov_len);
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + take;
      left[first].iov_len -= take;
      done -= take;
      if (left[first].iov_len == 0) ++first;
    }
  }
  return Ok();
}

Failure SeekFile(DosFile& f, int64_t pos) {
  if (lseek(f.fd, static_cast<off_t>(pos), SEEK_SET) < 0) return ErrnoFailure(IoOp::kSeek, "cannot seek in", f.path);
  return Ok();
}

Failure FileSize(const DosFile& f, int64_t* size) {
  struct stat st;
  *size = 0;
  if (fstat(f.fd, &st) != 0) return ErrnoFailure(IoOp::kOther, "cannot measure", f.path);
  *size = static_cast<int64_t>(st.st_size);
  return Ok();
}

Failure CloseFile(DosFile& f) {
  if (f.fd < 0) return Ok();
  int fd = f.fd;
  f.fd = -1;
  // A file only read loses nothing it was to keep: its failed close is a
  // read error, not a write error.
  const int flags = fcntl(fd, F_GETFL);
  const IoOp op = flags >= 0 && (flags & O_ACCMODE) == O_RDONLY ? IoOp::kRead : IoOp::kClose;
  if (close(fd) != 0 && errno != EINTR) return ErrnoFailure(op, "cannot close", f.path);
  return Ok();
}

void CloseQuiet(DosFile& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
}

}  // namespace platform
