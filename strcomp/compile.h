// The group compiler: reads a group's definition file (and, for a message
// group, its default-definition file) line by line and writes the group's
// string data file, streaming each body line to it as it is read. The
// errors the compilation reports itself come back to the caller as a status.
//
// A definition is a header line "*NAME" or "*!NAME" (trimmed; the name in any
// case, nothing else on the line), its body lines taken as read, and a line
// that trims to "*". A body line ending in "@@@" joins the next one without a
// line end; every other body line ends with CR LF. A line ends at a carriage
// return (a line feed right after it belongs to the line end); in a file
// without any carriage return, at a line feed.
#ifndef STRCOMP_COMPILE_H_
#define STRCOMP_COMPILE_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/textfile.h"
#include "strcomp/datafile.h"

namespace strcomp {

// A line read outside a definition.
struct HeaderLine {
  bool is_header = false;
  bool bang = false;  // "!" directly after the "*"
  std::string_view text;  // the rest after "*" and any "!", as written (a view into the line)
};
HeaderLine ParseHeaderLine(std::string_view line);

// A line read inside a body.
struct BodyLine {
  bool terminator = false;  // the line trims to "*"
  std::string_view text;    // the body bytes it gives (a view into the line)
  bool line_end = true;     // CR LF follows the text
};
BodyLine ParseBodyLine(std::string_view line);

// Opens a definition or default-definition file for reading (a failure when
// it cannot be opened or its first look fails): one saved without any
// carriage return is read by its line feeds, and a byte-order mark before
// its first line is passed over. A large one is read a buffer ahead.
platform::Failure OpenDefinitionFile(const std::string& name, platform::TextFile* source);

// The program-wide files: the source text file, used in turn for the
// definition and the default-definition file, and the data file.
struct CompileFiles {
  platform::TextFile source;
  DataFile data;
};

// The source files of a group, its name given in upper case: the definition
// file ("MSTRMSG.TXT") and the default-definition file of a message group, a
// name ending in "MSG" ("MSTRDEF.TXT"; empty for the other groups).
std::string DefinitionFileName(std::string_view group);
std::string DefaultDefinitionFileName(std::string_view group);

// Where the compiler's console lines go, one line a call (the program:
// platform::ConsoleLine).
using ConsoleLines = std::function<void(std::string_view line)>;

// What a group's compile ends with: ok, or the compile error that stopped it
// (the text after "[> ERROR: "). After an error both files are closed, and
// the new data file is dropped: the previous one stays.
struct CompileStatus {
  std::string error;
  platform::Failure failure;  // a failed file operation, which ends the run
  bool ok() const { return error.empty() && !failure; }
};

// Compiles the group into <group>.DAT, writing its console lines to console.
// A failed file operation comes back in the status's failure.
[[nodiscard]] CompileStatus CompileGroup(std::string_view group, CompileFiles& files,
                                         const ConsoleLines& console);

// Whether the definition file of at least one group is in the current
// directory.
bool AnyDefinitionFile();
// The line that says none is: "no definition file in DIR (looked for
// MSTRMSG.TXT, ..., in any letter case)", DIR the current directory.
std::string NoDefinitionFileText();
// The exit code of a compile that found no definition file (nothing is
// written).
inline constexpr int kNoDefinitionFileExitCode = 1;

// Compiles, in the fixed order of the groups, every group whose definition
// file is in the current directory; stops at the first compile error.
[[nodiscard]] CompileStatus CompileGroups(CompileFiles& files, const ConsoleLines& console);

// The console line of a compile error, and the exit code it ends the run with.
std::string CompileErrorLine(const CompileStatus& status);
inline constexpr int kCompileErrorExitCode = 1;

}  // namespace strcomp

#endif  // STRCOMP_COMPILE_H_
