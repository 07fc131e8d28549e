#include "formats/nodelist_crc.h"
#include "platform/lineends.h"
#include "platform/text.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace formats {
namespace {

constexpr int kSlices = 8;

// kTables[k][b]: the CRC of byte b followed by k zero bytes; kTables[0] is
// the plain table of one byte. Eight bytes are then taken at a time.
constexpr std::array<std::array<uint16_t, 256>, kSlices> MakeTables() {
  std::array<std::array<uint16_t, 256>, kSlices> t{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    t[0][i] = crc;
  }
  for (int k = 1; k < kSlices; ++k)
    for (unsigned i = 0; i < 256; ++i)
      t[k][i] = static_cast<uint16_t>((t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
  return t;
}

constexpr auto kTables = MakeTables();

const char* FindByte(const char* p, const char* end, char c) {
  return static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
}

// Eight bytes at a time through the tables.
uint16_t SlicedCrc(uint16_t crc, const unsigned char* p, std::size_t n) {
  for (; n >= kSlices; n -= kSlices, p += kSlices) {
    crc = static_cast<uint16_t>(kTables[7][p[0] ^ (crc >> 8)] ^ kTables[6][p[1] ^ (crc & 0xFF)] ^
                                kTables[5][p[2]] ^ kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^
                                kTables[1][p[6]] ^ kTables[0][p[7]]);
  }
  for (; n > 0; --n, ++p) crc = static_cast<uint16_t>((crc << 8) ^ kTables[0][((crc >> 8) ^ *p) & 0xFF]);
  return crc;
}

#if defined(__x86_64__)

// x^n modulo the polynomial, as the 16 bits of the remainder.
constexpr uint64_t XPowerMod(int n) {
  uint32_t r = 1;
  for (int i = 0; i < n; ++i) r = (r & 0x8000) ? ((r << 1) ^ 0x1021) & 0xFFFF : r << 1;
  return r;
}

#define FOLD_TARGET __attribute__((target("pclmul,ssse3")))

// 16 bytes as a polynomial: the first byte's top bit the highest power.
FOLD_TARGET inline __m128i LoadBlock(const unsigned char* at) {
  const __m128i swap = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), swap);
}

// x carried forward by k bits, k given by its multipliers: its high half
// times x^(k+64), its low half times x^k, both modulo the polynomial.
FOLD_TARGET inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

// Long runs: the bytes taken as a polynomial 16 bytes at a time, four
// blocks side by side, each carried forward past the bytes that follow it;
// the CRC of what is left (128 bits congruent to the whole run) is that of
// its 16 bytes. The CRC so far enters as the run's first two bytes. Needs
// n >= 64.
FOLD_TARGET uint16_t FoldedCrc(uint16_t crc, const unsigned char* p, std::size_t n) {
  const __m128i by512 = _mm_set_epi64x(XPowerMod(512 + 64), XPowerMod(512));
  const __m128i by128 = _mm_set_epi64x(XPowerMod(128 + 64), XPowerMod(128));
  __m128i x0 = _mm_xor_si128(LoadBlock(p), _mm_set_epi64x(static_cast<int64_t>(uint64_t{crc} << 48), 0));
  __m128i x1 = LoadBlock(p + 16), x2 = LoadBlock(p + 32), x3 = LoadBlock(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; n -= 64, p += 64) {
    x0 = _mm_xor_si128(Fold(x0, by512), LoadBlock(p));
    x1 = _mm_xor_si128(Fold(x1, by512), LoadBlock(p + 16));
    x2 = _mm_xor_si128(Fold(x2, by512), LoadBlock(p + 32));
    x3 = _mm_xor_si128(Fold(x3, by512), LoadBlock(p + 48));
  }
  __m128i x = _mm_xor_si128(Fold(x0, by128), x1);
  x = _mm_xor_si128(Fold(x, by128), x2);
  x = _mm_xor_si128(Fold(x, by128), x3);
  for (; n >= 16; n -= 16, p += 16) x = _mm_xor_si128(Fold(x, by128), LoadBlock(p));
  unsigned char rest[16];
  const __m128i swap = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(x, swap));
  return SlicedCrc(SlicedCrc(0, rest, 16), p, n);
}

#define WIDE_FOLD_TARGET __attribute__((target("avx512f,avx512bw,vpclmulqdq,pclmul,ssse3")))

// The same high and low halves in each of four blocks.
WIDE_FOLD_TARGET inline __m512i PerBlock(uint64_t high, uint64_t low) {
  const auto h = static_cast<int64_t>(high), l = static_cast<int64_t>(low);
  return _mm512_set_epi64(h, l, h, l, h, l, h, l);
}

// Four blocks of 16 bytes, each as LoadBlock takes it.
WIDE_FOLD_TARGET inline __m512i LoadBlocks(const unsigned char* at) {
  const __m512i swap = PerBlock(0x0001020304050607, 0x08090A0B0C0D0E0F);
  return _mm512_shuffle_epi8(_mm512_loadu_si512(at), swap);
}

WIDE_FOLD_TARGET inline __m512i FoldBlocks(__m512i x, __m512i k) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x11), _mm512_clmulepi64_epi128(x, k, 0x00));
}

// FoldedCrc 256 bytes a step: four registers of four blocks each, every
// block carried forward by 2048 bits; then the registers folded into one,
// its four blocks into one, and the rest as FoldedCrc ends. Needs n >= 256.
WIDE_FOLD_TARGET uint16_t WideFoldedCrc(uint16_t crc, const unsigned char* p, std::size_t n) {
  const __m512i by2048 = PerBlock(XPowerMod(2048 + 64), XPowerMod(2048));
  const __m512i by512 = PerBlock(XPowerMod(512 + 64), XPowerMod(512));
  const __m512i first = _mm512_set_epi64(0, 0, 0, 0, 0, 0, static_cast<int64_t>(uint64_t{crc} << 48), 0);
  __m512i x0 = _mm512_xor_si512(LoadBlocks(p), first);
  __m512i x1 = LoadBlocks(p + 64), x2 = LoadBlocks(p + 128), x3 = LoadBlocks(p + 192);
  p += 256;
  n -= 256;
  for (; n >= 256; n -= 256, p += 256) {
    x0 = _mm512_xor_si512(FoldBlocks(x0, by2048), LoadBlocks(p));
    x1 = _mm512_xor_si512(FoldBlocks(x1, by2048), LoadBlocks(p + 64));
    x2 = _mm512_xor_si512(FoldBlocks(x2, by2048), LoadBlocks(p + 128));
    x3 = _mm512_xor_si512(FoldBlocks(x3, by2048), LoadBlocks(p + 192));
  }
  __m512i x = _mm512_xor_si512(FoldBlocks(x0, by512), x1);
  x = _mm512_xor_si512(FoldBlocks(x, by512), x2);
  x = _mm512_xor_si512(FoldBlocks(x, by512), x3);
  const __m128i by128 = _mm_set_epi64x(XPowerMod(128 + 64), XPowerMod(128));
  alignas(64) __m128i blocks[4];
  _mm512_store_si512(blocks, x);
  __m128i r = blocks[0];
  for (int k = 1; k < 4; ++k) r = _mm_xor_si128(Fold(r, by128), blocks[k]);
  for (; n >= 16; n -= 16, p += 16) r = _mm_xor_si128(Fold(r, by128), LoadBlock(p));
  unsigned char rest[16];
  const __m128i swap = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(r, swap));
  return SlicedCrc(SlicedCrc(0, rest, 16), p, n);
}

#undef WIDE_FOLD_TARGET
#undef FOLD_TARGET

// The processor's features are looked at once, on the first long run.
bool HasCarrylessProduct() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  }();
  return has;
}

bool HasWideCarrylessProduct() {
  static const bool has = [] {
    __builtin_cpu_init();
    return HasCarrylessProduct() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("vpclmulqdq");
  }();
  return has;
}

#endif

}  // namespace

uint16_t Crc16Update(uint16_t crc, std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__x86_64__)
  // Below a few hundred bytes the tables are as fast.
  if (bytes.size() >= 1024 && HasWideCarrylessProduct()) return WideFoldedCrc(crc, p, bytes.size());
  if (bytes.size() >= 256 && HasCarrylessProduct()) return FoldedCrc(crc, p, bytes.size());
#endif
  return SlicedCrc(crc, p, bytes.size());
}

std::string CrcText(uint16_t crc) {
  std::string digits = std::to_string(crc);
  return std::string(5 - digits.size(), '0') + digits;
}

std::string_view FirstLine(std::string_view list) {
  std::size_t end = list.find_first_of("\r\n");
  return end == std::string_view::npos ? list : list.substr(0, end);
}

uint16_t NodelistBodyCrc(std::string_view list) {
  std::size_t z = list.find(platform::kCtrlZ);
  if (z != std::string_view::npos) list = list.substr(0, z);
  std::size_t first = FirstLine(list).size();
  // Pass over the first line's end: CR LF, CR or LF.
  if (first < list.size() && list[first] == '\r') ++first;
  if (first < list.size() && list[first] == '\n') ++first;
  // Most lists end every line with CR LF already: their CRC is that of
  // their bytes as they stand.
  if (platform::EveryLineEndsCrLf(list.substr(first))) return Crc16Update(0, list.substr(first));
  const char* const end = list.data() + list.size();
  const char* pos = list.data() + first;
  // Lines ended with CR LF are counted as they stand, many at a time, from
  // span on; any other line end is counted as CR LF on its own.
  const char* span = pos;
  uint16_t crc = 0;
  while (pos < end) {
    const char* lf = FindByte(pos, end, '\n');
    const char* line_end = lf ? lf : end;
    const char* cr = FindByte(pos, line_end, '\r');
    if (lf && cr == lf - 1) {
      pos = lf + 1;
      continue;
    }
    crc = Crc16Update(crc, std::string_view(span, static_cast<std::size_t>(pos - span)));
    const char* stop = cr ? cr : line_end;
    crc = Crc16Update(crc, std::string_view(pos, static_cast<std::size_t>(stop - pos)));
    if (stop < end) crc = Crc16Update(crc, "\r\n");
    pos = stop < end ? stop + 1 : end;
    if (cr && pos < end && *pos == '\n') ++pos;
    span = pos;
  }
  return Crc16Update(crc, std::string_view(span, static_cast<std::size_t>(pos - span)));
}

std::optional<uint16_t> HeaderCrc(std::string_view first_line) {
  first_line = FirstLine(first_line);
  while (!first_line.empty() && (first_line.back() == ' ' || first_line.back() == '\t'))
    first_line.remove_suffix(1);
  std::size_t colon = first_line.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view digits = first_line.substr(colon + 1);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

}  // namespace formats
