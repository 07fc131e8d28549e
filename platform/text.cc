#include "platform/text.h"

#include <cstdio>

namespace platform {

namespace {

// Upper-case forms of code page 437 characters 128..255 (DOS country case
// map for the US code page): accented lower-case letters map to their
// capitals where the code page has one; everything else maps to itself.
constexpr unsigned char kUpper437[128] = {
    0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80,  // 80-87
    0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F,  // 88-8F
    0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55,  // 90-97
    0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 98-9F
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0xA6, 0xA7,  // A0-A7
    0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,  // A8-AF
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,  // B0-B7
    0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,  // B8-BF
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,  // C0-C7
    0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,  // C8-CF
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7,  // D0-D7
    0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,  // D8-DF
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,  // E0-E7
    0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,  // E8-EF
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7,  // F0-F7
    0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,  // F8-FF
};

}  // namespace

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

char UpperChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 128) return static_cast<char>(kUpper437[u - 128]);
  return c;
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

ParsedNumber ParseNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  }
  auto fail = [](std::size_t pos) { return ParsedNumber{0, static_cast<int>(pos + 1)}; };
  // An empty text, blanks alone, a lone sign or a lone "$" have no digits.
  if (i >= s.size()) return ParsedNumber{0, 1};
  // Magnitudes up to 2^31 are allowed so that -2147483648 converts.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return fail(i);
    }
    value = value * (hex ? 16 : 10) + digit;
    if (hex) {
      // A hexadecimal value is a 32-bit pattern: $FFFFFFFF is -1.
      if (value > 0xFFFFFFFFLL) return fail(i);
    } else if (value > limit) {
      return fail(i);
    }
  }
  int64_t v = hex ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value))) : value;
  if (negative) v = -v;
  return ParsedNumber{static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))), 0};
}

bool TextLess(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string TailChars(std::string_view s, std::size_t n) {
  if (s.size() <= n) return std::string(s);
  return std::string(s.substr(s.size() - n));
}

std::string NumberText(long long n) { return std::to_string(n); }

std::string HexByte(unsigned char c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[c >> 4], kDigits[c & 15]};
}

namespace {

// The length of the valid UTF-8 sequence at the start of s that is no
// control character, or 0.
std::size_t PrintableSequence(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c >= 0x20 && c < 0x7f) return 1;
  std::size_t n = 0;
  uint32_t cp = 0;
  if (c >= 0xc2 && c <= 0xdf) n = 2, cp = c & 0x1f;
  else if (c >= 0xe0 && c <= 0xef) n = 3, cp = c & 0x0f;
  else if (c >= 0xf0 && c <= 0xf4) n = 4, cp = c & 0x07;
  else return 0;
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3f);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  if (cp < 0xa0) return 0;  // C1 controls
  return n;
}

}  // namespace

std::string EscapeInput(std::string_view s) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  std::size_t i = 0, chars = 0;
  for (; i < s.size() && chars < kQuotedInputMax; ++chars) {
    const std::size_t n = PrintableSequence(s.substr(i));
    if (n != 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      const auto c = static_cast<unsigned char>(s[i++]);
      out += {'\\', 'x', kDigits[c >> 4], kDigits[c & 15]};
    }
  }
  if (i < s.size()) out += "...";
  return out;
}

std::string PadRight(std::string_view s, std::size_t width) {
  std::string out(s);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

}  // namespace platform
