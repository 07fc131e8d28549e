/*
 * Checks that descrambling takes back a chained XOR in which each byte after the first depends on
 * the scrambled byte before it. Scramble works out the scrambled bytes apart from the library's
 * ScrambleBuffer, so the tests can compare the two and feed its result to DescrambleBuffer and
 * DescrambleString. The buffer form is given a count; the string form takes it from a leading
 * length byte.
 */
#include "strcomp/descramble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strcomp {
namespace {

const std::string kKey = "Tq8#Wend!Zr4mCl0";

// The forward walk that produces the stored form.
std::vector<unsigned char> Scramble(const std::string& plain, const std::string& key) {
  std::vector<unsigned char> s(plain.begin(), plain.end());
  // An empty text has no first byte, and writing s[0] would fall outside the vector.
  if (s.empty()) return s;
  s[0] = static_cast<unsigned char>(plain[0]) ^ kFirstByteMask;
  for (std::size_t j = 1; j < plain.size(); ++j)
    s[j] = static_cast<unsigned char>(static_cast<unsigned char>(plain[j]) ^ s[j - 1] ^
                                      (255 - (j % 256)) ^ static_cast<unsigned char>(key[j % key.size()]));
  return s;
}

TEST(Descramble, UndoesTheForwardWalk) {
  std::string long_text;
  for (int i = 0; i < 700; ++i) long_text += static_cast<char>(i * 7 + 3);  // past 256 and the key length
  // The explicit length 3 keeps the leading zero byte, at which a plain literal would end.
  const std::string cases[] = {"A", "1.0", "*** Ambrel ***", std::string("\0\xff\x01", 3), long_text};
  for (const std::string& plain : cases) {
    std::vector<unsigned char> buf = Scramble(plain, kKey);
    DescrambleBuffer(buf.data(), static_cast<uint16_t>(buf.size()), kKey);
    EXPECT_EQ(std::string(buf.begin(), buf.end()), plain);
  }
}

TEST(Descramble, TheForwardWalkBesideIt) {
  for (const std::string& plain : {std::string("1.0"), std::string("A"), std::string(300, '\x7f'), std::string()}) {
    std::vector<unsigned char> buf(plain.begin(), plain.end());
    ScrambleBuffer(buf.data(), buf.size(), kKey);
    EXPECT_EQ(buf, Scramble(plain, kKey));
  }
  // Made while compiling: "1.0" under STRCOMP's key, byte for byte.
  constexpr auto stored = StoredText("1.0", "Tq8#Wend!Zr4mCl0");
  // After the length 3 and the first byte, '.' gives 0x2E ^ 0x96 ^ 254 ^ 'q' = 0x37, and '0' gives
  // 0x30 ^ 0x37 ^ 253 ^ '8' = 0xC2.
  EXPECT_EQ(stored, (std::array<unsigned char, 4>{3, 0x96, 0x37, 0xC2}));
  EXPECT_EQ(DescrambleString(stored.data(), kKey), "1.0");
}

TEST(Descramble, KnownBytes) {
  // 'A' ^ F; then 'B' ^ s[0] ^ 254 ^ key[1].
  unsigned char buf[2] = {static_cast<unsigned char>('A' ^ kFirstByteMask), 0};
  buf[1] = static_cast<unsigned char>('B' ^ buf[0] ^ 254 ^ 'q');
  DescrambleBuffer(buf, 2, kKey);
  EXPECT_EQ(buf[0], 'A');
  EXPECT_EQ(buf[1], 'B');
}

TEST(Descramble, CountZeroLeavesTheBuffer) {
  unsigned char buf[1] = {0x5A};
  DescrambleBuffer(buf, 0, kKey);
  EXPECT_EQ(buf[0], 0x5A);
}

TEST(Descramble, StringKeepsLengthByteOut) {
  std::vector<unsigned char> body = Scramble("1.0", kKey);
  std::vector<unsigned char> stored = {3};
  stored.insert(stored.end(), body.begin(), body.end());
  stored.push_back('x');  // beyond the length: not read
  EXPECT_EQ(DescrambleString(stored.data(), kKey), "1.0");
  const unsigned char empty[] = {0};
  EXPECT_EQ(DescrambleString(empty, kKey), "");
}

}  // namespace
}  // namespace strcomp
