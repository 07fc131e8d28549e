/*
 * Undoes the XOR chain of ScrambleBuffer in place; DescrambleString works on a copy, so the stored
 * bytes stay as they are.
 */
#include "strcomp/descramble.h"

namespace strcomp {

void DescrambleBuffer(unsigned char* buf, uint16_t count, std::string_view key) {
  if (count == 0) return;
  const std::size_t m = key.size();
  // Backwards, so that buf[j - 1] still holds the stored byte.
  for (std::size_t j = count - 1u; j >= 1; --j) {
    buf[j] = static_cast<unsigned char>(buf[j - 1] ^ buf[j] ^ (255 - (j % 256)) ^
                                        static_cast<unsigned char>(key[j % m]));
  }
  // Comes last because the step for j = 1 needs buf[0] in its stored form; a single byte gets only
  // this mask.
  buf[0] ^= kFirstByteMask;
}

std::string DescrambleString(const unsigned char* stored, std::string_view key) {
  std::string text(reinterpret_cast<const char*>(stored + 1), stored[0]);
  DescrambleBuffer(reinterpret_cast<unsigned char*>(text.data()), static_cast<uint16_t>(text.size()), key);
  return text;
}

}  // namespace strcomp
