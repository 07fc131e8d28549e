#include "nodeupdate/listfile.h"

#include <cerrno>

#include "platform/dosfile.h"
#include "platform/fatal.h"
#include "platform/replace.h"
#include "platform/testhook.h"
#include "platform/text.h"
#include "platform/wholefile.h"

namespace nodeupdate {

namespace {

// Pieces up to this size are gathered into one write.
constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;

}  // namespace

std::string ReadInput(const std::string& path, std::size_t limit, HeldText* in) {
  std::string real;
  // A look that failed otherwise than by a missing entry (a disk error) is
  // no proof that the file is not there: it ends the run.
  auto look = [&](platform::EntryKind kind) {
    int err = platform::ResolveEntry(path, kind, &real);
    if (err != 0 && err != ENOENT) platform::RuntimeErrorErrno(err, platform::IoOp::kOpen, "cannot open " + path);
    return err == 0;
  };
  // Looked through once more only to tell a missing entry from one that is
  // no regular file.
  if (!look(platform::EntryKind::kRegularFile))
    return look(platform::EntryKind::kFile) ? "it is not a regular file" : "it is not there";
  switch (platform::WholeFileResult r = platform::ReadWholeFile(real, limit, &in->read); r.fault) {
    case platform::WholeFileFault::kOpen:
      // Only a file gone or refused is told as one that cannot be read.
      if (r.failure.code != platform::kFileNotFound && r.failure.code != platform::kPathNotFound &&
          r.failure.code != platform::kAccessDenied)
        platform::RuntimeError(r.failure);
      return "it cannot be opened (DOS error " + platform::NumberText(r.failure.code) + ")";
    case platform::WholeFileFault::kTooLarge:
      return "it is larger than " + platform::NumberText(static_cast<long long>(limit >> 20)) + " MiB";
    case platform::WholeFileFault::kRead:
      platform::RuntimeError(r.failure);
    case platform::WholeFileFault::kNone:
    case platform::WholeFileFault::kClose:  // all was read: nothing lost
      break;
  }
  in->text = in->read.bytes();
  return "";
}

void WriteList(const std::string& path, const std::vector<std::string_view>& pieces) {
  platform::ReplacingFile out;
  platform::CreateReplacingOrDie(path, &out);
  std::string buffer;
  buffer.reserve(kWriteBuffer);
  auto flush = [&] {
    platform::WriteOrDie(out.file, buffer.data(), buffer.size());
    buffer.clear();
  };
  for (std::string_view piece : pieces) {
    if (buffer.size() + piece.size() > kWriteBuffer) flush();
    if (piece.size() >= kWriteBuffer / 4)
      platform::WriteOrDie(out.file, piece.data(), piece.size());
    else
      buffer.append(piece);
  }
  buffer += platform::kCtrlZ;
  flush();
  platform::TestStopPoint(kStopBeforeRename);
  platform::CommitReplacingOrDie(out);
}

}  // namespace nodeupdate
