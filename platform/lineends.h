// Line ends found many bytes at a time, for texts of millions of lines:
// the places of a byte among 64 as a bit mask, the line feeds counted, a
// number of lines passed over, and the look whether every line ends with
// CR LF. Each gives what a byte-by-byte look gives.
#ifndef PLATFORM_LINEENDS_H_
#define PLATFORM_LINEENDS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// The places of byte in [p, p + 64) before limit, as a mask (bit i: p[i]).
inline uint64_t ByteMask64(const char* p, const char* limit, char byte) {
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

// The number of LF bytes in text.
std::size_t CountLineFeeds(std::string_view text);

// The position just past the n-th LF of text (0 for n == 0), or npos when
// text holds fewer than n.
std::size_t PassLineFeeds(std::string_view text, std::size_t n);

// True when every line of text ends with CR LF and no CR or LF stands
// alone: text is empty, or ends with LF, starts with no LF, and has a CR
// exactly before each LF.
bool EveryLineEndsCrLf(std::string_view text);

// The length of text before its first stop byte (all of it when there is
// none), and in *every_crlf whether every line of that part ends with CR LF
// as EveryLineEndsCrLf tells it: the two in one look through the text.
std::size_t CrLfLinesBefore(std::string_view text, char stop, bool* every_crlf);

}  // namespace platform

#endif  // PLATFORM_LINEENDS_H_
