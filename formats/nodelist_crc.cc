#include "formats/nodelist_crc.h"

#include <array>

namespace formats {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();
constexpr char kCtrlZ = 26;

}  // namespace

uint16_t Crc16Update(uint16_t crc, std::string_view bytes) {
  for (unsigned char c : bytes)
    crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ c) & 0xFF]);
  return crc;
}

std::string_view FirstLine(std::string_view list) {
  std::size_t end = list.find_first_of("\r\n");
  return end == std::string_view::npos ? list : list.substr(0, end);
}

uint16_t NodelistBodyCrc(std::string_view list) {
  std::size_t z = list.find(kCtrlZ);
  if (z != std::string_view::npos) list = list.substr(0, z);
  std::size_t pos = FirstLine(list).size();
  // Pass over the first line's end: CR LF, CR or LF.
  if (pos < list.size() && list[pos] == '\r') ++pos;
  if (pos < list.size() && list[pos] == '\n') ++pos;
  uint16_t crc = 0;
  while (pos < list.size()) {
    std::size_t end = list.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      crc = Crc16Update(crc, list.substr(pos));
      break;
    }
    crc = Crc16Update(crc, list.substr(pos, end - pos));
    crc = Crc16Update(crc, "\r\n");
    pos = end;
    if (list[pos] == '\r') ++pos;
    if (pos < list.size() && list[pos] == '\n') ++pos;
  }
  return crc;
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
