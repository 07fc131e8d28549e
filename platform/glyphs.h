// The look of the 256 code page 437 characters on a terminal: their Unicode
// forms (box drawing, blocks, the glyphs of the control codes) encoded as
// UTF-8, or a plain printable ASCII stand-in where the terminal's locale is
// not UTF-8. No glyph is ever a control character, so no text shown through
// these tables can drive the terminal.
#ifndef PLATFORM_GLYPHS_H_
#define PLATFORM_GLYPHS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cells.h"

namespace platform {

// The Unicode code point shown for a code page 437 character.
char32_t GlyphCodePoint(uint8_t ch);

// The UTF-8 bytes of that code point (one to three bytes).
std::string_view GlyphUtf8(uint8_t ch);

// The character from 128 up that shows as the code point, or 0 when code
// page 437 has none.
uint8_t CodePage437Of(char32_t cp);

// The UTF-8 bytes of any code point (one to four bytes).
std::string Utf8Encode(char32_t cp);

// The code point of the UTF-8 sequence of two to four bytes that starts at
// s[i], with *len its length; 0 and *len = 0 when none starts there (an ASCII
// byte, a stray continuation byte, a cut, overlong or surrogate sequence).
char32_t Utf8DecodeAt(std::string_view s, std::size_t i, std::size_t* len);

// A printable ASCII character (32 to 126) that stands for the character.
char GlyphAscii(uint8_t ch);

// True when the glyph may take other than one column on some terminals
// (the pictures of the control codes); a renderer places the cursor anew
// after such a glyph.
bool GlyphWidthUncertain(uint8_t ch);

// The characters of columns col1 to col2 of rows row1 to row2 of the
// screen model as UTF-8 glyphs, one line a row, each ended with a line feed:
// a picture of that part of the frame, for tests and plain dumps.
std::string RegionPicture(const ScreenModel& screen, int col1, int row1, int col2, int row2);

// True when the locale named by the environment (LC_ALL, else LC_CTYPE,
// else LANG; first one set and not empty) uses UTF-8.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace platform

#endif  // PLATFORM_GLYPHS_H_
