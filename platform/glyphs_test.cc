/*
 * Checks the glyph tables over all 256 bytes, then picked characters, the locale rule and UTF-8 in
 * both directions. The table's bytes are decoded by a small decoder of the test's own, so that
 * check does not lean on Utf8DecodeAt.
 */
#include "platform/glyphs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform {
namespace {

// Takes one whole sequence of one to three bytes, enough for this code page, and validates
// nothing.
char32_t DecodeUtf8(std::string_view s) {
  auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  if (s.size() == 1) return b(0);
  if (s.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

TEST(Glyphs, EveryCharacterHasAPrintableForm) {
  std::set<char32_t> seen;
  for (int i = 0; i < 256; ++i) {
    auto ch = static_cast<uint8_t>(i);
    char32_t cp = GlyphCodePoint(ch);
    // These three checks together keep out the control ranges 0 to 31, 127 and 128 to 159, which a
    // terminal could act on.
    EXPECT_GE(cp, 0x20u) << i;
    EXPECT_NE(cp, 0x7Fu) << i;
    EXPECT_FALSE(cp >= 0x80 && cp < 0xA0) << i;
    EXPECT_EQ(DecodeUtf8(GlyphUtf8(ch)), cp) << i;
    // Code 0 shares the blank with code 32, so it would fail the uniqueness check.
    if (i != 0) {
      EXPECT_TRUE(seen.insert(cp).second) << "twice: " << i;
    }
    char a = GlyphAscii(ch);
    EXPECT_TRUE(a >= 32 && a <= 126) << i;
    if (i >= 32 && i < 127) {
      EXPECT_EQ(cp, static_cast<char32_t>(i));
      EXPECT_EQ(a, static_cast<char>(i));
    }
  }
}

TEST(Glyphs, FrameBarAndControlCodePictures) {
  struct Case {
    uint8_t ch;
    char32_t cp;
    char ascii;
  };
  const Case cases[] = {
      {213, 0x2552, '+'}, {184, 0x2555, '+'}, {212, 0x2558, '+'}, {190, 0x255B, '+'},
      {205, 0x2550, '='}, {179, 0x2502, '|'}, {219, 0x2588, '#'}, {1, 0x263A, 'o'},
      {27, 0x2190, '<'},  {7, 0x2022, '*'},   {127, 0x2302, '^'}, {0, 0x0020, ' '},
      {130, 0x00E9, 'e'}, {225, 0x00DF, 'B'}, {255, 0x00A0, ' '}, {196, 0x2500, '-'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphCodePoint(c.ch), c.cp) << int(c.ch);
    EXPECT_EQ(GlyphAscii(c.ch), c.ascii) << int(c.ch);
  }
  EXPECT_EQ(GlyphUtf8(205), "\xe2\x95\x90");
  EXPECT_TRUE(GlyphWidthUncertain(1));
  EXPECT_TRUE(GlyphWidthUncertain(127));
  EXPECT_FALSE(GlyphWidthUncertain(0));
  EXPECT_FALSE(GlyphWidthUncertain(205));
}

TEST(Glyphs, LocaleChoice) {
  struct Case {
    // A null pointer stands for a variable that is not set.
    const char *all, *ctype, *lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "C.utf8", true},
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {"C", nullptr, "en_US.UTF-8", false},  // LC_ALL wins
      {"", "POSIX", "en_US.UTF-8", false},   // an empty one does not count
      {"", "", "C.UTF-8", true},
      {nullptr, "en_GB.UTF-8", "C", true},
  };
  for (const Case& c : cases) {
    // Null names are printed as "-", because streaming a null char pointer is undefined.
    EXPECT_EQ(LocaleIsUtf8(c.all, c.ctype, c.lang), c.utf8)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(Glyphs, Utf8BothWaysAndTheCodePageByteOfACharacter) {
  struct Case {
    char32_t cp;
    std::string utf8;
    uint8_t code_page;  // 0: none
  } cases[] = {
      {U'\u00e9', "\xC3\xA9", 0x82},        {U'\u2554', "\xE2\x95\x94", 0xC9},
      {U'\u00df', "\xC3\x9F", 0xE1},        {U'\u20ac', "\xE2\x82\xAC", 0},
      {U'\U0001F600', "\xF0\x9F\x98\x80", 0}, {U'\u00a0', "\xC2\xA0", 0xFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Encode(c.cp), c.utf8);
    EXPECT_EQ(CodePage437Of(c.cp), c.code_page);
    std::size_t len = 0;
    // The "x" in front moves the sequence to index 1, so an ignored i would show.
    EXPECT_EQ(Utf8DecodeAt("x" + c.utf8, 1, &len), c.cp);
    EXPECT_EQ(len, c.utf8.size());
  }
  // In order: plain ASCII, a stray continuation byte, a cut sequence, a lead with a wrong
  // follower, an overlong null, the surrogate U+D800 and a lead above F4.
  for (const char* bad : {"A", "\xA9", "\xC3", "\xC3(", "\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80"}) {
    // Starts at 7 so that a *len left unset is noticed.
    std::size_t len = 7;
    EXPECT_EQ(Utf8DecodeAt(bad, 0, &len), 0u) << bad;
    EXPECT_EQ(len, 0u) << bad;
  }
  for (int ch = 0; ch < 256; ++ch) {
    auto c = static_cast<uint8_t>(ch);
    EXPECT_EQ(GlyphUtf8(c), Utf8Encode(GlyphCodePoint(c)));
  }
}

}  // namespace
}  // namespace platform
