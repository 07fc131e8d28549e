// The clean-up registry of temporary files. Every temporary file a run makes
// (a new output under its temporary name, a sort's run files) is registered
// when it is created and forgotten when it is renamed into place or removed.
// Whatever ends the run removes what is still registered: its normal end
// (at exit), a "Runtime error " exit, and every signal that ends it (the
// registry is fixed storage and its removal calls only unlink, so a signal
// handler may run it).
//
// Temporary names are the program's own: "<prefix><pid>-<tag><unique>" in
// the directory where the file belongs, for example
// ".KELMORN-4711-STEMP1-q3ZrTa", created exclusively. A run killed outright
// (SIGKILL, a power cut) leaves its temporaries behind; the next run removes
// those whose process no longer exists (RemoveStaleTempFiles).
#ifndef PLATFORM_TEMPFILES_H_
#define PLATFORM_TEMPFILES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How many temporary files may be registered at once, and their longest path.
inline constexpr std::size_t kMaxTempFiles = 1024;
inline constexpr std::size_t kMaxTempPath = 4096;

// Sets the start of every temporary name this program makes (".KELMORN-").
// The default is ".AMBREL-".
void SetTempPrefix(std::string_view prefix);
const std::string& TempPrefix();

// Registers path for removal; false when the registry is full or the path
// too long (the file is then not to be made). The first call also arranges
// the removal at exit.
bool RegisterTempFile(std::string_view path);
// Forgets path without removing it (it was renamed into place).
void ForgetTempFile(std::string_view path);
// Removes the file now and forgets it.
void RemoveTempFile(std::string_view path);
// Removes every registered file and forgets them all. Async-signal-safe.
void RemoveAllTempFiles();
// The number of files registered now.
std::size_t RegisteredTempFiles();

// Creates and registers a new temporary file in dir ("" for the current
// directory) named prefix, pid, "-", tag and a unique ending, exclusively,
// open for reading and writing, mode 0600. Gives the descriptor and the path
// in *path, or -1 with errno set.
int CreateTempFile(std::string_view dir, std::string_view tag, std::string* path);

// The names of the files in dir whose names have this program's temporary
// form and whose creating process no longer exists, in directory order.
std::vector<std::string> StaleTempFiles(std::string_view dir);

// Removes the files StaleTempFiles names. Gives how many were removed.
int RemoveStaleTempFiles(std::string_view dir);

}  // namespace platform

#endif  // PLATFORM_TEMPFILES_H_
