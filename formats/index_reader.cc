/*
 * Opens the index, maps it where possible, and finds records by binary search on their keys.
 * OpenIndex fills the IndexFile that the other functions share, so it comes first and CloseIndex
 * last. The range and zone lookups start from LowerBound and walk forward, which relies on the
 * records after the header being sorted by key.
 */
#include "formats/index_reader.h"

#include <cerrno>

#include "platform/doserror.h"

namespace formats {

platform::Failure OpenIndex(std::string_view path, IndexFile* index) {
  *index = IndexFile{};
  if (platform::Failure f = platform::OpenForRead(path, &index->file)) return f;
  int64_t size = 0;
  if (platform::Failure f = platform::FileSize(index->file, &size)) return f;
  index->count = size / static_cast<int64_t>(kIndexRecordSize);
  index->trailing = size % static_cast<int64_t>(kIndexRecordSize);
  // The result is not tested here: while map.data is null, the readers fall back to ReadAt. The
  // length covers whole records, leaving trailing bytes out.
  platform::MapReadOnly(index->file, static_cast<std::size_t>(index->count) * kIndexRecordSize, &index->map);
  if (index->count > 0 && !ReadRecord(*index, 0, &index->header)) {
    // errno is kept aside because closing the file may change it, and it is put back for the
    // caller.
    const int err = errno;
    platform::Failure f = platform::FailureFromCode(platform::kDiskReadError, err, platform::IoOp::kRead,
                                                    "cannot read", index->file.path);
    CloseIndex(*index);
    errno = err;
    return f;
  }
  return platform::Ok();
}

void CloseIndex(IndexFile& index) {
  platform::Unmap(index.map);
  platform::CloseQuiet(index.file);
}

bool ReadRecord(const IndexFile& index, int64_t i, IndexRecord* rec) {
  // This bound also keeps the offset below inside the mapped length, which is count records.
  if (i < 0 || i >= index.count) return false;
  if (index.map.data != nullptr) {
    *rec = DecodeRecord(index.map.data + static_cast<std::size_t>(i) * kIndexRecordSize);
    return true;
  }
  unsigned char b[kIndexRecordSize];
  if (platform::ReadAt(index.file, i * static_cast<int64_t>(kIndexRecordSize), b, sizeof b) !=
      static_cast<int64_t>(sizeof b))
    return false;
  *rec = DecodeRecord(b);
  return true;
}

bool LowerBound(const IndexFile& index, uint64_t key, int64_t* pos) {
  // Position 0 is the header, which is not part of the sorted run, so the search starts at 1. With
  // count 0 or 1 the loop does not run.
  int64_t lo = 1, hi = index.count < 1 ? 1 : index.count;
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    IndexRecord rec;
    if (!ReadRecord(index, mid, &rec)) return false;
    // Moving hi down on an equal key makes the search end on the first of several records that
    // share it.
    if (KeyOf(rec) < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  *pos = lo < index.count ? lo : index.count;
  return true;
}

// Matches are appended to what out already holds, and those from earlier blocks stay there if a
// later read fails.
bool RecordsInRange(const IndexFile& index, uint64_t from, uint64_t to, std::vector<IndexRecord>* out) {
  int64_t at = 0;
  if (!LowerBound(index, from, &at)) return false;
  // The records are read a block at a time from there on (where the file is
  // not mapped).
  constexpr int64_t kBlock = 512;
  unsigned char block[kBlock * kIndexRecordSize];
  for (; at < index.count; at += kBlock) {
    // The last block may be short: from position 1 of 1000 records the blocks hold 512 and then
    // 487.
    int64_t n = index.count - at < kBlock ? index.count - at : kBlock;
    std::size_t bytes = static_cast<std::size_t>(n) * kIndexRecordSize;
    const unsigned char* from = block;
    if (index.map.data != nullptr)
      from = index.map.data + static_cast<std::size_t>(at) * kIndexRecordSize;
    else if (platform::ReadAt(index.file, at * static_cast<int64_t>(kIndexRecordSize), block, bytes) !=
             static_cast<int64_t>(bytes))
      return false;
    for (int64_t i = 0; i < n; ++i) {
      IndexRecord rec = DecodeRecord(from + i * kIndexRecordSize);
      // The keys ascend, so the first one at or past the end finishes the search.
      if (KeyOf(rec) >= to) return true;
      out->push_back(rec);
    }
  }
  return true;
}

bool ZoneOrdinals(const IndexFile& index, uint16_t zone, std::vector<uint8_t>* ordinals) {
  ordinals->clear();
  IndexRecord last;
  if (index.count < 2) return true;
  // The records are sorted by Zone first, so the last one carries the highest ordinal.
  if (!ReadRecord(index, index.count - 1, &last)) return false;
  // A ZONE record of ordinal z has the key (z, zone, 0); other records may
  // share that key (a net of the same number's host, nodes before any net).
  for (int z = 1; z <= last.Zone; ++z) {
    // z is an int so that the loop can end when last.Zone is 255; a uint8_t would wrap to 0.
    uint8_t ordinal = static_cast<uint8_t>(z);
    int64_t at = 0;
    if (!LowerBound(index, KeyOf(ordinal, zone, 0), &at)) return false;
    // The ZONE record may stand anywhere among the records of equal key, so the whole run is
    // walked until it turns up.
    for (IndexRecord rec; at < index.count; ++at) {
      if (!ReadRecord(index, at, &rec)) return false;
      if (KeyOf(rec) != KeyOf(ordinal, zone, 0)) break;
      if (rec.Type == kZoneEntry) {
        ordinals->push_back(ordinal);
        break;
      }
    }
  }
  return true;
}

}  // namespace formats
