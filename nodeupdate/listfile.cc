#include "nodeupdate/listfile.h"

#include "platform/dosfile.h"
#include "platform/fatal.h"
#include "platform/replace.h"
#include "platform/testhook.h"
#include "platform/text.h"

namespace nodeupdate {

std::string ReadInput(const std::string& path, std::size_t limit, std::string* bytes) {
  std::string real;
  if (!platform::ResolvePath(path, platform::EntryKind::kFile, &real)) return "it is not there";
  if (!platform::ResolvePath(path, platform::EntryKind::kRegularFile, &real)) return "it is not a regular file";
  platform::DosFile f;
  if (int err = platform::OpenForRead(real, &f); err != 0)
    return "it cannot be opened (DOS error " + platform::NumberText(err) + ")";
  int64_t size = platform::SizeOrDie(f);
  if (static_cast<uint64_t>(size) > limit) {
    platform::CloseQuiet(f);
    return "it is larger than " + platform::NumberText(static_cast<long long>(limit >> 20)) + " MiB";
  }
  bytes->resize(static_cast<std::size_t>(size));
  bytes->resize(platform::ReadOrDie(f, bytes->data(), bytes->size()));
  platform::CloseQuiet(f);
  return "";
}

void WriteList(const std::string& path, std::string_view list) {
  platform::ReplacingFile out;
  if (int err = platform::CreateReplacing(path, &out); err != 0)
    platform::RuntimeError(err, "cannot create " + path);
  platform::WriteOrDie(out.file, list.data(), list.size());
  platform::WriteOrDie(out.file, "\x1a", 1);
  platform::TestStopPoint(kStopBeforeRename);
  platform::CommitReplacingOrDie(out);
}

}  // namespace nodeupdate
