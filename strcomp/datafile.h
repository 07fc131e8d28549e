// STRCOMP's writer of a group's string data file (the format is in
// formats/string_data.h): DataFile writes the file as bytes, buffering the
// bodies; the directory is written once when the file is created (all zero)
// and once at the end. From the first full buffer on, the buffers are
// written by a thread of the file's own while the next one fills (and, where
// the file replaces one, their writeback to the disk is started as they are
// written, which the rename would otherwise start for the whole file at
// once); the first write that fails there is seen at the next hand-over or
// at DataWritesDone. The file is built under a temporary name and replaces
// the previous data file only when it is complete (platform/replace.h): a
// compile that fails leaves the previous file as it was.
#ifndef STRCOMP_DATAFILE_H_
#define STRCOMP_DATAFILE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/string_data.h"
#include "platform/dosfile.h"
#include "platform/replace.h"

namespace strcomp {

// The bytes appended before they are written, at most.
inline constexpr std::size_t kPendingLimit = 1024 * 1024;

struct DataWriter;  // the thread that writes full buffers (datafile.cc)

struct DataFile {
  platform::ReplacingFile output;  // the new file under its temporary name
  std::string name;            // the name shown in messages
  std::vector<char> pending;   // kPendingLimit bytes, the first pending_size not yet written
  std::size_t pending_size = 0;
  int64_t size = 0;            // bytes in the file, pending ones included
  int64_t max_size = INT32_MAX;  // body offsets are 32-bit signed
  // The first write that failed, or the size passed ("cannot write NAME:
  // file would pass N bytes"); nothing more is written after it.
  platform::Failure failure;
  bool replaces = false;  // a file of the name was there when it was created
  int64_t handovers = 0;  // buffers given to the thread (each after the one before was written)
  std::shared_ptr<DataWriter> writer;  // started at the second full buffer
  DataFile();
  ~DataFile();
  // The thread writes through output.file: the file stays where it is.
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
};

// Starts the new file (to replace one of that name under any case) and
// writes an empty directory to it at once.
platform::Failure CreateDataFile(std::string_view name, DataFile* f);

// Appends n bytes at the end. A file that would grow past max_size is a disk
// write error. AppendData, FlushData and WriteDirectory keep a failure in
// f.failure.
void AppendData(DataFile& f, const char* p, std::size_t n);
// The same, inline where the bytes fit in the pending ones (called for
// every few bytes of the bodies).
inline void AppendPending(DataFile& f, const char* p, std::size_t n) {
  if (n <= kPendingLimit - f.pending_size && f.size + static_cast<int64_t>(n) <= f.max_size && !f.failure) {
    std::memcpy(f.pending.data() + f.pending_size, p, n);
    f.pending_size += n;
    f.size += static_cast<int64_t>(n);
    return;
  }
  AppendData(f, p, n);
}
// Appends n bytes and CR LF after them.
inline void AppendLine(DataFile& f, const char* p, std::size_t n) {
  if (n + 2 <= kPendingLimit - f.pending_size && f.size + static_cast<int64_t>(n + 2) <= f.max_size && !f.failure) {
    char* to = f.pending.data() + f.pending_size;
    std::memcpy(to, p, n);
    to[n] = '\r';
    to[n + 1] = '\n';
    f.pending_size += n + 2;
    f.size += static_cast<int64_t>(n + 2);
    return;
  }
  AppendData(f, p, n);
  AppendData(f, "\r\n", 2);
}

// Writes the pending bytes, or hands them to the file's thread.
void FlushData(DataFile& f);

// Whether bytes handed to the file's thread may still be unwritten.
bool DataWriting(const DataFile& f);

// Waits until the file's thread has written what it was given; false, with
// the failure in f.failure, when a write failed.
bool DataWritesDone(DataFile& f);

// Writes d over the directory at the start of the file.
void WriteDirectory(DataFile& f, const formats::SlotDirectory& d);

// Writes the pending bytes, closes the file and puts it in place.
platform::Failure CloseData(DataFile& f);

// Closes the file and drops it: the previous data file stays.
void DiscardData(DataFile& f);

}  // namespace strcomp

#endif  // STRCOMP_DATAFILE_H_
