// Text helpers shared by both programs: trimming, upper-casing with the
// code page 437 table, the one text-to-number conversion, the byte-wise text
// order, the hex form of a byte and small string routines. A "short string"
// is a std::string that the caller keeps to at most 255 characters where
// that matters.
#ifndef PLATFORM_TEXT_H_
#define PLATFORM_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kShortStringMax = 255;

// The byte that ends a DOS text file (Ctrl-Z) wherever it stands.
inline constexpr char kCtrlZ = 26;

// Removes every character of code 32 or less from both ends.
std::string Trim(std::string_view s);
// The same as a view into s, without a copy (inline: the nodelist scan
// trims three fields of every line).
inline std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// a-z become A-Z; 128 and up go through the code page 437 upper-case table.
char UpperChar(char c);
std::string UpperCase(std::string_view s);

struct ParsedNumber {
  int32_t value = 0;
  int fault = 0;  // 0 on success, else 1-based position of the offending character
};

// Leading blanks, optional sign, decimal digits or "$" and hex digits; the
// whole text must be consumed and the value must fit in 32 bits signed.
ParsedNumber ParseNumber(std::string_view s);

// Byte-wise order on unsigned codes; a text that begins the other is smaller.
bool TextLess(std::string_view a, std::string_view b);

// The last n characters of s, or s whole when it is shorter.
std::string TailChars(std::string_view s, std::size_t n);

// The decimal form of n without blanks or leading zeros.
std::string NumberText(long long n);

// The two upper-case hex digits of byte c ("0A", "FF").
std::string HexByte(unsigned char c);

// Input quoted in a message: at most kQuotedInputMax characters of s, then
// "..." when there are more; control bytes (0-31, 127), the C1 controls
// and every byte that is not part of valid UTF-8 appear as "\\x" and two
// lower-case hex digits ("\\x1b"), so nothing read reaches a terminal raw.
inline constexpr std::size_t kQuotedInputMax = 200;
std::string EscapeInput(std::string_view s);

// The most problems, notes or names a tool lists in one message or run; a
// line then counts the rest ("... and 12 more problems").
inline constexpr std::size_t kProblemsShown = 20;

// s padded on the right with spaces to width characters (never cut).
std::string PadRight(std::string_view s, std::size_t width);

}  // namespace platform

#endif  // PLATFORM_TEXT_H_
