/*
 * Converts index records between struct and file bytes, orders them in their encoded form, and
 * derives the header's day number from a nodelist path. Encoding and decoding use the same
 * offsets, and RecordLess reads the key fields at those offsets without decoding the rest.
 */
#include "formats/kelmorn_dat.h"

#include "formats/locate.h"
#include "formats/nodelist.h"
#include "platform/endian.h"
#include "platform/text.h"

namespace formats {

namespace {

// The subscript is the type code, so the order must follow EntryType.
constexpr std::string_view kTypeNames[kEntryTypeCount] = {"Zone", "Region", "Host", "Hub",
                                                          "Node", "Hold",   "Pvt",  "Down"};

}  // namespace

std::string_view EntryTypeName(uint8_t type) { return type < kEntryTypeCount ? kTypeNames[type] : ""; }

// The value is used directly as a subscript, so it must be one of the eight enumerators.
std::string_view EntryKeyword(EntryType type) { return kEntryKeywords[type]; }

// The fields fill all 12 bytes between them, and storing each at its own offset keeps the struct's
// padding out of the file.
void EncodeRecord(const IndexRecord& rec, unsigned char out[kIndexRecordSize]) {
  out[kZoneAt] = rec.Zone;
  platform::Put16(out + kNetAt, rec.Net);
  platform::Put16(out + kNodeAt, rec.Node);
  out[kTypeAt] = rec.Type;
  platform::Put32(out + kLineOffsetAt, rec.LineOffset);
  platform::Put16(out + kCostAt, rec.Cost);
}

IndexRecord DecodeRecord(const unsigned char in[kIndexRecordSize]) {
  IndexRecord rec;
  rec.Zone = in[kZoneAt];
  rec.Net = platform::Get16(in + kNetAt);
  rec.Node = platform::Get16(in + kNodeAt);
  rec.Type = in[kTypeAt];
  rec.LineOffset = platform::Get32(in + kLineOffsetAt);
  rec.Cost = platform::Get16(in + kCostAt);
  return rec;
}

uint16_t HeaderDayNumber(const std::string& nodelist_path) {
  std::string ext;
  std::size_t dot = nodelist_path.rfind('.');
  // In "/A.B/NODELIST" a separator follows the last dot, so the dot belongs to a directory and ext
  // stays empty.
  if (dot != std::string::npos &&
      nodelist_path.find_first_of("/\\", dot) == std::string::npos)
    ext = nodelist_path.substr(dot + 1, kExtensionChars);
  // "007" is cut to "7", and "000" to an empty string.
  std::size_t zeros = 0;
  while (zeros < ext.size() && ext[zeros] == '0') ++zeros;
  platform::ParsedNumber n = platform::ParseNumber(ext.substr(zeros));
  return n.fault == 0 ? static_cast<uint16_t>(n.value) : 0;
}

bool RecordLess(const void* x, const void* y) {
  const auto* a = static_cast<const unsigned char*>(x);
  const auto* b = static_cast<const unsigned char*>(y);
  if (a[kZoneAt] != b[kZoneAt]) return a[kZoneAt] < b[kZoneAt];
  // The fields are decoded before comparing because they are little-endian: byte by byte, 0x01FF
  // (FF 01) would rank above 0x0200 (00 02).
  uint16_t net_a = platform::Get16(a + kNetAt), net_b = platform::Get16(b + kNetAt);
  if (net_a != net_b) return net_a < net_b;
  return platform::Get16(a + kNodeAt) < platform::Get16(b + kNodeAt);
}

}  // namespace formats
