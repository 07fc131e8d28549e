// The group compiler: reads a group's definition file (and, for a message
// group, its default-definition file) line by line and writes the group's
// string data file, streaming each body line to it as it is read. Also the
// one exit for the errors the compilation reports itself.
//
// A definition is a header line "*NAME" or "*!NAME" (trimmed; the name in any
// case, nothing else on the line), its body lines taken as read, and a line
// that trims to "*". A body line ending in "@@@" joins the next one without a
// line end; every other body line ends with CR LF. A line ends at a carriage
// return (a line feed right after it belongs to the line end); in a file
// without any carriage return, at a line feed.
#ifndef STRCOMP_COMPILE_H_
#define STRCOMP_COMPILE_H_

#include <string>
#include <string_view>

#include "platform/textfile.h"
#include "strcomp/datafile.h"

namespace strcomp {

// A line read outside a definition.
struct HeaderLine {
  bool is_header = false;
  bool bang = false;  // "!" directly after the "*"
  std::string text;   // the rest after "*" and any "!", as written
};
HeaderLine ParseHeaderLine(std::string_view line);

// A line read inside a body.
struct BodyLine {
  bool terminator = false;  // the line trims to "*"
  std::string_view text;    // the body bytes it gives (a view into the line)
  bool line_end = true;     // CR LF follows the text
};
BodyLine ParseBodyLine(std::string_view line);

// Opens a definition or default-definition file for reading (ending the run
// with "Runtime error " when it cannot be opened): one saved without any
// carriage return is read by its line feeds, and a byte-order mark before
// its first line is passed over.
void OpenDefinitionFile(const std::string& name, platform::TextFile* source);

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

// Compiles the group into <group>.DAT, writing its console lines.
void CompileGroup(std::string_view group, CompileFiles& files);

// Closes both files (the new data file is dropped: the previous one stays),
// writes "[> ERROR: " and message, gives the console colour back and ends
// the run with exit code 1.
[[noreturn]] void FatalError(CompileFiles& files, const std::string& message);

inline constexpr int kFatalErrorExitCode = 1;

}  // namespace strcomp

#endif  // STRCOMP_COMPILE_H_
