/*
 * Writes a string literal by copying runs of plain characters whole and treating the byte that
 * stops each run on its own.
 */
#include "platform/json.h"

#include <cstdio>

#include "platform/glyphs.h"

namespace platform {

void AppendJsonString(std::string& out, std::string_view cp437, bool blanks) {
  out += '"';
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p < end) {
    // The run of printable ASCII that needs no escape, in one piece.
    const char* run = p;
    while (run < end && static_cast<unsigned char>(*run) >= 32 && static_cast<unsigned char>(*run) < 127 &&
           *run != '"' && *run != '\\' && !(blanks && *run == '_'))
      ++run;
    out.append(p, static_cast<std::size_t>(run - p));
    // The text ended inside a plain run, so there is no stopping byte to read.
    if (run == end) break;
    const auto c = static_cast<unsigned char>(*run);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += *run;
    } else if (c == '_') {
      out += ' ';
    } else if (c < 32) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      // Byte 127 also comes here and is written as its glyph.
      out += GlyphUtf8(c);
    }
    p = run + 1;
  }
  out += '"';
}

}  // namespace platform
