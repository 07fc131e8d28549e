/*
 * Reads a file into a buffer of its measured size and gives failures back as values. ReadWholeFile
 * opens the file, lets ReadOpenFile measure and fill, then closes it; the first step to fail
 * decides the fault. Both clear *out first, so an earlier result does not outlive a failed call.
 */
#include "platform/wholefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace platform {

namespace {

WholeFileResult Failed(WholeFileFault fault, int err, IoOp op, const char* action, const std::string& path) {
  return {fault, err, FailureFromErrno(err, op, action, path)};
}

}  // namespace

WholeFileResult ReadOpenFile(const DosFile& f, std::size_t limit, WholeFile* out) {
  *out = WholeFile{};
  struct stat st;
  if (fstat(f.fd, &st) != 0) return Failed(WholeFileFault::kRead, errno, IoOp::kOther, "cannot measure", f.path);
  const auto size = static_cast<uint64_t>(st.st_size);
  // A size equal to the limit passes; a larger one is refused before the buffer is allocated.
  if (size > limit) return {WholeFileFault::kTooLarge, 0, {}};
  out->data.reset(new char[static_cast<std::size_t>(size)]);
  int64_t got = ReadAt(f, 0, out->data.get(), static_cast<std::size_t>(size));
  if (got < 0) {
    *out = WholeFile{};
    return Failed(WholeFileFault::kRead, errno, IoOp::kRead, "cannot read", f.path);
  }
  out->size = static_cast<std::size_t>(got);
  return {};
}

WholeFileResult ReadWholeFile(std::string_view name, std::size_t limit, WholeFile* out) {
  *out = WholeFile{};
  DosFile f;
  // Cleared so that OpenFailureText is not given a number left by an earlier call.
  errno = 0;
  if (Failure open = OpenForRead(name, &f)) {
    const int err = errno;
    open.reason = OpenFailureText(name, err);
    return {WholeFileFault::kOpen, err, std::move(open)};
  }
  WholeFileResult r = ReadOpenFile(f, limit, out);
  if (r.fault != WholeFileFault::kNone) return r;
  // A file only read loses nothing it was to keep: its failed close is a
  // read error, as CloseFile tells it.
  if (Failure closed = CloseFile(f)) return {WholeFileFault::kClose, errno, std::move(closed)};
  return r;
}

}  // namespace platform
