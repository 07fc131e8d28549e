#include "platform/wholefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

namespace {

WholeFileResult Failed(WholeFileFault fault, int err, IoOp op, const std::string& what) {
  return {fault, err, FailureFromErrno(err, op, what)};
}

}  // namespace

WholeFileResult ReadOpenFile(const DosFile& f, std::size_t limit, WholeFile* out) {
  *out = WholeFile{};
  struct stat st;
  if (fstat(f.fd, &st) != 0) return Failed(WholeFileFault::kRead, errno, IoOp::kOther, "cannot measure " + f.path);
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > limit) return {WholeFileFault::kTooLarge, 0, {}};
  out->data.reset(new char[static_cast<std::size_t>(size)]);
  int64_t got = ReadAt(f, 0, out->data.get(), static_cast<std::size_t>(size));
  if (got < 0) {
    *out = WholeFile{};
    return Failed(WholeFileFault::kRead, errno, IoOp::kRead, "cannot read " + f.path);
  }
  out->size = static_cast<std::size_t>(got);
  return {};
}

WholeFileResult ReadWholeFile(std::string_view name, std::size_t limit, WholeFile* out) {
  *out = WholeFile{};
  DosFile f;
  errno = 0;
  if (int code = OpenForRead(name, &f); code != 0) {
    const int err = errno;
    return {WholeFileFault::kOpen, err, {code, "cannot open " + std::string(name), OpenFailureText(name, err)}};
  }
  WholeFileResult r = ReadOpenFile(f, limit, out);
  if (r.fault != WholeFileFault::kNone) {
    CloseQuiet(f);
    return r;
  }
  // A file only read loses nothing it was to keep: its failed close is a
  // read error, as CloseOrDie tells it.
  const int fd = f.fd;
  f.fd = -1;
  if (close(fd) != 0 && errno != EINTR) return Failed(WholeFileFault::kClose, errno, IoOp::kRead, "cannot close " + f.path);
  return r;
}

}  // namespace platform
