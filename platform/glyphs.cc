#include "platform/glyphs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace platform {

namespace {

// Code page 437 as displayed on a PC text screen. Code 0 shows as a blank.
constexpr char32_t kCodePage437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Plain ASCII stand-ins: letters lose their accents, lines become - = | and
// corners +, blocks and shades #.
constexpr char kAsciiHigh[129] =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--24!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsutFTOd8pen"   // E0
    "=+><||/=o..Vn2# ";  // F0

// Indexed by the code itself, 0 to 31; the 33rd element is the terminating null. Code 27, a left
// arrow, gives '<'.
constexpr char kAsciiLow[33] = " oo*+++*o0ofm*d*><|!PS-|^v><L-^v";

// The rows are not null-terminated, so bytes must be read together with length.
struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<uint8_t, 256> length{};
};

Utf8Table BuildUtf8Table() {
  Utf8Table table;
  for (int i = 0; i < 256; ++i) {
    std::string bytes = Utf8Encode(kCodePage437[i]);
    std::copy(bytes.begin(), bytes.end(), table.bytes[i].begin());
    table.length[i] = static_cast<uint8_t>(bytes.size());
  }
  return table;
}

// Built on first use and kept for the rest of the run, so views into it stay valid.
const Utf8Table& Utf8() {
  static const Utf8Table table = BuildUtf8Table();
  return table;
}

// Case, '-' and '_' are evened out before the search: "en_US.UTF-8" becomes "ENUS.UTF8" and
// "C.utf8" becomes "C.UTF8", and both match.
bool HasUtf8Name(const char* name) {
  std::string upper;
  for (const char* p = name; *p; ++p) {
    char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != '-' && c != '_') upper += c;
  }
  return upper.find("UTF8") != std::string::npos;
}

}  // namespace

char32_t GlyphCodePoint(uint8_t ch) { return kCodePage437[ch]; }

// Only the upper half is searched, so 'A' gives 0, and so does a control code's picture such as
// U+263A.
uint8_t CodePage437Of(char32_t cp) {
  for (int ch = 128; ch < 256; ++ch)
    if (kCodePage437[ch] == cp) return static_cast<uint8_t>(ch);
  return 0;
}

// For U+00E9 the two-byte branch gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
std::string Utf8Encode(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The caller must pass i below s.size(), as the lead byte is read before any length check. *len is
// set only after every check has passed.
char32_t Utf8DecodeAt(std::string_view s, std::size_t i, std::size_t* len) {
  *len = 0;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = b(i);
  // C0 and C1 could begin only overlong forms, and F5 upward only values past 10FFFF, so they
  // count as no lead at all.
  std::size_t n = lead >= 0xF0 && lead <= 0xF4   ? 4
                  : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xC2 && lead < 0xE0 ? 2
                                                : 0;
  // A cut sequence is refused here, before the loop could read past the end of s.
  if (n == 0 || i + n > s.size()) return 0;
  // The mask keeps the lead's payload bits and each later byte adds six: E2 95 94 gives 2, then
  // 0x95, then 0x2554.
  char32_t cp = lead & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The least code point that needs each length, indexed by that length. E0 80 80 decodes to 0,
  // below 0x800, and is refused as overlong.
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *len = n;
  return cp;
}

std::string_view GlyphUtf8(uint8_t ch) {
  const Utf8Table& table = Utf8();
  return std::string_view(table.bytes[ch].data(), table.length[ch]);
}

char GlyphAscii(uint8_t ch) {
  if (ch < 32) return kAsciiLow[ch];
  if (ch == 127) return '^';
  if (ch < 128) return static_cast<char>(ch);
  return kAsciiHigh[ch - 128];
}

// Code 0 is left out because it shows as an ordinary blank.
bool GlyphWidthUncertain(uint8_t ch) { return (ch >= 1 && ch < 32) || ch == 127; }

bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* name : {lc_all, lc_ctype, lang}) {
    // The first name that is set and not empty decides alone, even when a later one names UTF-8.
    if (name != nullptr && *name != '\0') return HasUtf8Name(name);
  }
  return false;
}

// Both bounds are inclusive. With col1 above col2 each row is a bare line feed; with row1 above
// row2 the result is empty.
std::string RegionPicture(const ScreenModel& screen, int col1, int row1, int col2, int row2) {
  std::string out;
  for (int row = row1; row <= row2; ++row) {
    for (int col = col1; col <= col2; ++col) out += GlyphUtf8(CellAt(screen, col, row).ch);
    out += '\n';
  }
  return out;
}

}  // namespace platform
