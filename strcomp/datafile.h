// STRCOMP's writer of a group's string data file (the format is in
// formats/string_data.h): DataFile writes the file as bytes, buffering the
// bodies; the directory is written once when the file is created (all zero)
// and once at the end.
#ifndef STRCOMP_DATAFILE_H_
#define STRCOMP_DATAFILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/string_data.h"
#include "platform/dosfile.h"

namespace strcomp {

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

// Writes d over the directory at the start of the file.
void WriteDirectory(DataFile& f, const formats::SlotDirectory& d);

// Writes the pending bytes and closes the file.
void CloseData(DataFile& f);

}  // namespace strcomp

#endif  // STRCOMP_DATAFILE_H_
