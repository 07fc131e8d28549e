// A library for LD_PRELOAD, built with the tests only: it counts the file
// operations a program makes on files under one directory (FAULT_DIR) and
// makes the k-th of them (FAULT_FAIL_AT=k, 0 for none) fail with the errno
// FAULT_ERRNO (a number, EIO by default) without doing it. Operations on
// anything else (the terminal, the loader's libraries, /dev/null, the
// standard streams) pass untouched and uncounted. At exit the count goes to
// the file FAULT_COUNT_FILE, and the failed operation is described in
// FAULT_LOG. With FAULT_OP set (an operation's name, such as "lseek"), only
// operations of that name are counted and may fail: their order is the
// same from run to run even where threads make the others in any order. Paths count when they lie under FAULT_DIR (relative ones when
// the current directory does); descriptors count when they were opened so.
#include <atomic>

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Bound of the descriptor table. Mark drops a descriptor at or above it and OursFd reports it as
// not ours, so such a descriptor's operations pass uncounted.
constexpr int kMaxFd = 65536;

// State shared by all wrappers. The settings are filled in once by Setup; count and ours change as
// the program runs. Every initial value is a constant, so the object is usable even when a wrapper
// is called before this library's constructors have run.
struct Shim {
  bool ready = false;
  char dir[4096] = "";
  // Stays 0 when FAULT_DIR is unset or can't be resolved; OursAt then treats every path as
  // foreign.
  size_t dir_len = 0;
  // Compared with a count whose first value is 1, so 0 never matches.
  long fail_at = 0;
  int err = EIO;
  char only_op[32] = "";  // FAULT_OP: count this operation alone
  std::atomic<long> count{0};  // operations come from several threads
  // Indexed by descriptor: true while that number refers to something opened under dir.
  bool ours[kMaxFd] = {};
};

Shim g;

// RTLD_NEXT looks for the name in the libraries after this one, so the result is the next
// definition and not the wrapper that asks for it. Callers keep it in a function-local static, so
// each lookup is made once.
template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Reads the settings on the first path check rather than at load time. The descriptor wrappers
// needn't call it: a descriptor gets its mark only after OursAt has run.
void Setup() {
  if (g.ready) return;
  // Set before the work below, so that a wrapper re-entered from it returns at once instead of
  // recursing.
  g.ready = true;
  const char* dir = getenv("FAULT_DIR");
  // The resolved form is absolute, without symbolic links or a trailing slash to upset the
  // comparison in UnderDir.
  if (dir && realpath(dir, g.dir)) g.dir_len = strlen(g.dir);
  if (const char* k = getenv("FAULT_FAIL_AT")) g.fail_at = atol(k);
  if (const char* e = getenv("FAULT_ERRNO")) g.err = atoi(e);
  if (const char* op = getenv("FAULT_OP")) snprintf(g.only_op, sizeof g.only_op, "%s", op);
}

// Compares text and needs a whole component to match: with dir "/tmp/a", "/tmp/a" and "/tmp/a/x"
// match, but "/tmp/ab" has 'b' at index 6 and doesn't. The index is in bounds because the first
// dir_len characters have already matched.
bool UnderDir(const char* path) {
  return strncmp(path, g.dir, g.dir_len) == 0 && (path[g.dir_len] == '/' || path[g.dir_len] == '\0');
}

// True when the path (relative to dirfd) names something under FAULT_DIR.
bool OursAt(int dirfd, const char* path) {
  Setup();
  // Needed before UnderDir, where an empty prefix would match every absolute path.
  if (g.dir_len == 0 || path == nullptr) return false;
  // An absolute path makes the system ignore dirfd, so it is judged alone.
  if (path[0] == '/') return UnderDir(path);
  // AT_FDCWD is negative, so it must be told apart before the range check. Any other relative path
  // takes the mark of the directory it starts from.
  if (dirfd != AT_FDCWD) return dirfd >= 0 && dirfd < kMaxFd && g.ours[dirfd];
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != nullptr && UnderDir(cwd);
}
bool Ours(const char* path) { return OursAt(AT_FDCWD, path); }
bool OursFd(int fd) { return fd >= 0 && fd < kMaxFd && g.ours[fd]; }

// Ignores -1, so callers can pass the result of a failed open without checking it.
void Mark(int fd, bool ours) {
  if (fd >= 0 && fd < kMaxFd) g.ours[fd] = ours;
}

void Log(long k, const char* op, const char* what) {
  const char* log = getenv("FAULT_LOG");
  if (!log) return;
  // The real functions are used because the wrappers would count these calls, and could re-enter
  // Fail, if the log lay under FAULT_DIR.
  static auto real_open = Real<int (*)(const char*, int, ...)>("open");
  static auto real_write = Real<ssize_t (*)(int, const void*, size_t)>("write");
  static auto real_close = Real<int (*)(int)>("close");
  int fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[4300];
  int n = snprintf(line, sizeof line, "%ld %s %s\n", k, op, what);
  // snprintf returns the length the full line would have had. A longer one was cut to 4299
  // characters plus the terminator, so only that many are written.
  if (n > 0) real_write(fd, line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
  real_close(fd);
}

// Counts one operation; true when it is the one to fail (errno is then set).
bool Fail(const char* op, const char* what) {
  // Comes before the increment, so that other operations don't use up a number.
  if (g.only_op[0] != '\0' && strcmp(op, g.only_op) != 0) return false;
  // The atomic increment gives each thread its own k, so just one call can match. With fail_at 3,
  // calls 1 and 2 pass, the third fails, and the fourth onwards pass again.
  const long k = ++g.count;
  if (k != g.fail_at) return false;
  Log(k, op, what);
  // Set after Log, whose own system calls may change errno.
  errno = g.err;
  return true;
}

bool FailFd(const char* op, int fd) {
  char what[32];
  snprintf(what, sizeof what, "fd %d", fd);
  return Fail(op, what);
}

// Runs at exit or unload. Without any path check g.ready is still false and no file is written;
// with checks but no counted operation the file holds 0.
__attribute__((destructor)) void WriteCount() {
  const char* file = getenv("FAULT_COUNT_FILE");
  if (!file || !g.ready) return;
  static auto real_open = Real<int (*)(const char*, int, ...)>("open");
  static auto real_write = Real<ssize_t (*)(int, const void*, size_t)>("write");
  static auto real_close = Real<int (*)(int)>("close");
  // Truncates, unlike the log, so the file holds one count, that of the last process to write it.
  int fd = real_open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char text[32];
  int n = snprintf(text, sizeof text, "%ld\n", g.count.load());
  if (n > 0) real_write(fd, text, static_cast<size_t>(n));
  real_close(fd);
}

mode_t ModeArg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

// Shared by the open family. op is the name that FAULT_OP is matched against and the log shows,
// whatever real call is made.
int OpenAt(const char* op, int dirfd, const char* path, int flags, mode_t mode) {
  static auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  bool ours = OursAt(dirfd, path);
  if (ours && Fail(op, path)) return -1;
  int fd = real(dirfd, path, flags, mode);
  // Foreign files are marked too, with false, because the system reuses descriptor numbers and an
  // old mark must not stick to a new file.
  Mark(fd, ours);
  return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenAt("open", AT_FDCWD, path, flags, mode);
}

// Counted as "open", so FAULT_OP=open covers both variants.
int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenAt("open", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenAt("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenAt("openat", dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) { return OpenAt("creat", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }

int mkostemp(char* tmpl, int flags) {
  static auto real = Real<int (*)(char*, int)>("mkostemp");
  bool ours = Ours(tmpl);
  if (ours && Fail("mkostemp", tmpl)) return -1;
  int fd = real(tmpl, flags);
  Mark(fd, ours);
  return fd;
}

// Goes through the wrapper above, so it counts once, under the name "mkostemp".
int mkstemp(char* tmpl) { return mkostemp(tmpl, 0); }

int close(int fd) {
  static auto real = Real<int (*)(int)>("close");
  bool ours = OursFd(fd);
  // Cleared before the real close: once the number is released, another thread may be given it,
  // and clearing later would wipe out that thread's mark.
  Mark(fd, false);
  int r = real(fd);
  // A failed close has still released the descriptor, as on Linux.
  if (ours && r == 0 && FailFd("close", fd)) return -1;
  return r;
}

ssize_t read(int fd, void* buf, size_t n) {
  static auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
  if (OursFd(fd) && FailFd("read", fd)) return -1;
  return real(fd, buf, n);
}

ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  if (OursFd(fd) && FailFd("write", fd)) return -1;
  return real(fd, buf, n);
}

// The whole batch is one operation; when it fails, none of the pieces is written.
ssize_t writev(int fd, const struct iovec* pieces, int count) {
  static auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
  if (OursFd(fd) && FailFd("writev", fd)) return -1;
  return real(fd, pieces, count);
}

ssize_t pread(int fd, void* buf, size_t n, off_t at) {
  static auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (OursFd(fd) && FailFd("pread", fd)) return -1;
  return real(fd, buf, n, at);
}
// Delegating to the wrapper counts the call once, as "pread"; the other 64-bit variants below work
// likewise.
ssize_t pread64(int fd, void* buf, size_t n, off_t at) { return pread(fd, buf, n, at); }

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (OursFd(fd) && FailFd("pwrite", fd)) return -1;
  return real(fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) { return pwrite(fd, buf, n, at); }

off_t lseek(int fd, off_t at, int whence) {
  static auto real = Real<off_t (*)(int, off_t, int)>("lseek");
  if (OursFd(fd) && FailFd("lseek", fd)) return -1;
  return real(fd, at, whence);
}
off_t lseek64(int fd, off_t at, int whence) { return lseek(fd, at, whence); }

int ftruncate(int fd, off_t size) {
  static auto real = Real<int (*)(int, off_t)>("ftruncate");
  if (OursFd(fd) && FailFd("ftruncate", fd)) return -1;
  return real(fd, size);
}
int ftruncate64(int fd, off_t size) { return ftruncate(fd, size); }

int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  if (OursFd(fd) && FailFd("fsync", fd)) return -1;
  return real(fd);
}

int fstat(int fd, struct stat* st) {
  static auto real = Real<int (*)(int, struct stat*)>("fstat");
  if (OursFd(fd) && FailFd("fstat", fd)) return -1;
  return real(fd, st);
}

int stat(const char* path, struct stat* st) {
  static auto real = Real<int (*)(const char*, struct stat*)>("stat");
  if (Ours(path) && Fail("stat", path)) return -1;
  return real(path, st);
}

int lstat(const char* path, struct stat* st) {
  static auto real = Real<int (*)(const char*, struct stat*)>("lstat");
  if (Ours(path) && Fail("lstat", path)) return -1;
  return real(path, st);
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  static auto real = Real<int (*)(int, const char*, struct stat*, int)>("fstatat");
  if (OursAt(dirfd, path) && Fail("fstatat", path)) return -1;
  return real(dirfd, path, st, flags);
}

int statvfs(const char* path, struct statvfs* st) {
  static auto real = Real<int (*)(const char*, struct statvfs*)>("statvfs");
  if (Ours(path) && Fail("statvfs", path)) return -1;
  return real(path, st);
}

int fchmod(int fd, mode_t mode) {
  static auto real = Real<int (*)(int, mode_t)>("fchmod");
  if (OursFd(fd) && FailFd("fchmod", fd)) return -1;
  return real(fd, mode);
}

int fchown(int fd, uid_t uid, gid_t gid) {
  static auto real = Real<int (*)(int, uid_t, gid_t)>("fchown");
  if (OursFd(fd) && FailFd("fchown", fd)) return -1;
  return real(fd, uid, gid);
}

int flock(int fd, int op) {
  static auto real = Real<int (*)(int, int)>("flock");
  if (OursFd(fd) && FailFd("flock", fd)) return -1;
  return real(fd, op);
}

int rename(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  // Either end under the directory is enough, and a move within it still counts once. The log
  // names the target only.
  if ((Ours(from) || Ours(to)) && Fail("rename", to)) return -1;
  return real(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
  static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  if ((OursAt(fromfd, from) || OursAt(tofd, to)) && Fail("renameat", to)) return -1;
  return real(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned int flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if ((OursAt(fromfd, from) || OursAt(tofd, to)) && Fail("renameat2", to)) return -1;
  return real(fromfd, from, tofd, to, flags);
}

int link(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("link");
  if ((Ours(from) || Ours(to)) && Fail("link", to)) return -1;
  return real(from, to);
}

int unlink(const char* path) {
  static auto real = Real<int (*)(const char*)>("unlink");
  if (Ours(path) && Fail("unlink", path)) return -1;
  return real(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  if (OursAt(dirfd, path) && Fail("unlinkat", path)) return -1;
  return real(dirfd, path, flags);
}

ssize_t readlink(const char* path, char* buf, size_t n) {
  static auto real = Real<ssize_t (*)(const char*, char*, size_t)>("readlink");
  if (Ours(path) && Fail("readlink", path)) return -1;
  return real(path, buf, n);
}

DIR* opendir(const char* path) {
  static auto real = Real<DIR* (*)(const char*)>("opendir");
  // Failure is a null pointer here, with errno set by Fail as elsewhere.
  if (Ours(path) && Fail("opendir", path)) return nullptr;
  return real(path);
}

}  // extern "C"
