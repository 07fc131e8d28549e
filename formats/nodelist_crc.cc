#include "formats/nodelist_crc.h"
#include "platform/text.h"

#include <array>
#include <cstring>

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

}  // namespace

uint16_t Crc16Update(uint16_t crc, std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  for (; n >= kSlices; n -= kSlices, p += kSlices) {
    crc = static_cast<uint16_t>(kTables[7][p[0] ^ (crc >> 8)] ^ kTables[6][p[1] ^ (crc & 0xFF)] ^
                                kTables[5][p[2]] ^ kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^
                                kTables[1][p[6]] ^ kTables[0][p[7]]);
  }
  for (; n > 0; --n, ++p) crc = static_cast<uint16_t>((crc << 8) ^ kTables[0][((crc >> 8) ^ *p) & 0xFF]);
  return crc;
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
