// Buffered reading of DOS text files, line by line: a carriage return (and a
// line feed right after it) ends a line, a Ctrl-Z or the physical end ends
// the file, the last line needs no line end, and only the first 255
// characters of a line are kept (the rest is passed over to the line end).
// With lf_ends_line a lone line feed ends a line too; otherwise it is line
// content. A file saved on Linux (no carriage return at all) can be told
// apart and read by its line feeds, and a UTF-8 byte-order mark at its start
// passed over. Memory stays at one buffer whatever the file holds.
#ifndef PLATFORM_TEXTFILE_H_
#define PLATFORM_TEXTFILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfile.h"
#include "platform/fatal.h"

namespace platform {

struct TextFile {
  DosFile file;
  bool lf_ends_line = false;
  std::vector<char> buf;
  std::size_t pos = 0;
  std::size_t len = 0;
  bool physical_end = false;
  bool no_cr = false;       // known to hold no carriage return before its end
  std::size_t ctrl_z = 0;   // the first Ctrl-Z in the buffer, or len
  int64_t offset = 0;  // byte position of the next unread character
  // When set, a failed read is kept here and taken as the file's end
  // instead of ending the run (a reader on a thread of its own).
  RunFailure* read_failure = nullptr;
};

// Opens name read-only as a text file; returns a DOS error number or 0.
int OpenText(std::string_view name, TextFile* t, bool lf_ends_line = false);

// True when no character is left or the next one is Ctrl-Z.
bool TextEof(TextFile& t);

// Reads one line into *line (at most 255 characters kept), reusing its
// storage (no allocation per line). *consumed, when given, receives the
// number of bytes the line took in the file, line end included.
void ReadTextLineInto(TextFile& t, std::string* line, int64_t* consumed = nullptr);
// The same as a view, valid until the next read: into the file's buffer when
// the whole line and its line end lie in it, otherwise into *scratch.
std::string_view ReadTextLineView(TextFile& t, std::string* scratch, int64_t* consumed = nullptr);
// The buffered part of ReadTextLineView: reads the next line as a view into
// the buffer when the line and its line end lie wholly in it; false, with
// nothing read, otherwise. It never refills the buffer, so the views it gave
// stay valid until another read or TextEof does. *consumed receives the bytes the line took,
// line end included.
bool ReadBufferedLine(TextFile& t, std::string_view* line, std::size_t* consumed);

// Called right after OpenText: when the file holds no carriage return
// before its end (or its Ctrl-Z), a line feed ends a line from now on, and
// true is returned; a file with carriage returns keeps its line rule. A file
// with carriage returns in its first buffer costs nothing more; one without
// is looked through once, ahead of the reading.
bool UseLfWhereNoCr(TextFile& t);

// Called before the first line is read: passes over a UTF-8 byte-order mark
// (EF BB BF) at the very start of the file; true when there was one.
bool SkipByteOrderMark(TextFile& t);

void CloseText(TextFile& t);

}  // namespace platform

#endif  // PLATFORM_TEXTFILE_H_
