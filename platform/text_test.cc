/*
 * Checks the text helpers on literal inputs and expected results, with no file or state shared
 * between tests. Number parsing and input escaping run through tables of cases, where the failing
 * input is printed with the mismatch; the other helpers are checked call by call, mostly at their
 * boundaries.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ParseNumber, Cases) {
  struct Case {
    const char* text;
    int32_t value;
    // 1-based: "2147483648" passes the limit only at its tenth digit, so 10. A text without digits
    // gives 1 even after a sign, as the end is tested before the digit loop.
    int fault;
  } cases[] = {
      {"0", 0, 0},
      {"123", 123, 0},
      {"  42", 42, 0},
      {"+7", 7, 0},
      {"-5", -5, 0},
      {"$1F", 31, 0},
      {"$ff", 255, 0},
      {"-$10", -16, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483648", INT32_MIN, 0},
      {"2147483648", 0, 10},
      {"", 0, 1},
      {"-", 0, 1},
      {"+", 0, 1},
      {"12a", 0, 3},
      {"abc", 0, 1},
      {"1 ", 0, 2},
      {"1-2", 0, 2},
      {"$G", 0, 2},
  };
  for (const Case& c : cases) {
    ParsedNumber n = ParseNumber(c.text);
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.fault, c.fault) << c.text;
  }
}

TEST(Text, TrimRemovesControlAndBlanks) {
  EXPECT_EQ(Trim(" \t\x01 abc \r\n"), "abc");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("a b"), "a b");
  // The explicit length keeps the NUL bytes in the string; from the bare literal it would be
  // empty.
  EXPECT_EQ(Trim(std::string("\0x\0", 3)), "x");
}

TEST(Text, UpperCaseUsesCodePage437) {
  EXPECT_EQ(UpperCase("abz-AZ_09"), "ABZ-AZ_09");
  EXPECT_EQ(UpperCase("\x81\x84\xA4"), "\x9A\x8E\xA5");  // u-umlaut, a-umlaut, n-tilde
  EXPECT_EQ(UpperCase("\xDB\xCD"), "\xDB\xCD");          // block and frame characters unchanged
}

TEST(Text, TextLessIsBytewiseUnsigned) {
  EXPECT_TRUE(TextLess("1-", "1-212"));
  EXPECT_FALSE(TextLess("1-212", "1-"));
  EXPECT_TRUE(TextLess("A", "a"));
  // Compared as signed chars, 0x80 would be -128 and sort before "z".
  EXPECT_TRUE(TextLess("z", "\x80"));
  EXPECT_FALSE(TextLess("abc", "abc"));
  EXPECT_TRUE(TextLess("", "a"));
}

TEST(Text, TailChars) {
  EXPECT_EQ(TailChars("MSTRMSG", 3), "MSG");
  EXPECT_EQ(TailChars("@@", 3), "@@");
}

TEST(Text, HexByteIsTwoUpperCaseDigits) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0x0A), "0A");
  EXPECT_EQ(HexByte(0x1B), "1B");
  EXPECT_EQ(HexByte(0xFF), "FF");
}

TEST(Text, EscapeInputShowsWhatIsNotText) {
  const struct {
    // std::string rather than a C string, so that a case can hold a NUL.
    std::string in, out;
  } cases[] = {
      {"NODELIST.003", "NODELIST.003"},
      {"C:\\AMBREL\\NL\\", "C:\\AMBREL\\NL\\"},
      {"a\x1b[2Jb\x07", "a\\x1b[2Jb\\x07"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"caf\xe9", "caf\\xe9"},                 // Latin-1, not UTF-8
      {"caf\xc3\xa9", "caf\xc3\xa9"},          // UTF-8 passes
      {"\xc2\x9b", "\\xc2\\x9b"},              // C1 control (CSI)
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},      // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},      // surrogate
      {"\xf0\x9f\x98", "\\xf0\\x9f\\x98"},      // cut short
      {"\x7f", "\\x7f"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeInput(c.in), c.out) << c.in;
}

TEST(Text, EscapeInputQuotesAtMost200Characters) {
  EXPECT_EQ(EscapeInput(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(EscapeInput(std::string(1000000, 'a')), std::string(200, 'a') + "...");
  // The limit counts characters of the input, not of the output: 200 escapes of four characters
  // make 800 before the dots.
  EXPECT_EQ(EscapeInput(std::string(201, '\x1b')), [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\\x1b";
    return s + "...";
  }());
}

}  // namespace
}  // namespace platform
