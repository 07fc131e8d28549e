// The line ends of a run of bytes, one after another: a byte that ends a
// line (a carriage return, or a line feed in a file without carriage
// returns) is looked for 64 bytes at a time and the places found are kept
// as a bit mask, so that a run of short lines costs one look per 64 bytes
// rather than one search a line.
#ifndef STRCOMP_LINE_ENDS_H_
#define STRCOMP_LINE_ENDS_H_

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace strcomp {

struct LineEnds {
  const char* base = nullptr;  // the 64 bytes the mask stands for start here
  const char* limit = nullptr;  // no byte at or past it is looked at
  uint64_t mask = 0;  // bit i: base[i] is the byte, not yet given
  char byte = '\r';
};

// The places of the byte in [p, p + 64) before limit, as a mask.
inline uint64_t LineEndMask(const char* p, const char* limit, char byte) {
  uint64_t m = 0;
#if defined(__SSE2__)
  if (limit - p >= 64) {
    const __m128i b = _mm_set1_epi8(byte);
    for (int i = 0; i < 4; ++i) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      m |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, b)))) << (16 * i);
    }
    return m;
  }
#endif
  const long n = limit - p < 64 ? limit - p : 64;
  for (long i = 0; i < n; ++i)
    if (p[i] == byte) m |= uint64_t{1} << i;
  return m;
}

// Starts the search at p.
inline void StartLineEnds(LineEnds& e, const char* p, const char* limit, char byte) {
  e.base = p;
  e.limit = limit;
  e.byte = byte;
  e.mask = p < limit ? LineEndMask(p, limit, byte) : 0;
}

// The next place of the byte, or limit when there is none before it.
inline const char* NextLineEnd(LineEnds& e) {
  while (e.mask == 0) {
    if (e.limit - e.base <= 64) return e.limit;
    e.base += 64;
    e.mask = LineEndMask(e.base, e.limit, e.byte);
  }
  const char* at = e.base + __builtin_ctzll(e.mask);
  e.mask &= e.mask - 1;
  return at;
}

}  // namespace strcomp

#endif  // STRCOMP_LINE_ENDS_H_
