// DOS file services on POSIX. Names are matched without regard to case in
// every directory of a path (an exact-case match first), "\" is accepted as a
// path separator, a file without any write permission bit stands for the DOS
// read-only attribute, and failures come back as DOS error numbers.
//
// Every call that can fail gives back a platform::Failure (failure.h): the
// Open/Create functions one whose code is the DOS error number the program
// tests on the spot, the others one for the "Runtime error N" line that
// ends the run once the failure has travelled up to the program's main.
#ifndef PLATFORM_DOSFILE_H_
#define PLATFORM_DOSFILE_H_

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace platform {

// "\" becomes "/"; nothing else changes.
std::string NativePath(std::string_view dos_path);

enum class EntryKind { kAny, kFile, kRegularFile, kDirectory };

// The real path of an existing entry whose components match path without
// regard to case. kFile never matches a directory, kRegularFile only a
// regular file (no device, FIFO or socket), kDirectory only a directory.
// Returns 0, ENOENT when there is none (always for a path holding a NUL),
// or the errno of a look along the path that failed otherwise (EIO, EACCES),
// which is no proof that the entry is missing.
int ResolveEntry(std::string_view path, EntryKind kind, std::string* real);
// ResolveEntry as a yes or no, with errno set to its answer.
bool ResolvePath(std::string_view path, EntryKind kind, std::string* real);

// A regular file of that name exists: the only kind of file read. A device,
// a FIFO or a socket counts as absent. A look that failed (a disk error)
// proves nothing missing: it gives true, and opening the file then tells
// the failure.
bool FileExists(std::string_view path);
// Why a file to be read could not be opened, for a message: "not a regular
// file" for an existing entry of that name that is none (a device, a FIFO, a
// socket, a directory), otherwise the system's text for err (for ENOENT when
// err is 0).
std::string OpenFailureText(std::string_view path, int err);

// A directory of that name exists (true too when the look failed).
bool DirExists(std::string_view path);

// The path to create for path: the real name of an existing non-directory of
// that name under any case, otherwise path with its directory resolved; ""
// for a path holding a NUL.
std::string NameForCreate(std::string_view path);

// True when the existing file at real_path has no write permission bit.
bool IsReadOnly(const std::string& real_path);

// An open file, owned: it moves but is never copied, and it is closed, any
// failure ignored, when it goes out of scope (CloseFile tells a failed close
// where that matters).
struct DosFile {
  int fd = -1;
  std::string path;  // the real path opened
  int64_t size_at_open = 0;  // OpenForRead: the file's size when it was opened
  DosFile() = default;
  DosFile(DosFile&& other) noexcept
      : fd(other.fd), path(std::move(other.path)), size_at_open(other.size_at_open) {
    other.fd = -1;
  }
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();
};

// Opens an existing regular file read-only, never blocking: anything else
// (a FIFO, a device such as /dev/zero) counts as absent (2, or 3 when its
// directory is missing), closing first any file f held. The look that
// checks the open file also gives its size (size_at_open), so that a reader
// needs no second look to measure it. A failure is "cannot open NAME" with
// the DOS number as its code; errno still tells why.
Failure OpenForRead(std::string_view name, DosFile* f);
// Opens an existing file for reading and writing, keeping its contents.
Failure OpenForUpdate(std::string_view name, DosFile* f);
// Creates the file empty, replacing a file of that name under any case;
// never makes a file through a symbolic link to nothing (5). A failure is
// "cannot create NAME".
Failure CreateFile(std::string_view name, DosFile* f);

// Writes all n bytes to fd, retrying after interruptions; false on failure,
// with errno telling why (a write that stores nothing gives ENOSPC). Calls
// nothing but write, so a signal handler may use it.
bool WriteAll(int fd, const void* p, std::size_t n);
inline bool WriteAll(int fd, std::string_view bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

// Reads from fd until n bytes are read or the file ends, retrying after
// interruptions; the count read (short only at the end), or -1 with errno
// telling why.
int64_t ReadUpTo(int fd, void* p, std::size_t n);

// Reads up to n bytes from the file position; *got receives the count read
// (short only at the end, 0 there). A failure is "cannot read PATH".
Failure ReadFile(DosFile& f, void* buf, std::size_t n, std::size_t* got);
// Reads up to n bytes at byte position pos, leaving the file position where
// it was; returns the count read (short only at the end), or -1 with errno
// set when the read fails.
int64_t ReadAt(const DosFile& f, int64_t pos, void* buf, std::size_t n);

// A whole open file mapped read-only into memory, for readers that jump
// about in a large file (a binary search) without a read for each look.
struct MappedFile {
  const unsigned char* data = nullptr;  // nullptr when not mapped
  std::size_t size = 0;
};
// Maps the first size bytes of the file; false (nothing mapped) when the
// system refuses or size is 0.
bool MapReadOnly(const DosFile& f, std::size_t size, MappedFile* m);
void Unmap(MappedFile& m);
// Writes all n bytes; a short write is a disk write error (101). A failure
// is "cannot write PATH".
Failure WriteFile(DosFile& f, const void* buf, std::size_t n);
// Writes the pieces one after the other, as WriteFile would write them
// joined (at most IOV_MAX of them): "cannot write PATH".
Failure WriteFileGather(DosFile& f, const struct iovec* pieces, int count);
// Moves the file position to pos: "cannot seek in PATH".
Failure SeekFile(DosFile& f, int64_t pos);
// The file's length into *size: "cannot measure PATH".
Failure FileSize(const DosFile& f, int64_t* size);
// Closes the file, telling a failed close: "cannot close PATH" (a read
// error for a file only read). Nothing to do for a file not open.
Failure CloseFile(DosFile& f);
// Closes and ignores any failure.
void CloseQuiet(DosFile& f);

}  // namespace platform

#endif  // PLATFORM_DOSFILE_H_
