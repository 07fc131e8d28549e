// The files nodeupdate reads and writes in the nodelist directory: inputs
// read whole (regular files only, never blocking, up to a size limit) and
// new lists written whole under a temporary name and renamed into place
// only once complete, with CR LF line ends and a Ctrl-Z at the end.
#ifndef NODEUPDATE_LISTFILE_H_
#define NODEUPDATE_LISTFILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wholefile.h"

namespace nodeupdate {

// The largest file read: a real weekly list is about 3 MB.
inline constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

// The prefix of nodeupdate's temporary files and the name of its lock file,
// both in the nodelist directory.
inline constexpr char kTempPrefix[] = ".NODEUPDATE-";
inline constexpr char kLockFileName[] = ".NODEUPDATE.LCK";

// The test stop point between a new list's last byte and its rename.
inline constexpr char kStopBeforeRename[] = "nodeupdate-rename";

// A text held in memory: a file's bytes as read, or bytes unpacked or
// made, and the part of them that is the text.
struct HeldText {
  platform::WholeFile read;  // a file's bytes
  std::string made;          // unpacked or normalized bytes
  std::string_view text;
};

// Reads the file at path whole into in->read, in->text viewing it. Gives ""
// or why it cannot be read (absent, not a regular file, refused, larger than
// limit); a disk error in the look, the open or the read ends the run with a
// Runtime error.
std::string ReadInput(const std::string& path, std::size_t limit, HeldText* in);

// Writes the list's pieces (in the in-memory form, lines ended CR LF) and a
// Ctrl-Z as the file path, replacing a file of that name under any case
// only once the new one is complete. A failure ends the run with a Runtime
// error and leaves the old file as it was.
void WriteList(const std::string& path, const std::vector<std::string_view>& pieces);

}  // namespace nodeupdate

#endif  // NODEUPDATE_LISTFILE_H_
