#include "platform/lineends.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

std::size_t CountBytewise(const char* p, const char* end, char c) {
  std::size_t n = 0;
  for (; p < end; ++p) n += *p == c;
  return n;
}

// Byte by byte from p: the position past the n-th LF, or npos with *n
// lowered by the LFs found.
const char* PassBytewise(const char* p, const char* end, std::size_t* n) {
  while (*n > 0 && p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lf == nullptr) return nullptr;
    p = static_cast<const char*>(lf) + 1;
    --*n;
  }
  return *n == 0 ? p : nullptr;
}

bool CrLfBytewise(const char* p, const char* end) {
  // Every CR before an LF and every LF after a CR, from p to end - 1.
  for (; p + 1 < end; ++p)
    if ((p[0] == '\r') != (p[1] == '\n')) return false;
  return true;
}

#if defined(__x86_64__)

#define WIDE_TARGET __attribute__((target("avx2,popcnt,bmi")))

// The bytes of 64 that are c, as the bits of a mask (bit k: byte k).
WIDE_TARGET inline uint64_t Matches(const char* p, __m256i c) {
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const uint32_t m0 = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, c)));
  const uint32_t m1 = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, c)));
  return uint64_t{m0} | (uint64_t{m1} << 32);
}

WIDE_TARGET std::size_t CountWide(const char* p, const char* end) {
  const __m256i lf = _mm256_set1_epi8('\n');
  std::size_t n = 0;
  for (; end - p >= 64; p += 64) n += static_cast<std::size_t>(_mm_popcnt_u64(Matches(p, lf)));
  return n + CountBytewise(p, end, '\n');
}

WIDE_TARGET const char* PassWide(const char* p, const char* end, std::size_t* n) {
  const __m256i lf = _mm256_set1_epi8('\n');
  for (; *n > 0 && end - p >= 64; p += 64) {
    uint64_t m = Matches(p, lf);
    const std::size_t found = static_cast<std::size_t>(_mm_popcnt_u64(m));
    if (found < *n) {
      *n -= found;
      continue;
    }
    // The n-th of this block's LFs: the lowest set bit once the n - 1
    // below it are cleared.
    for (; *n > 1; --*n) m &= m - 1;
    *n = 0;
    return p + _tzcnt_u64(m) + 1;
  }
  return PassBytewise(p, end, n);
}

WIDE_TARGET bool CrLfWide(const char* p, const char* end) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  // A CR at byte k of the block and an LF at byte k + 1 of the text.
  for (; end - p >= 65; p += 64)
    if (Matches(p, cr) != Matches(p + 1, lf)) return false;
  return CrLfBytewise(p, end);
}

// Up to the first stop byte: *size its position from begin (or npos), and
// whether the pairs of bytes checked so far, from begin, hold.
WIDE_TARGET bool CrLfBeforeWide(const char* begin, const char* end, char stop, std::size_t* size) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i z = _mm256_set1_epi8(stop);
  const char* p = begin;
  bool pairs = true;
  for (; end - p >= 65; p += 64) {
    if (const uint64_t at = Matches(p, z); at != 0) {
      *size = static_cast<std::size_t>(p - begin) + _tzcnt_u64(at);
      return pairs && CrLfBytewise(p, begin + *size);
    }
    pairs = pairs && Matches(p, cr) == Matches(p + 1, lf);
  }
  const void* at = std::memchr(p, stop, static_cast<std::size_t>(end - p));
  const char* found = at == nullptr ? end : static_cast<const char*>(at);
  *size = static_cast<std::size_t>(found - begin);
  return pairs && CrLfBytewise(p, begin + *size);
}

#undef WIDE_TARGET

bool HasWide() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
  }();
  return has;
}

#endif

}  // namespace

std::size_t CountLineFeeds(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
#if defined(__x86_64__)
  if (HasWide()) return CountWide(p, end);
#endif
  std::size_t n = 0;
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lf == nullptr) break;
    ++n;
    p = static_cast<const char*>(lf) + 1;
  }
  return n;
}

std::size_t PassLineFeeds(std::string_view text, std::size_t n) {
  if (n == 0) return 0;  // also for a text without storage, whose data() is null
  const char* p = text.data();
  const char* end = p + text.size();
  const char* past = nullptr;
#if defined(__x86_64__)
  if (HasWide()) past = PassWide(p, end, &n);
  else
#endif
    past = PassBytewise(p, end, &n);
  return past == nullptr ? std::string_view::npos : static_cast<std::size_t>(past - p);
}

bool EveryLineEndsCrLf(std::string_view text) {
  if (text.empty()) return true;
  if (text.front() == '\n' || text.back() != '\n') return false;
  const char* p = text.data();
  const char* end = p + text.size();
#if defined(__x86_64__)
  if (HasWide()) return CrLfWide(p, end);
#endif
  return CrLfBytewise(p, end);
}

std::size_t CrLfLinesBefore(std::string_view text, char stop, bool* every_crlf) {
  std::size_t size = text.size();
#if defined(__x86_64__)
  if (HasWide() && !text.empty()) {
    const bool pairs = CrLfBeforeWide(text.data(), text.data() + text.size(), stop, &size);
    const std::string_view part = text.substr(0, size);
    *every_crlf = part.empty() || (pairs && part.front() != '\n' && part.back() == '\n');
    return size;
  }
#endif
  size = std::min(text.size(), text.find(stop));
  *every_crlf = EveryLineEndsCrLf(text.substr(0, size));
  return size;
}

}  // namespace platform
