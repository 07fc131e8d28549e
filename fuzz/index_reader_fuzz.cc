// Fuzz target: the index reader by address and nodelookup's check of an
// index against its nodelist. The input is a 16-bit little-endian length,
// that many bytes of KELMORN.DAT and then the nodelist's text. The reader
// must give each whole record as its bytes hold it, mapped and read from
// the file alike; where the records stand in key order, the binary search,
// the key ranges and the zone ordinals must be those a plain walk over the
// records gives; and the check may find nothing wrong only in an index whose
// records stand in key order behind a header.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/index_reader.h"
#include "formats/kelmorn_dat.h"
#include "fuzz/fuzz_support.h"
#include "nodelookup/verify.h"

namespace {

using formats::IndexFile;
using formats::IndexRecord;
using formats::KeyOf;

bool InKeyOrder(const std::vector<IndexRecord>& records) {
  for (std::size_t i = 2; i < records.size(); ++i)
    if (KeyOf(records[i]) < KeyOf(records[i - 1])) return false;
  return true;
}

// The reader's answers on one open index (mapped or not), against the
// records decoded from the bytes.
void CheckReader(const IndexFile& index, const std::vector<IndexRecord>& records) {
  IndexRecord rec;
  FUZZ_CHECK(!formats::ReadRecord(index, -1, &rec));
  FUZZ_CHECK(!formats::ReadRecord(index, index.count, &rec));
  for (int64_t i = 0; i < index.count; ++i) {
    FUZZ_CHECK(formats::ReadRecord(index, i, &rec));
    FUZZ_CHECK(rec == records[static_cast<std::size_t>(i)]);
  }
  const bool sorted = InKeyOrder(records);
  // Keys to ask for: each record's key, one past it, and the ends.
  std::vector<uint64_t> keys = {0, UINT64_MAX};
  for (std::size_t i = 1; i < records.size() && keys.size() < 64; ++i) {
    keys.push_back(KeyOf(records[i]));
    keys.push_back(KeyOf(records[i]) + 1);
  }
  for (uint64_t key : keys) {
    int64_t pos = -1;
    FUZZ_CHECK(formats::LowerBound(index, key, &pos));
    FUZZ_CHECK(pos >= 1 || (index.count <= 1 && pos == index.count));
    FUZZ_CHECK(pos <= index.count || index.count == 0);
    if (sorted) {
      int64_t want = 1;
      while (want < index.count && KeyOf(records[static_cast<std::size_t>(want)]) < key) ++want;
      if (index.count > 0) FUZZ_CHECK(pos == want);
    }
  }
  for (std::size_t k = 0; k + 1 < keys.size() && k < 16; ++k) {
    uint64_t from = keys[k] < keys[k + 1] ? keys[k] : keys[k + 1];
    uint64_t to = keys[k] < keys[k + 1] ? keys[k + 1] : keys[k];
    std::vector<IndexRecord> got;
    FUZZ_CHECK(formats::RecordsInRange(index, from, to, &got));
    for (const IndexRecord& r : got) FUZZ_CHECK(KeyOf(r) < to);
    if (sorted) {
      std::vector<IndexRecord> want;
      for (std::size_t i = 1; i < records.size(); ++i)
        if (KeyOf(records[i]) >= from && KeyOf(records[i]) < to) want.push_back(records[i]);
      FUZZ_CHECK(got == want);
    }
  }
  // Zone numbers: those that ZONE records carry, and one more.
  std::vector<uint16_t> zones = {1};
  for (std::size_t i = 1; i < records.size() && zones.size() < 8; ++i)
    if (records[i].Type == formats::kZoneEntry) zones.push_back(records[i].Net);
  for (uint16_t zone : zones) {
    std::vector<uint8_t> ordinals;
    FUZZ_CHECK(formats::ZoneOrdinals(index, zone, &ordinals));
    for (std::size_t i = 1; i < ordinals.size(); ++i) FUZZ_CHECK(ordinals[i - 1] < ordinals[i]);
    if (sorted && records.size() >= 2) {
      std::vector<uint8_t> want;
      for (int z = 1; z <= records.back().Zone; ++z)
        for (std::size_t i = 1; i < records.size(); ++i)
          if (records[i].Type == formats::kZoneEntry && records[i].Zone == z && records[i].Net == zone &&
              records[i].Node == 0) {
            want.push_back(static_cast<uint8_t>(z));
            break;
          }
      FUZZ_CHECK(ordinals == want);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::size_t index_size = data[0] | (data[1] << 8);
  if (index_size > rest.size()) index_size = rest.size();
  const std::string bytes = rest.substr(0, index_size);
  const std::string list = rest.substr(index_size);

  std::vector<IndexRecord> records;
  for (std::size_t at = 0; at + formats::kIndexRecordSize <= bytes.size(); at += formats::kIndexRecordSize)
    records.push_back(formats::DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at)));

  const std::string path = fuzz::ScratchDir() + "/" + formats::kIndexFileName;
  fuzz::WriteFile(path, bytes);
  IndexFile index;
  FUZZ_CHECK(!formats::OpenIndex(path, &index));
  FUZZ_CHECK(index.count == static_cast<int64_t>(records.size()));
  FUZZ_CHECK(index.count * static_cast<int64_t>(formats::kIndexRecordSize) + index.trailing ==
             static_cast<int64_t>(bytes.size()));
  if (index.count > 0) FUZZ_CHECK(index.header == records[0]);
  CheckReader(index, records);
  // The same through reads of the file, as where the system does not map it.
  IndexFile unmapped;
  FUZZ_CHECK(!formats::OpenIndex(path, &unmapped));
  platform::Unmap(unmapped.map);
  CheckReader(unmapped, records);
  formats::CloseIndex(unmapped);
  formats::CloseIndex(index);

  nodelookup::VerifyResult r = nodelookup::VerifyIndex(records, list, "KELMORN.DAT", "NODELIST.001");
  if (r.problems.empty()) {
    FUZZ_CHECK(!records.empty());
    FUZZ_CHECK(InKeyOrder(records));
    FUZZ_CHECK(r.records == static_cast<int64_t>(records.size()) - 1);
  }
  for (const nodelookup::Problem& p : r.problems) FUZZ_CHECK(!p.message.empty());
  return 0;
}
