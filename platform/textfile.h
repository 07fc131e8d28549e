// Buffered reading of DOS text files, line by line: a carriage return (and a
// line feed right after it) ends a line, a Ctrl-Z or the physical end ends
// the file, the last line needs no line end, and only the first 255
// characters of a line are kept (the rest is passed over to the line end).
// With lf_ends_line a lone line feed ends a line too; otherwise it is line
// content. A file saved on Linux (no carriage return at all) can be told
// apart and read by its line feeds, and a UTF-8 byte-order mark at its start
// passed over. Memory stays at one buffer whatever the file holds. A read
// that fails is kept in the file's failure and ends the reading as the
// file's end would: a reader tests it once its lines are read.
#ifndef PLATFORM_TEXTFILE_H_
#define PLATFORM_TEXTFILE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dosfile.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace platform {

// The bytes a text file is read in at a time.
inline constexpr std::size_t kTextBufferSize = 64 * 1024;

struct TextReadAhead;  // a thread that reads the next buffer (textfile.cc)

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
  // A read that failed ("cannot read PATH"), taken as the file's end.
  Failure failure;
  std::shared_ptr<TextReadAhead> ahead;  // StartReadAhead
};

// Opens name read-only as a text file; a failure as OpenForRead gives it.
Failure OpenText(std::string_view name, TextFile* t, bool lf_ends_line = false);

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

// Passes over the lines that lie wholly in the buffer, one by one, while
// keep(line, used) takes them: line is the line as a view into the buffer
// (at most 255 characters), used the bytes it takes in the file with its
// line end. ReadBufferedLine is this loop taking one line. Returns the bytes passed over, back to back in the buffer; stops
// with the line keep refused unread, and before a line that ends at a
// Ctrl-Z or the buffer's end. Never refills the buffer. The loop for many
// short lines where one call a line would cost more than the line.
template <typename Keep>
std::string_view PassLinesWhile(TextFile& t, Keep&& keep);

// Passes over the lines, wholly in the buffer, that hold no byte c, and
// stops at the start of the first line that holds one, or that the buffer
// does not hold whole (a Ctrl-Z ends the file, as in the reading). Returns
// the bytes passed over. A reader that only looks for lines holding c skips
// the rest this way at the speed of memchr; the lines it stops at are read
// as always, so that the 255-character cut and the line ends apply to them.
// Never refills the buffer.
std::size_t SkipLinesWithout(TextFile& t, char c);

// Called right after OpenText: when the file holds no carriage return
// before its end (or its Ctrl-Z), a line feed ends a line from now on, and
// true is returned; a file with carriage returns keeps its line rule. A
// read or seek that fails on the way is kept in t.failure (false). A file
// with carriage returns in its first buffer costs nothing more; one without
// is looked through once, ahead of the reading.
bool UseLfWhereNoCr(TextFile& t);

// Called before the first line is read: passes over a UTF-8 byte-order mark
// (EF BB BF) at the very start of the file; true when there was one.
bool SkipByteOrderMark(TextFile& t);

// For a large file read from start to end: from now on the next buffer is
// read by a thread of the file's own while the reader works through the one
// it has (the reads the same, in the same order; a failed one comes when the
// reading gets to it). Nothing is started for a file of less than a few
// megabytes, which the reader gets through in the time a thread takes to
// start. SeekText and CloseText end the thread.
void StartReadAhead(TextFile& t);

// Closes the file, telling a failed close (the file closes itself otherwise).
Failure CloseText(TextFile& t);

// Moves the reading to offset, which must be a line start (or the file's
// end), dropping what the buffer holds; "cannot seek in PATH" when the file
// cannot be positioned there.
Failure SeekText(TextFile& t, int64_t offset);

// The first byte in [p, end) that stops a run of line content: a carriage
// return, a Ctrl-Z or, with lf_ends_line, a line feed; end when there is none.
inline const char* FindLineStop(const char* p, const char* end, bool lf_ends_line) {
  // Without lf_ends_line the line feed test looks for a carriage return again.
  const char lf = lf_ends_line ? '\n' : '\r';
#if defined(__SSE2__)
  const __m128i cr16 = _mm_set1_epi8('\r');
  const __m128i z16 = _mm_set1_epi8(kCtrlZ);
  const __m128i lf16 = _mm_set1_epi8(lf);
  for (; end - p >= 16; p += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr16), _mm_cmpeq_epi8(x, z16)),
                               _mm_cmpeq_epi8(x, lf16));
    if (int bits = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  for (; p < end; ++p)
    if (*p == '\r' || *p == kCtrlZ || *p == lf) return p;
  return end;
}

template <typename Keep>
std::string_view PassLinesWhile(TextFile& t, Keep&& keep) {
  const char* const start = t.buf.data() + t.pos;
  const char* p = start;
  const char* const end = t.buf.data() + t.len;
  const char* const limit = t.buf.data() + t.ctrl_z;
  // Where one byte alone ends a line (a carriage return, or a line feed in a
  // file without carriage returns) memchr finds it.
  const bool one_byte = !t.lf_ends_line || t.no_cr;
  const char stop_byte = t.no_cr ? '\n' : '\r';
  while (p < limit) {
    const char* stop;
    if (one_byte) {
      stop = static_cast<const char*>(std::memchr(p, stop_byte, static_cast<std::size_t>(limit - p)));
      if (!stop) break;
    } else {
      stop = FindLineStop(p, limit, true);
    }
    // A line that ends at the Ctrl-Z or the buffer's end, or whose carriage
    // return is the buffer's last byte, is left to the reading.
    if (stop == limit || stop + 1 >= end) break;
    const std::size_t n = static_cast<std::size_t>(stop - p);
    const std::size_t used = n + (stop[0] == '\r' && stop[1] == '\n' ? 2 : 1);
    if (!keep(std::string_view(p, n < kShortStringMax ? n : kShortStringMax), used)) break;
    p += used;
  }
  const std::size_t passed = static_cast<std::size_t>(p - start);
  t.pos += passed;
  t.offset += static_cast<int64_t>(passed);
  return std::string_view(start, passed);
}

}  // namespace platform

#endif  // PLATFORM_TEXTFILE_H_
