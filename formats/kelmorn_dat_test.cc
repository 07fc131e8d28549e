/*
 * Pins down the index format byte by byte: the record layout, the day number taken from a path,
 * the names of the type codes and the sort order. The order exists in three forms, RecordLess on
 * encoded bytes, KeyOf on the struct and the key bytes given to the sorter, and the tests hold
 * them to the same answers. A change to an offset or a field's width should fail here first.
 */
#include "formats/kelmorn_dat.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace formats {

// GoogleTest finds this by argument-dependent lookup, so it stands in the namespace of
// IndexRecord. int{} makes the one-byte fields print as numbers; a uint8_t would print as a
// character.
void PrintTo(const IndexRecord& r, std::ostream* os) {
  *os << int{r.Zone} << ":" << r.Net << "/" << r.Node << " type " << int{r.Type} << " @" << r.LineOffset
      << " cost " << r.Cost;
}

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Encoded(const IndexRecord& r) {
  // The vector must have its full size beforehand, as EncodeRecord writes through the bare
  // pointer.
  Bytes b(kIndexRecordSize);
  EncodeRecord(r, b.data());
  return b;
}

Bytes Hex(std::initializer_list<int> bytes) { return Bytes(bytes.begin(), bytes.end()); }

TEST(KelmornDatTest, EncodesLittleEndianWithoutPadding) {
  // The two bytes of each wider field differ, so a swap would show: 0x7801 must come out as 01 78.
  // The 12 expected bytes also leave no room for padding after the one-byte fields.
  IndexRecord r{1, 0x7801, 0x0502, 4, 0x94030201, 0x3233};
  EXPECT_EQ(Encoded(r), Hex({0x01, 0x01, 0x78, 0x02, 0x05, 0x04, 0x01, 0x02, 0x03, 0x94, 0x33, 0x32}));
  EXPECT_EQ(DecodeRecord(Encoded(r).data()), r);
}

// The example of docs/kelmorn_dat.md, record by record.
TEST(KelmornDatTest, TheDocumentedExample) {
  struct Case {
    IndexRecord rec;
    Bytes bytes;
  } cases[] = {
      {HeaderRecord(123), Hex({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7B, 0})},
      {{1, 1, 0, kZoneEntry, 12, 50}, Hex({1, 1, 0, 0, 0, 0, 0x0C, 0, 0, 0, 0x32, 0})},
      {{1, 120, 0, kHostEntry, 82, 50}, Hex({1, 0x78, 0, 0, 0, 2, 0x52, 0, 0, 0, 0x32, 0})},
      {{1, 120, 5, kNodeEntry, 148, 50}, Hex({1, 0x78, 0, 5, 0, 4, 0x94, 0, 0, 0, 0x32, 0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encoded(c.rec), c.bytes);
    EXPECT_EQ(DecodeRecord(c.bytes.data()), c.rec);
  }
  EXPECT_EQ(HeaderDay(DecodeRecord(cases[0].bytes.data())), 123);
}

TEST(KelmornDatTest, HeaderDayFromTheNodelistExtension) {
  struct Case {
    const char* path;
    int day;
  } cases[] = {
      {"/BBS/NODELIST.123", 123}, {"NODELIST.007", 7}, {"NODELIST.000", 0},
      {"NODELIST", 0},           {"/A.B/NODELIST", 0}, {"C:\\A.B\\NODELIST", 0},
      {"NODELIST.1234", 123},    {"NODELIST.ABC", 0},  {"NODELIST.", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HeaderDayNumber(c.path), c.day) << c.path;
}

TEST(KelmornDatTest, KindsByCode) {
  const char* names[] = {"Zone", "Region", "Host", "Hub", "Node", "Hold", "Pvt", "Down"};
  const char* keywords[] = {"ZONE", "REGION", "HOST", "HUB", "", "HOLD", "PVT", "DOWN"};
  for (int t = 0; t < kEntryTypeCount; ++t) {
    EXPECT_EQ(EntryTypeName(static_cast<uint8_t>(t)), names[t]);
    EXPECT_EQ(EntryKeyword(static_cast<EntryType>(t)), keywords[t]);
  }
  // 8 is the first code past the table and 255 the highest a uint8_t can hold.
  EXPECT_EQ(EntryTypeName(8), "");
  EXPECT_EQ(EntryTypeName(255), "");
}

// The number the sorter forms from an encoded record's key bytes.
uint64_t KeyFromBytes(const Bytes& b) {
  uint64_t k = 0;
  // Each step moves the number up one byte and adds the next, so the first key byte weighs most.
  // Zone 1, net 0x0200, node 0 is read as 01 02 00 00 00 and gives 0x0102000000, the same as
  // KeyOf.
  for (int j = 0; j < kRecordKeyBytes.count; ++j) k = (k << 8) | b[kRecordKeyBytes.at[j]];
  return k;
}

TEST(KelmornDatTest, OrdersByZoneNetNodeUnsigned) {
  struct Case {
    const char* name;
    IndexRecord x, y;
    bool less;
  };
  // Fields left out of a record are zero. The pairs around 0x7FFF and 0x8000 would fail if a field
  // were compared as signed, and the equal keys are tried both ways because neither may be less
  // than the other.
  const Case cases[] = {
      {"zone first", {1, 9000, 9000}, {2, 1, 1}, true},
      {"zone 200 after 100", {200, 0, 0}, {100, 5, 5}, false},
      {"zone 100 before 200", {100, 5, 5}, {200, 0, 0}, true},
      {"net with top bit after", {1, 0x8000, 0}, {1, 0x7FFF, 0xFFFF}, false},
      {"net without top bit before", {1, 0x7FFF, 0xFFFF}, {1, 0x8000, 0}, true},
      {"node with top bit after", {1, 5, 0x8001}, {1, 5, 0x0002}, false},
      {"node decides last", {1, 5, 3}, {1, 5, 4}, true},
      {"low net byte does not outweigh high", {1, 0x01FF, 0}, {1, 0x0200, 0}, true},
      {"equal keys: not less", {1, 5, 0, 2, 100, 9}, {1, 5, 0, 4, 50, 1}, false},
      {"equal keys the other way", {1, 5, 0, 4, 50, 1}, {1, 5, 0, 2, 100, 9}, false},
      {"type, offset and cost ignored", {1, 5, 7, 0, 0xFFFFFFFF, 0xFFFF}, {1, 5, 8, 7, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes x = Encoded(c.x), y = Encoded(c.y);
    EXPECT_EQ(RecordLess(x.data(), y.data()), c.less);
    // The same expectation is put to the sorter's bytes and to KeyOf, so no form of the order can
    // drift from the others.
    EXPECT_EQ(KeyFromBytes(x) < KeyFromBytes(y), c.less);
    EXPECT_EQ(KeyOf(c.x) < KeyOf(c.y), c.less);
  }
}

// The key bytes the sorter reads form the same number as KeyOf.
TEST(KelmornDatTest, KeyBytesGiveTheRecordKey) {
  // The seed is fixed and the braces evaluate the calls from left to right, so each run tests the
  // same 1000 records and a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 1000; ++i) {
    // Each cast keeps the low bits of the generated number, so the fields range over their full
    // width, top bit included.
    IndexRecord r{static_cast<uint8_t>(rng()), static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()),
                  static_cast<uint8_t>(rng()), static_cast<uint32_t>(rng()), static_cast<uint16_t>(rng())};
    Bytes b = Encoded(r);
    ASSERT_EQ(KeyFromBytes(b), KeyOf(r));
  }
}

}  // namespace
}  // namespace formats
