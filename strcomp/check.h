// The check of a directory's definition files ("strcomp --check"): they are
// read line by line as CompileGroup reads them, no data file is written, and
// what would not compile as the sysop meant is noted with the file and line:
// names that match no identifier (with the nearest known name), definitions
// that replace or repeat an earlier one of the same slot, identifiers of the
// other identifier set, body lines that look like the header of a known name
// (a forgotten "*" line), text in UTF-8 or Latin-1 where the board shows
// code page 437, and the compiler's own stops (a body without its "*" line,
// a body over the size limit, a missing default-definition file), and what
// the compiler drops without a word (the part of a body line past 255
// characters, a line behind a byte-order mark that is not the one at the
// file's start, read as a comment).
#ifndef STRCOMP_CHECK_H_
#define STRCOMP_CHECK_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "platform/fatal.h"

namespace strcomp {

struct CheckNote {
  std::string file;  // the name as it stands in the directory
  int line = 0;      // 1-based; 0 for the file as a whole
  std::string message;
};

// "FILE:LINE: message", or "FILE: message" for the file as a whole.
std::string NoteText(const CheckNote& note);

// The identifier nearest to name (upper-cased, by edit distance), preferring
// the given set on a tie; "" when none is near enough to be a likely typo.
std::string_view NearestIdentifier(std::string_view name, bool high_set);

// What a body line holds that the board would not show as written: UTF-8
// sequences, a byte-order mark, or a Latin-1 letter in a word (between two
// letters, at a word's end or start); "" when nothing.
std::string ForeignTextNote(std::string_view line);

// Where the notes go, one at a time as they are found (memory does not grow
// with their number).
using NoteSink = std::function<void(const CheckNote&)>;

// Checks every group whose definition file is in the current directory, in
// the order the compiler takes them; gives the number of notes. A failed
// file operation stops the check and is given in *failure (when given).
long CheckDefinitionFiles(const NoteSink& report, platform::Failure* failure = nullptr);

// The notes "strcomp --check" shows; a line counts the rest.
inline constexpr long kNotesShown = static_cast<long>(platform::kProblemsShown);

// "strcomp --check": the first kNotesShown notes on standard error, one a
// line, then a line with the count of the others; the exit code, 1 when
// there was any note, otherwise 0. A directory without any definition file
// gets the one note that says so. A failed file operation ends the check:
// it is given back for main to end the run with.
platform::RunEnd RunCheck();

}  // namespace strcomp

#endif  // STRCOMP_CHECK_H_
