// JSON string literals of code page 437 text, the form of every JSON answer
// the tools write: the text as UTF-8 (each character from 128 up as its
// glyph), quotes and backslashes escaped, control bytes as \u00XX.
#ifndef PLATFORM_JSON_H_
#define PLATFORM_JSON_H_

#include <string>
#include <string_view>

namespace platform {

// The literal appended to out; with blanks, each underscore as a blank (a
// nodelist field).
void AppendJsonString(std::string& out, std::string_view cp437, bool blanks = false);

}  // namespace platform

#endif  // PLATFORM_JSON_H_
