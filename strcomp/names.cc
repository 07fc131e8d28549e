#include "strcomp/names.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "formats/string_ids.h"
#include "platform/text.h"

namespace strcomp {

namespace {

// Room for every name of the table (the longest is far shorter).
constexpr std::size_t kLongestName = 64;
constexpr int kTableBits = 10;  // 1024 rows for 235 names

// A hash of an upper-cased name from its length and its first and last
// eight bytes (overlapping when it is shorter than sixteen).
uint32_t NameHash(const char* s, std::size_t n) {
  uint64_t head = 0, tail = 0;
  const std::size_t k = n < 8 ? n : 8;
  std::memcpy(&head, s, k);
  std::memcpy(&tail, s + n - k, k);
  const uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ (n * 0x165667B19E3779F9ull);
  return static_cast<uint32_t>(h >> (64 - kTableBits));
}

struct NameTable {
  std::array<int16_t, 1u << kTableBits> rows{};  // a table row, 0 for none
  std::size_t longest = 0;
};

const NameTable& Table() {
  static const NameTable table = [] {
    NameTable t;
    for (int pos = 1; pos <= formats::kIdentifierCount; ++pos) {
      const std::string_view name = formats::IdentifierAt(pos).name;
      if (name.size() > t.longest) t.longest = name.size();
      uint32_t i = NameHash(name.data(), name.size());
      while (t.rows[i] != 0) i = (i + 1) & ((1u << kTableBits) - 1);
      t.rows[i] = static_cast<int16_t>(pos);
    }
    return t;
  }();
  return table;
}

}  // namespace

int FindIdentifierAsWritten(std::string_view text) {
  const NameTable& t = Table();
  const std::size_t n = text.size();
  if (n == 0 || n > t.longest || n > kLongestName) return 0;
  char upper[kLongestName];
  unsigned high = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    high |= c;
    upper[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  // Bytes from 128 up go through the national case table.
  if (high >= 128) return formats::FindIdentifier(platform::UpperCase(text));
  for (uint32_t i = NameHash(upper, n);; i = (i + 1) & ((1u << kTableBits) - 1)) {
    const int pos = t.rows[i];
    if (pos == 0) return 0;
    const std::string_view name = formats::IdentifierAt(pos).name;
    if (name.size() == n && std::memcmp(name.data(), upper, n) == 0) return pos;
  }
}

}  // namespace strcomp
