#include "nodeupdate/listfile.h"

#include "platform/dosfile.h"
#include "platform/fatal.h"
#include "platform/replace.h"
#include "platform/testhook.h"
#include "platform/text.h"

namespace nodeupdate {

namespace {

// Pieces up to this size are gathered into one write.
constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;

}  // namespace

std::string ReadInput(const std::string& path, std::size_t limit, HeldText* in) {
  std::string real;
  // Looked through once more only to tell a missing entry from one that is
  // no regular file.
  if (!platform::ResolvePath(path, platform::EntryKind::kRegularFile, &real))
    return platform::ResolvePath(path, platform::EntryKind::kFile, &real) ? "it is not a regular file"
                                                                          : "it is not there";
  platform::DosFile f;
  if (int err = platform::OpenForRead(real, &f); err != 0)
    return "it cannot be opened (DOS error " + platform::NumberText(err) + ")";
  int64_t size = platform::SizeOrDie(f);
  if (static_cast<uint64_t>(size) > limit) {
    platform::CloseQuiet(f);
    return "it is larger than " + platform::NumberText(static_cast<long long>(limit >> 20)) + " MiB";
  }
  // Not std::string: its resize would clear the bytes before the read fills them.
  in->read.reset(new char[static_cast<std::size_t>(size)]);
  in->text = std::string_view(in->read.get(), platform::ReadOrDie(f, in->read.get(), static_cast<std::size_t>(size)));
  platform::CloseQuiet(f);
  return "";
}

void WriteList(const std::string& path, const std::vector<std::string_view>& pieces) {
  platform::ReplacingFile out;
  if (int err = platform::CreateReplacing(path, &out); err != 0)
    platform::RuntimeError(err, "cannot create " + path);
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
  buffer += '\x1a';
  flush();
  platform::TestStopPoint(kStopBeforeRename);
  platform::CommitReplacingOrDie(out);
}

}  // namespace nodeupdate
