/*
 * Writes a small index into a scratch directory and checks opening, binary search, key ranges and
 * the mapping from zone numbers to ordinals against it. The fixture opens the index before each of
 * its tests and closes it after, while the last test handles its own missing and damaged files.
 * Expected positions count from the header at 0, so they are also subscripts into kRecords.
 */
#include "formats/index_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/doserror.h"
#include "platform/test_support.h"

namespace formats {
namespace {

using platform::testing::ScratchDir;

// An index file of the records as given (the header first).
std::string IndexBytes(const std::vector<IndexRecord>& records) {
  std::string out;
  // Records are written in the order given, without sorting, so the caller must list them by
  // ascending key for the searches to work.
  for (const IndexRecord& r : records) {
    unsigned char b[kIndexRecordSize];
    EncodeRecord(r, b);
    out.append(reinterpret_cast<const char*>(b), sizeof b);
  }
  return out;
}

// Zone sections numbered 2, 1, 3, 4, as in a list compiled in zone 2; in the
// first, net 2 holds nodes of its own (the key of the ZONE record) and a
// host numbered 1 shares the key of the second section's ZONE record.
const std::vector<IndexRecord> kRecords = {
    HeaderRecord(122),
    {1, 1, 0, kHostEntry, 500, 1},   {1, 2, 0, kNodeEntry, 300, 1},   {1, 2, 0, kZoneEntry, 0, 1},
    {1, 2, 5, kNodeEntry, 400, 1},   {1, 280, 0, kHostEntry, 600, 9}, {1, 280, 1, kHubEntry, 700, 9},
    {1, 280, 5555, kNodeEntry, 800, 9}, {2, 1, 0, kZoneEntry, 900, 5}, {2, 123, 0, kHostEntry, 950, 5},
    {3, 3, 0, kZoneEntry, 1000, 7}, {4, 4, 0, kZoneEntry, 1100, 8},   {4, 4, 1, kNodeEntry, 1200, 8},
};

class IndexReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("KELMORN.DAT", IndexBytes(kRecords));
    // The file was written in upper case and is opened in lower case. A failed ASSERT here keeps
    // the test body from running on an unopened index.
    ASSERT_EQ(OpenIndex((dir_.root / "kelmorn.dat").string(), &index_).code, 0);  // any letter case
  }
  // This runs before the members are destroyed, so the index is closed while dir_ still exists.
  void TearDown() override { CloseIndex(index_); }

  std::vector<IndexRecord> Range(uint64_t from, uint64_t to) {
    std::vector<IndexRecord> out;
    // A failed read is reported here, so an empty result in a test means that no key lay in the
    // range.
    EXPECT_TRUE(RecordsInRange(index_, from, to, &out));
    return out;
  }

  ScratchDir dir_{"index_reader_test"};
  IndexFile index_;
};

TEST_F(IndexReaderTest, OpensWithTheHeader) {
  EXPECT_EQ(index_.count, static_cast<int64_t>(kRecords.size()));
  EXPECT_EQ(index_.trailing, 0);
  EXPECT_EQ(HeaderDay(index_.header), 122);
}

TEST_F(IndexReaderTest, LowerBoundFindsTheFirstRecordOfAKey) {
  // Key (1, 2, 0) is held by records 2 and 3 and must give 2, the first. (1, 2, 1) is absent and
  // gives 4, the next higher key. Keys past the last record give 13, the count.
  struct Case {
    uint64_t key;
    int64_t pos;
  } cases[] = {
      {0, 1}, {KeyOf(1, 2, 0), 2}, {KeyOf(1, 2, 1), 4}, {KeyOf(1, 280, 5555), 7}, {KeyOf(1, 280, 5556), 8},
      {KeyOf(4, 4, 1), 12}, {KeyOf(4, 4, 2), 13}, {KeyOf(255, 0, 0), 13},
  };
  for (const Case& c : cases) {
    int64_t pos = -1;
    ASSERT_TRUE(LowerBound(index_, c.key, &pos));
    EXPECT_EQ(pos, c.pos) << std::hex << c.key;
  }
}

TEST_F(IndexReaderTest, RangesOfANodeANetAndAZone) {
  // The end of a range is exclusive, so a single node runs from its key to that key plus one.
  EXPECT_EQ(Range(KeyOf(1, 280, 5555), KeyOf(1, 280, 5555) + 1), std::vector<IndexRecord>{kRecords[7]});
  EXPECT_EQ(Range(KeyOf(1, 280, 0), NetKeyEnd(1, 280)),
            (std::vector<IndexRecord>{kRecords[5], kRecords[6], kRecords[7]}));
  // Ordinal 2 ends at 3 << 32, which is the lowest key ordinal 3 can have, so record 10 stays out.
  EXPECT_EQ(Range(KeyOf(2, 0, 0), ZoneKeyEnd(2)), (std::vector<IndexRecord>{kRecords[8], kRecords[9]}));
  EXPECT_TRUE(Range(KeyOf(1, 281, 0), NetKeyEnd(1, 281)).empty());
  // The widest range gives 12 of the 13 records, as the header is not an entry.
  EXPECT_EQ(Range(0, UINT64_MAX).size(), kRecords.size() - 1);
}

// For zone 1 the search meets the host (1, 1, 0) under ordinal 1 and must pass it over by its
// type, then finds the ZONE record under ordinal 2. 280 is a net here and no zone, so it gives
// nothing.
TEST_F(IndexReaderTest, ZoneNumbersMapToOrdinalsThroughZoneRecords) {
  struct Case {
    uint16_t zone;
    std::vector<uint8_t> ordinals;
  } cases[] = {{2, {1}}, {1, {2}}, {3, {3}}, {4, {4}}, {5, {}}, {280, {}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> got;
    ASSERT_TRUE(ZoneOrdinals(index_, c.zone, &got));
    EXPECT_EQ(got, c.ordinals) << c.zone;
  }
}

TEST(IndexReader, ShortAndMissingFiles) {
  ScratchDir dir("index_reader_test");
  IndexFile index;
  EXPECT_EQ(OpenIndex((dir.root / "KELMORN.DAT").string(), &index).code, platform::kFileNotFound);
  // One 12-byte header and three more bytes make 15, so count is 15 / 12 = 1 and trailing is 3.
  dir.Write("KELMORN.DAT", IndexBytes({HeaderRecord(7)}) + "abc");
  ASSERT_EQ(OpenIndex((dir.root / "KELMORN.DAT").string(), &index).code, 0);
  EXPECT_EQ(index.count, 1);
  EXPECT_EQ(index.trailing, 3);
  std::vector<uint8_t> ordinals;
  // An index with a header alone is a success with no ordinals, not a failure.
  EXPECT_TRUE(ZoneOrdinals(index, 1, &ordinals));
  EXPECT_TRUE(ordinals.empty());
  IndexRecord r;
  // With count 1 the header is the sole record, so position 1 is refused.
  EXPECT_FALSE(ReadRecord(index, 1, &r));
  CloseIndex(index);
}

}  // namespace
}  // namespace formats
