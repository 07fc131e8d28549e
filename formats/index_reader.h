// Reading KELMORN.DAT by address without reading it whole: a binary search
// on the sorted records, mapped into memory (or each read where it lies
// where the system does not map the file). For the board's programs
// and tools that look up a node, a net or a zone (docs/formats_library.md
// has an example). Zone numbers are real zone numbers here: they are mapped
// to the index's zone ordinals through its ZONE records.
#ifndef FORMATS_INDEX_READER_H_
#define FORMATS_INDEX_READER_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/kelmorn_dat.h"
#include "platform/dosfile.h"

namespace formats {

struct IndexFile {
  platform::DosFile file;
  platform::MappedFile map;  // the records, where the system maps them
  int64_t count = 0;     // whole records, the header included
  int64_t trailing = 0;  // bytes after the last whole record (0 in a sound file)
  IndexRecord header;
};

// Opens the index read-only (the name matched without regard to case) and
// reads its header; an empty file opens with count 0. A failure leaves the
// file closed when the open or the header's read failed (the failure's code
// is the DOS error number: 2 for a missing file), open when measuring it did.
platform::Failure OpenIndex(std::string_view path, IndexFile* index);
void CloseIndex(IndexFile& index);

// Reads record i (0 is the header); false when the read fails or i is not a
// record.
bool ReadRecord(const IndexFile& index, int64_t i, IndexRecord* rec);

// The first position from 1 on whose key is key or more (count when there is
// none), by binary search. False when a read fails.
bool LowerBound(const IndexFile& index, uint64_t key, int64_t* pos);

// The entries whose keys lie in [from, to), in index order.
bool RecordsInRange(const IndexFile& index, uint64_t from, uint64_t to, std::vector<IndexRecord>* out);

// The zone ordinals whose ZONE record carries the zone number, ascending
// (normally one; none when the zone is not indexed).
bool ZoneOrdinals(const IndexFile& index, uint16_t zone, std::vector<uint8_t>* ordinals);

// The key range of a whole zone section, of a net in it and of one node.
inline uint64_t ZoneKeyEnd(uint8_t ordinal) { return (static_cast<uint64_t>(ordinal) + 1) << 32; }
inline uint64_t NetKeyEnd(uint8_t ordinal, uint16_t net) { return KeyOf(ordinal, net, 0) + (uint64_t{1} << 16); }

}  // namespace formats

#endif  // FORMATS_INDEX_READER_H_
