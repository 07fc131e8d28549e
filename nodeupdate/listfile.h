// The files nodeupdate reads and writes in the nodelist directory: inputs
// read whole (regular files only, never blocking, up to a size limit) and
// new lists written whole under a temporary name, with CR LF line ends and
// a Ctrl-Z at the end, read back and checked, and renamed into place only
// once the bytes on disk are a good list of their day.
#ifndef NODEUPDATE_LISTFILE_H_
#define NODEUPDATE_LISTFILE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodediff.h"
#include "platform/failure.h"
#include "platform/dosfile.h"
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

// A large input's bytes mapped, unmapped when it goes. The file must not
// shrink while it is mapped.
struct MappedInput {
  platform::MappedFile map;
  MappedInput() = default;
  MappedInput(const MappedInput&) = delete;
  MappedInput& operator=(const MappedInput&) = delete;
  ~MappedInput() { platform::Unmap(map); }
};

// A text held in memory: a file's bytes as read, or bytes unpacked or
// made, and the part of them that is the text.
struct HeldText {
  platform::WholeFile read;  // a file's bytes
  MappedInput mapped;        // or a large file's, mapped
  std::string made;          // unpacked or normalized bytes
  std::string_view text;
};

// Inputs of at least this size are mapped rather than read.
inline constexpr std::size_t kMapFromBytes = std::size_t{1} << 20;

// Reads the file at path whole into in->read (or maps it into in->mapped
// from kMapFromBytes on, where it can be), in->text viewing it. *why is
// "" or why it cannot be read (absent, not a regular file, refused, larger
// than limit); a disk error in the look, the open or the read is a failure.
platform::Failure ReadInput(const std::string& path, std::size_t limit, HeldText* in, std::string* why);

// Pieces up to a quarter of this size are gathered into one write; larger
// ones are written alone.
inline constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;

// Each write of a new list is read back at once, this much at a time, and
// checked, while the page cache and the processor's caches still hold it.
inline constexpr std::size_t kReadBackBytes = std::size_t{256} << 10;

// Hands the pieces to write as writes of at most buffer bytes gathered from
// small pieces, or one large piece alone, so that the bytes arrive in the
// pieces' order whatever their sizes.
void WritePieces(const formats::Pieces& pieces, std::size_t buffer, const std::function<void(std::string_view)>& write);

// A new list's file as it was read back before it was renamed into place.
struct WrittenList {
  formats::ListCheck check;  // of its bytes, the Ctrl-Z at the end left out
  bool ends_with_ctrl_z = false;
  bool in_place = false;  // it was good and is renamed into place
  // A good list: its CRC matches its first line, which names day.
  bool Good(int day) const { return check.Ok() && check.header_day == day && ends_with_ctrl_z; }
};

// Writes the list's pieces (in the in-memory form, lines ended CR LF) and a
// Ctrl-Z under a temporary name for path, reads that file back and checks
// it, and replaces a file of that name under any case with it only when it
// is a good list of day; otherwise the temporary goes and the old file
// stays. A failed file operation is the failure given back, and leaves the
// old file as it was. *written: the list as written and read back.
platform::Failure WriteList(const std::string& path, const formats::Pieces& pieces, int day, WrittenList* written);

}  // namespace nodeupdate

#endif  // NODEUPDATE_LISTFILE_H_
