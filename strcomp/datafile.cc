#include "strcomp/datafile.h"

#include <cerrno>
#include <cstring>

#include "platform/doserror.h"

namespace strcomp {

namespace {

// Writes the bytes unless a write failed before; keeps the first failure.
void Write(DataFile& f, const void* p, std::size_t n) {
  if (!f.failure) f.failure = platform::WriteFile(f.output.file, p, n);
}

}  // namespace

platform::Failure CreateDataFile(std::string_view name, DataFile* f) {
  f->name = std::string(name);
  f->pending.resize(kPendingLimit);
  f->pending_size = 0;
  f->size = 0;
  f->failure = {};
  if (platform::Failure created = platform::CreateReplacing(name, &f->output)) return created;
  unsigned char image[formats::kDirectorySize];
  formats::EncodeDirectory(formats::SlotDirectory{}, image);
  Write(*f, image, sizeof image);
  f->size = formats::kDirectorySize;
  return f->failure;
}

void AppendData(DataFile& f, const char* p, std::size_t n) {
  if (n == 0 || f.failure) return;
  if (f.size + static_cast<int64_t>(n) > f.max_size) {
    f.failure = {platform::kDiskWriteError, "cannot write", f.name,
                 "file would pass " + std::to_string(f.max_size) + " bytes"};
    return;
  }
  if (f.pending_size + n > kPendingLimit) FlushData(f);
  if (n >= kPendingLimit) {
    Write(f, p, n);
  } else {
    std::memcpy(f.pending.data() + f.pending_size, p, n);
    f.pending_size += n;
  }
  f.size += static_cast<int64_t>(n);
}

void FlushData(DataFile& f) {
  if (f.pending_size == 0) return;
  Write(f, f.pending.data(), f.pending_size);
  f.pending_size = 0;
}

void WriteDirectory(DataFile& f, const formats::SlotDirectory& d) {
  FlushData(f);
  unsigned char image[formats::kDirectorySize];
  formats::EncodeDirectory(d, image);
  if (!f.failure) f.failure = platform::SeekFile(f.output.file, 0);
  Write(f, image, sizeof image);
  if (!f.failure) f.failure = platform::SeekFile(f.output.file, f.size);
}

platform::Failure CloseData(DataFile& f) {
  FlushData(f);
  if (f.failure) return f.failure;
  return platform::CommitReplacing(f.output);
}

void DiscardData(DataFile& f) {
  f.pending_size = 0;
  platform::AbandonReplacing(f.output);
}

}  // namespace strcomp
