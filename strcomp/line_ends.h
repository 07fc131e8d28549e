// The line ends of a run of bytes, one after another: a byte that ends a
// line (a carriage return, or a line feed in a file without carriage
// returns) is looked for 64 bytes at a time and the places found are kept
// as a bit mask, so that a run of short lines costs one look per 64 bytes
// rather than one search a line.
#ifndef STRCOMP_LINE_ENDS_H_
#define STRCOMP_LINE_ENDS_H_

#include <cstdint>
#include <cstring>

#include "platform/lineends.h"

namespace strcomp {

struct LineEnds {
  const char* base = nullptr;  // the 64 bytes the mask stands for start here
  const char* limit = nullptr;  // no byte at or past it is looked at
  uint64_t mask = 0;  // bit i: base[i] is the byte, not yet given
  char byte = '\r';
};

// Starts the search at p.
inline void StartLineEnds(LineEnds& e, const char* p, const char* limit, char byte) {
  e.base = p;
  e.limit = limit;
  e.byte = byte;
  e.mask = p < limit ? platform::ByteMask64(p, limit, byte) : 0;
}

// The next place of the byte, or limit when there is none before it.
inline const char* NextLineEnd(LineEnds& e) {
  while (e.mask == 0) {
    if (e.limit - e.base <= 64) return e.limit;
    e.base += 64;
    e.mask = platform::ByteMask64(e.base, e.limit, e.byte);
  }
  const char* at = e.base + __builtin_ctzll(e.mask);
  e.mask &= e.mask - 1;
  return at;
}

}  // namespace strcomp

#endif  // STRCOMP_LINE_ENDS_H_
