// KELMORN.DAT, the nodelist index: a plain run of 12-byte little-endian
// records, a header record holding the nodelist's day number and then one
// IndexRecord for every indexed zone, region, host, hub and node line,
// sorted by (Zone, Net, Node). KELMORN writes it; its sort pass, the
// sorter's key and every reader take the record's size, field offsets, type
// codes and key order from here alone. The format is documented in
// docs/kelmorn_dat.md.
#ifndef FORMATS_KELMORN_DAT_H_
#define FORMATS_KELMORN_DAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sortengine.h"

namespace formats {

inline constexpr char kIndexFileName[] = "KELMORN.DAT";
inline constexpr std::size_t kIndexRecordSize = 12;

// The fields' offsets in a record. The header holds its day number where an
// entry holds its cost; its other bytes are zero.
inline constexpr std::size_t kZoneAt = 0;        // 1 byte
inline constexpr std::size_t kNetAt = 1;         // 2 bytes
inline constexpr std::size_t kNodeAt = 3;        // 2 bytes
inline constexpr std::size_t kTypeAt = 5;        // 1 byte
inline constexpr std::size_t kLineOffsetAt = 6;  // 4 bytes
inline constexpr std::size_t kCostAt = 10;       // 2 bytes
inline constexpr std::size_t kHeaderDayAt = kCostAt;

// The kind of nodelist line a record stands for.
enum EntryType : uint8_t {
  kZoneEntry = 0,
  kRegionEntry = 1,
  kHostEntry = 2,
  kHubEntry = 3,
  kNodeEntry = 4,
  kHoldEntry = 5,
  kPvtEntry = 6,
  kDownEntry = 7,
};
inline constexpr int kEntryTypeCount = 8;

// "Zone", "Region", "Host", "Hub", "Node", "Hold", "Pvt", "Down"; "" for a
// code outside 0 to 7.
std::string_view EntryTypeName(uint8_t type);

// The first field of the nodelist line of each kind, upper-cased, from the
// keyword table of formats/nodelist.h: "ZONE", "REGION", "HOST", "HUB", ""
// (an ordinary node), "HOLD", "PVT", "DOWN".
std::string_view EntryKeyword(EntryType type);

struct IndexRecord {
  uint8_t Zone = 0;  // the ordinal of the zone section, not the zone number
  uint16_t Net = 0;
  uint16_t Node = 0;
  uint8_t Type = 0;
  uint32_t LineOffset = 0;
  uint16_t Cost = 0;
  bool operator==(const IndexRecord&) const = default;
};

void EncodeRecord(const IndexRecord& rec, unsigned char out[kIndexRecordSize]);
IndexRecord DecodeRecord(const unsigned char in[kIndexRecordSize]);

// The header record (record 0) of a nodelist of that day.
inline IndexRecord HeaderRecord(uint16_t day) { return IndexRecord{0, 0, 0, 0, 0, day}; }
inline uint16_t HeaderDay(const IndexRecord& header) { return header.Cost; }

// The day number a header records for a nodelist path: its extension (at
// most three characters after the last "." that no separator follows)
// without leading zeros, converted; 0 when that fails.
uint16_t HeaderDayNumber(const std::string& nodelist_path);

// The sort key (Zone, Net, Node) as one number.
constexpr uint64_t KeyOf(uint8_t zone, uint16_t net, uint16_t node) {
  return (static_cast<uint64_t>(zone) << 32) | (static_cast<uint64_t>(net) << 16) | node;
}
inline uint64_t KeyOf(const IndexRecord& r) { return KeyOf(r.Zone, r.Net, r.Node); }

// The order of two encoded records: Zone, then Net, then Node, each
// unsigned. Type, LineOffset and Cost take no part.
bool RecordLess(const void* x, const void* y);
// The same key as the record's own bytes, most significant first, for the
// sorter to read: Zone, Net high and low, Node high and low.
inline constexpr platform::SortKeyBytes kRecordKeyBytes{
    5, {kZoneAt, kNetAt + 1, kNetAt, kNodeAt + 1, kNodeAt}};

}  // namespace formats

#endif  // FORMATS_KELMORN_DAT_H_
