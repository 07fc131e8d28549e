#include "strcomp/datafile.h"

#include <fcntl.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/doserror.h"
#include "platform/signals.h"

namespace strcomp {

// One buffer at a time, written by a thread of its own at the file's end.
struct DataWriter {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<char> buffer;  // the bytes given, while busy
  bool busy = false;
  bool quit = false;
  bool start_writeback = false;
  int64_t written = 0;  // bytes of the file written before the buffer
  platform::Failure failure;  // the first write that failed
  std::thread thread;
};

namespace {

// Writes the bytes unless a write failed before; keeps the first failure.
void Write(DataFile& f, const void* p, std::size_t n) {
  if (!f.failure) f.failure = platform::WriteFile(f.output.file, p, n);
}

void WriterLoop(DataWriter* w, platform::DosFile* file) {
  platform::UseSignalStackOnThisThread();
  std::unique_lock<std::mutex> hold(w->lock);
  for (;;) {
    w->changed.wait(hold, [w] { return w->busy || w->quit; });
    if (!w->busy) return;
    hold.unlock();
    platform::Failure f = platform::WriteFile(*file, w->buffer.data(), w->buffer.size());
#if defined(SYNC_FILE_RANGE_WRITE)
    // The pages just written go to the disk from now on, not all at the
    // rename over the old file.
    if (!f && w->start_writeback)
      sync_file_range(file->fd, w->written, static_cast<off_t>(w->buffer.size()), SYNC_FILE_RANGE_WRITE);
#endif
    hold.lock();
    if (f && !w->failure) w->failure = std::move(f);
    w->written += static_cast<int64_t>(w->buffer.size());
    w->busy = false;
    w->changed.notify_all();
  }
}

// Waits for the thread to be idle; false when a write of it failed (the
// failure then in f.failure).
bool WaitWriter(DataFile& f) {
  if (!f.writer) return !f.failure;
  DataWriter& w = *f.writer;
  std::unique_lock<std::mutex> hold(w.lock);
  w.changed.wait(hold, [&w] { return !w.busy; });
  if (w.failure && !f.failure) f.failure = w.failure;
  return !f.failure;
}

void StopWriter(DataFile& f) {
  if (!f.writer) return;
  WaitWriter(f);
  {
    std::lock_guard<std::mutex> hold(f.writer->lock);
    f.writer->quit = true;
  }
  f.writer->changed.notify_all();
  f.writer->thread.join();
  f.writer.reset();
}

// Hands the pending bytes to the file's thread, starting it the first time.
void HandOver(DataFile& f) {
  if (!f.writer) {
    f.writer = std::make_shared<DataWriter>();
    f.writer->start_writeback = f.replaces;
    f.writer->written = f.size - static_cast<int64_t>(f.pending_size);
    f.writer->buffer.resize(kPendingLimit);
    f.writer->thread = std::thread(WriterLoop, f.writer.get(), &f.output.file);
  }
  if (!WaitWriter(f)) return;
  DataWriter& w = *f.writer;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    w.buffer.resize(kPendingLimit);
    w.buffer.swap(f.pending);
    w.buffer.resize(f.pending_size);
    w.busy = true;
  }
  ++f.handovers;
  w.changed.notify_all();
  f.pending.resize(kPendingLimit);
  f.pending_size = 0;
}

}  // namespace

DataFile::DataFile() = default;
DataFile::~DataFile() { StopWriter(*this); }

bool DataWriting(const DataFile& f) {
  if (!f.writer) return false;
  std::lock_guard<std::mutex> hold(f.writer->lock);
  return f.writer->busy;
}

bool DataWritesDone(DataFile& f) { return WaitWriter(f); }

platform::Failure CreateDataFile(std::string_view name, DataFile* f) {
  StopWriter(*f);
  f->name = std::string(name);
  f->replaces = platform::FileExists(name);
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
  if (f.pending_size + n > kPendingLimit) {
    // A full buffer: the file's thread writes it while the next one fills.
    if (f.pending_size > 0) HandOver(f);
    if (f.failure) return;
  }
  if (n >= kPendingLimit) {
    if (!WaitWriter(f)) return;
    Write(f, p, n);
  } else {
    std::memcpy(f.pending.data() + f.pending_size, p, n);
    f.pending_size += n;
  }
  f.size += static_cast<int64_t>(n);
}

void FlushData(DataFile& f) {
  if (!WaitWriter(f)) return;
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
  StopWriter(f);
  if (f.failure) return f.failure;
  return platform::CommitReplacing(f.output);
}

void DiscardData(DataFile& f) {
  StopWriter(f);
  f.pending_size = 0;
  platform::AbandonReplacing(f.output);
}

}  // namespace strcomp
