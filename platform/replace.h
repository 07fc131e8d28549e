// An output that replaces its target whole. The new contents are written to
// a temporary file of the program's own in the target's directory (see
// tempfiles.h), and only when they are complete is that file renamed over the
// target: until then readers see the old file whole, and a run that fails or
// is ended by a signal leaves the old file exactly as it was (no fsync: after
// a power cut the file may be the old one, the new one, or, depending on the
// file system, the new name with contents not yet on the disk).
//
// The new file takes the old one's permission bits (and group, where the
// system allows). A target that is a symbolic link to a regular file
// replaces that file, in its own directory, and the link stays. A target
// that is a symbolic link to nothing (a name that does not exist, or links
// that lead round in a loop) is refused: no file is ever made through a
// link, where it would land wherever the link points, outside the
// directory. A target that is, or links to, anything else but a regular
// file (a device such as /dev/full or /dev/null, a FIFO) is never replaced:
// it is opened as it is and written through. Names are matched without
// regard to case: an existing file under another case is the one replaced,
// and a new file gets the name as given.
//
// Putting the first output of a run in place holds the ending signals for
// the rest of the run (signals.h): a run that has replaced a file ends with
// its own exit code, never by a signal.
#ifndef PLATFORM_REPLACE_H_
#define PLATFORM_REPLACE_H_

#include <string>
#include <string_view>

#include "platform/dosfile.h"
#include "platform/failure.h"

namespace platform {

struct ReplacingFile {
  DosFile file;        // open for reading and writing: the temporary, or the target itself
  std::string target;  // the file replaced at the end
  bool through = false;  // the target is no regular file and is written directly
  // When CreateReplacing refused the name for what it is (a symbolic link to
  // nothing): why, in words that follow the name ("it is a symbolic link to
  // ../x, which does not exist"). Empty for a failure of the system, which
  // errno tells.
  std::string refusal;
};

// The test stop point (testhook.h) right after the first output of a run is
// put in place.
inline constexpr char kStopReplaced[] = "replaced";

// Starts the output for name, empty. A failure ("cannot create NAME") has
// as its code the DOS error number of why it cannot be: 5 when the existing
// file is read-only or a directory, when the name is a symbolic link to
// nothing (out->refusal and the failure's reason say so), or when the
// temporary cannot be made in its directory; 3 when the directory is
// missing. errno still tells why.
Failure CreateReplacing(std::string_view name, ReplacingFile* out);

// The failure CreateReplacing would give when name is a symbolic link to
// nothing; none otherwise. For a program with several outputs: such a name
// then stops the run before the first of them is written.
Failure RefuseLinkToNothing(std::string_view name);

// Closes the output and puts it in place of the target. On a failure the
// temporary is removed and the target stays.
Failure CommitReplacing(ReplacingFile& out);

// Closes the output and removes the temporary: the target stays as it was.
void AbandonReplacing(ReplacingFile& out);

}  // namespace platform

#endif  // PLATFORM_REPLACE_H_
