// A regular file read whole into memory, the one way every tool does it:
// opened as OpenForRead opens (read-only, never blocking, regular files
// only), an optional size limit, and a failure given back as a value with
// its DOS error number and reason, so that each program words its own
// message and chooses its own exit.
#ifndef PLATFORM_WHOLEFILE_H_
#define PLATFORM_WHOLEFILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/dosfile.h"
#include "platform/failure.h"

namespace platform {

// A file's bytes as read. Not a std::string: its resize would clear the
// bytes before the read fills them.
struct WholeFile {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view bytes() const { return {data.get(), size}; }
};

// Where a whole-file read stopped.
enum class WholeFileFault {
  kNone,      // all read
  kOpen,      // the file could not be opened: absent, no regular file, ...
  kTooLarge,  // its size is over the limit; nothing read
  kRead,      // measuring or reading it failed after the open
  kClose,     // all read, but closing it failed
};

// How a whole-file read ended. For kOpen, failure.code is the number
// OpenForRead gave and failure.reason what OpenFailureText tells; for kRead
// and kClose, failure is what the "Runtime error" line for the call tells
// ("cannot measure F", "cannot read F", "cannot close F" with the real path).
struct WholeFileResult {
  WholeFileFault fault = WholeFileFault::kNone;
  int err = 0;  // the errno of the call that failed
  Failure failure;
};

inline constexpr std::size_t kNoSizeLimit = SIZE_MAX;

// Reads the open file f whole from its start (its file position is left
// alone): the bytes its size tells when measured, fewer if it ends sooner.
WholeFileResult ReadOpenFile(const DosFile& f, std::size_t limit, WholeFile* out);

// Opens name, reads it whole as ReadOpenFile does and closes it.
WholeFileResult ReadWholeFile(std::string_view name, std::size_t limit, WholeFile* out);

}  // namespace platform

#endif  // PLATFORM_WHOLEFILE_H_
