// The small descrambler behind texts that STRCOMP keeps only in scrambled
// form (the banner's version). Each byte is unchained from its stored
// predecessor with its position and a key string; the first byte is masked
// with a fixed byte.
#ifndef STRCOMP_DESCRAMBLE_H_
#define STRCOMP_DESCRAMBLE_H_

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

}  // namespace strcomp

#endif  // STRCOMP_DESCRAMBLE_H_
