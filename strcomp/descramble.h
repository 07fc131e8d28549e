// The small descrambler behind texts that STRCOMP keeps only in scrambled
// form (the banner's version). Each byte is unchained from its stored
// predecessor with its position and a key string; the first byte is masked
// with a fixed byte. The forward walk beside it makes the stored form while
// the program is compiled, so that the plain text is never stored.
#ifndef STRCOMP_DESCRAMBLE_H_
#define STRCOMP_DESCRAMBLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace strcomp {

// The fixed byte the first character is masked with.
inline constexpr unsigned char kFirstByteMask = 0xA7;

// Descrambles count bytes of buf in place with key (which must not be empty).
void DescrambleBuffer(unsigned char* buf, uint16_t count, std::string_view key);

// stored is a length-prefixed text (the length byte is not scrambled);
// returns its characters descrambled with key.
std::string DescrambleString(const unsigned char* stored, std::string_view key);

// The forward walk that DescrambleBuffer undoes: s[0] = p[0] ^ F, then
// s[j] = p[j] ^ s[j - 1] ^ (255 - j % 256) ^ key[j % m], in place.
constexpr void ScrambleBuffer(unsigned char* buf, std::size_t count, std::string_view key) {
  if (count == 0) return;
  buf[0] ^= kFirstByteMask;
  for (std::size_t j = 1; j < count; ++j)
    buf[j] = static_cast<unsigned char>(buf[j] ^ buf[j - 1] ^ (255 - (j % 256)) ^ static_cast<unsigned char>(key[j % key.size()]));
}

// A text (a string literal) in its stored form, its length byte first, made
// while compiling.
template <std::size_t N>
consteval std::array<unsigned char, N> StoredText(const char (&text)[N], std::string_view key) {
  static_assert(N >= 1 && N - 1 <= 255, "a stored text holds at most 255 characters");
  std::array<unsigned char, N> stored{};
  stored[0] = static_cast<unsigned char>(N - 1);
  for (std::size_t i = 0; i + 1 < N; ++i) stored[i + 1] = static_cast<unsigned char>(text[i]);
  ScrambleBuffer(stored.data() + 1, N - 1, key);
  return stored;
}

}  // namespace strcomp

#endif  // STRCOMP_DESCRAMBLE_H_
