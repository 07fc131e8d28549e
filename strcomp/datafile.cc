#include "strcomp/datafile.h"

#include <cerrno>
#include <cstring>

#include "platform/fatal.h"

namespace strcomp {

namespace {

constexpr std::size_t kPendingLimit = 1024 * 1024;

}  // namespace

void OpenFailed(int code, const std::string& what) { platform::RuntimeErrorCode(code, platform::IoOp::kOpen, what); }

void CreateDataFile(std::string_view name, DataFile* f) {
  f->name = std::string(name);
  f->pending.clear();
  f->pending.reserve(kPendingLimit);
  f->size = 0;
  platform::CreateReplacingOrDie(name, &f->output);
  unsigned char image[formats::kDirectorySize];
  formats::EncodeDirectory(formats::SlotDirectory{}, image);
  platform::WriteOrDie(f->output.file, image, sizeof image);
  f->size = formats::kDirectorySize;
}

void AppendData(DataFile& f, const char* p, std::size_t n) {
  if (n == 0) return;
  if (f.size + static_cast<int64_t>(n) > f.max_size)
    platform::RuntimeError(platform::kDiskWriteError, "cannot write " + f.name,
                           "file would pass " + std::to_string(f.max_size) + " bytes");
  if (f.pending.size() + n > kPendingLimit) FlushData(f);
  if (n >= kPendingLimit) {
    platform::WriteOrDie(f.output.file, p, n);
  } else {
    f.pending.insert(f.pending.end(), p, p + n);
  }
  f.size += static_cast<int64_t>(n);
}

void FlushData(DataFile& f) {
  if (f.pending.empty()) return;
  platform::WriteOrDie(f.output.file, f.pending.data(), f.pending.size());
  f.pending.clear();
}

void WriteDirectory(DataFile& f, const formats::SlotDirectory& d) {
  FlushData(f);
  unsigned char image[formats::kDirectorySize];
  formats::EncodeDirectory(d, image);
  platform::SeekOrDie(f.output.file, 0);
  platform::WriteOrDie(f.output.file, image, sizeof image);
  platform::SeekOrDie(f.output.file, f.size);
}

void CloseData(DataFile& f) {
  FlushData(f);
  platform::CommitReplacingOrDie(f.output);
}

void DiscardData(DataFile& f) {
  f.pending.clear();
  platform::AbandonReplacing(f.output);
}

}  // namespace strcomp
