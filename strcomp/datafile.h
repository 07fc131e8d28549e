// The string data file of a group: a 2-byte slot count (always 235) and 235
// seven-byte slot entries (body offset 32 bits, length 16 bits, flags 8 bits,
// little-endian), 1647 bytes in all, then the string bodies back to back.
// DataFile writes the file as bytes, buffering the bodies; the directory is
// written once when the file is created (all zero) and once at the end.
#ifndef STRCOMP_DATAFILE_H_
#define STRCOMP_DATAFILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfile.h"

namespace strcomp {

inline constexpr uint16_t kSlotCount = 235;
inline constexpr int kSlotEntrySize = 7;
inline constexpr int kDirectorySize = 2 + kSlotCount * kSlotEntrySize;  // 1647
inline constexpr int kMaxStringSize = 16384;
inline constexpr uint8_t kBangFlag = 1;

struct SlotEntry {
  int32_t offset = 0;  // 0: undefined; else the body's first byte in the file
  uint16_t length = 0;
  uint8_t flags = 0;
};

struct SlotDirectory {
  uint16_t count = kSlotCount;
  SlotEntry slots[kSlotCount];  // slot k is slots[k - 1]
};

// Writes the kDirectorySize bytes of d to out.
void EncodeDirectory(const SlotDirectory& d, unsigned char* out);
// Reads a directory from kDirectorySize bytes.
SlotDirectory DecodeDirectory(const unsigned char* in);

struct DataFile {
  platform::DosFile file;
  std::string name;            // the name shown in messages
  std::vector<char> pending;   // bytes appended but not yet written
  int64_t size = 0;            // bytes in the file, pending ones included
  int64_t max_size = INT32_MAX;  // body offsets are 32-bit signed
};

// Ends the run with "Runtime error <code>" for an open or create of what that
// failed with the DOS error code, giving the system's reason.
[[noreturn]] void OpenFailed(int code, const std::string& what);

// Creates the file (replacing one of that name under any case) and writes an
// empty directory to it at once. Ends the run on failure.
void CreateDataFile(std::string_view name, DataFile* f);

// Appends n bytes at the end. A file that would grow past max_size is a disk
// write error.
void AppendData(DataFile& f, const char* p, std::size_t n);

// Writes the pending bytes.
void FlushData(DataFile& f);

// Writes d over the first kDirectorySize bytes.
void WriteDirectory(DataFile& f, const SlotDirectory& d);

// Writes the pending bytes and closes the file.
void CloseData(DataFile& f);

}  // namespace strcomp

#endif  // STRCOMP_DATAFILE_H_
