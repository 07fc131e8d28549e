#include "strcomp/names.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/string_ids.h"
#include "platform/text.h"

namespace strcomp {

namespace {

// Room for every name of the table, zero-padded (the longest has 39
// characters; a longer one makes the table refuse to start).
constexpr std::size_t kNameRoom = 48;
constexpr int kTableBits = 10;  // 1024 rows for 235 names
constexpr uint32_t kRowMask = (1u << kTableBits) - 1;

// A hash of an upper-cased, zero-padded name from its length and its first
// and last eight bytes (overlapping when it is shorter than sixteen).
uint32_t NameHash(const char* s, std::size_t n) {
  uint64_t head, tail;
  std::memcpy(&head, s, 8);
  std::memcpy(&tail, s + (n < 8 ? 0 : n - 8), 8);
  const uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ (n * 0x165667B19E3779F9ull);
  return static_cast<uint32_t>(h >> (64 - kTableBits));
}

// A name of the table, zero-padded, and its length: one cache line.
struct alignas(64) TableName {
  char text[kNameRoom] = {};
  std::size_t length = 0;
};

struct NameTable {
  std::array<int16_t, 1u << kTableBits> rows{};  // a table row, 0 for none
  TableName names[formats::kIdentifierCount + 1];  // by table row
  std::size_t longest = 0;
};

const NameTable& Table() {
  static const NameTable table = [] {
    NameTable t;
    for (int pos = 1; pos <= formats::kIdentifierCount; ++pos) {
      const std::string_view name = formats::IdentifierAt(pos).name;
      if (name.size() >= kNameRoom) std::abort();
      if (name.size() > t.longest) t.longest = name.size();
      std::memcpy(t.names[pos].text, name.data(), name.size());
      t.names[pos].length = name.size();
      uint32_t i = NameHash(t.names[pos].text, name.size());
      while (t.rows[i] != 0) i = (i + 1) & kRowMask;
      t.rows[i] = static_cast<int16_t>(pos);
    }
    return t;
  }();
  return table;
}

// The kNameRoom bytes at s, the bytes from n on made zero, with their ASCII
// letters upper-cased, into out; true when a byte from 128 up is among the
// first n. All kNameRoom bytes at s must be readable.
bool UpperName(const char* s, std::size_t n, char* out) {
#if defined(__SSE2__)
  const __m128i before_a = _mm_set1_epi8('a' - 1), after_z = _mm_set1_epi8('z' + 1);
  const __m128i case_bit = _mm_set1_epi8(0x20);
  const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  int high = 0;
  for (std::size_t i = 0; i < kNameRoom; i += 16) {
    const __m128i keep = _mm_cmplt_epi8(iota, _mm_set1_epi8(static_cast<char>(n > i ? (n - i > 16 ? 16 : n - i) : 0)));
    __m128i x = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), keep);
    high |= _mm_movemask_epi8(x);
    // Signed compares: the bytes from 128 up are negative and no letter.
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(x, before_a), _mm_cmplt_epi8(x, after_z));
    x = _mm_xor_si128(x, _mm_and_si128(lower, case_bit));
    _mm_store_si128(reinterpret_cast<__m128i*>(out + i), x);
  }
  return high != 0;
#else
  bool high = false;
  for (std::size_t i = 0; i < kNameRoom; ++i) {
    const unsigned char c = i < n ? static_cast<unsigned char>(s[i]) : 0;
    high |= c >= 128;
    out[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return high;
#endif
}

bool SameName(const char* a, const char* b) {
#if defined(__SSE2__)
  __m128i eq = _mm_set1_epi8(-1);
  for (std::size_t i = 0; i < kNameRoom; i += 16)
    eq = _mm_and_si128(eq, _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(a + i)),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(b + i))));
  return _mm_movemask_epi8(eq) == 0xFFFF;
#else
  return std::memcmp(a, b, kNameRoom) == 0;
#endif
}

}  // namespace

int FindIdentifierAsWritten(std::string_view text, const char* readable_end) {
  const NameTable& t = Table();
  const std::size_t n = text.size();
  if (n == 0 || n > t.longest) return 0;
  alignas(16) char upper[kNameRoom];
  bool high;
  if (readable_end && readable_end - text.data() >= static_cast<std::ptrdiff_t>(kNameRoom)) {
    high = UpperName(text.data(), n, upper);
  } else {
    alignas(16) char copy[kNameRoom] = {};
    std::memcpy(copy, text.data(), n);
    high = UpperName(copy, n, upper);
  }
  // Bytes from 128 up go through the national case table.
  if (high) return formats::FindIdentifier(platform::UpperCase(text));
  for (uint32_t i = NameHash(upper, n);; i = (i + 1) & kRowMask) {
    const int pos = t.rows[i];
    if (pos == 0) return 0;
    if (t.names[pos].length == n && SameName(t.names[pos].text, upper)) return pos;
  }
}

}  // namespace strcomp
