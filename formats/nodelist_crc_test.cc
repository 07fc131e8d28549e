#include "formats/nodelist_crc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace formats {
namespace {

TEST(NodelistCrcTest, KnownValues) {
  // The check value of CRC-16/XMODEM.
  EXPECT_EQ(Crc16Update(0, "123456789"), 0x31C3);
  EXPECT_EQ(Crc16Update(0, ""), 0);
}

// Eight bytes are taken at a time: every length and every split of a text
// gives the CRC that the text byte by byte gives.
TEST(NodelistCrcTest, AnySplitGivesTheSameCrc) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>((i * 151 + 7) % 256);
  for (std::size_t len = 0; len <= text.size(); len += 7) {
    std::string_view part(text.data(), len);
    uint16_t bytewise = 0x1D0F;
    for (char c : part) bytewise = Crc16Update(bytewise, std::string_view(&c, 1));
    EXPECT_EQ(Crc16Update(0x1D0F, part), bytewise) << len;
    for (std::size_t cut = 0; cut <= len; cut += 5)
      EXPECT_EQ(Crc16Update(Crc16Update(0x1D0F, part.substr(0, cut)), part.substr(cut)), bytewise) << len << " " << cut;
  }
}

// Long runs are folded 64 or 256 bytes at a time (from 256 and 1,024 bytes
// on) and then 16, the rest through the tables: every length around those
// steps, at any alignment and from any CRC so far, gives the CRC of the
// polynomial taken bit by bit.
TEST(NodelistCrcTest, LongRunsGiveTheBitwiseCrc) {
  auto bitwise = [](uint16_t crc, std::string_view bytes) {
    for (unsigned char c : bytes) {
      crc = static_cast<uint16_t>(crc ^ (c << 8));
      for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
  };
  std::string text;
  uint32_t seed = 12345;
  for (int i = 0; i < 6000; ++i) {
    seed = seed * 1103515245 + 12345;
    text += static_cast<char>(seed >> 23);
  }
  std::vector<std::size_t> lengths;
  for (std::size_t len = 0; len <= 700; ++len) lengths.push_back(len);
  for (std::size_t len = 960; len <= 1350; ++len) lengths.push_back(len);
  for (std::size_t len = 1351; len < 5990; len += 61) lengths.push_back(len);
  for (std::size_t len : lengths)
    for (std::size_t at : {0, 1, 7, 13})
      for (uint16_t start : {0x0000, 0xFFFF, 0x1D0F}) {
        const std::string_view part(text.data() + at, len);
        ASSERT_EQ(Crc16Update(start, part), bitwise(start, part)) << len << " at " << at << " from " << start;
      }
}

TEST(NodelistCrcTest, BodyCountsLineEndsAsCrLfAndStopsAtCtrlZ) {
  const uint16_t want = Crc16Update(0, "a\r\nbc\r\n");
  for (const char* list : {"head : 1\r\na\r\nbc\r\n", "head : 1\na\nbc\n", "head : 1\ra\rbc\r",
                           "head : 1\r\na\nbc\r\n\x1a", "head : 1\r\na\r\nbc\r\n\x1a junk",
                           "head : 1\na\rbc\r\n", "head : 1\r\na\r\nbc\n"}) {
    EXPECT_EQ(NodelistBodyCrc(list), want) << list;
  }
  EXPECT_EQ(NodelistBodyCrc("head : 1\r\na\r\nbc"), Crc16Update(0, "a\r\nbc"));
  EXPECT_EQ(NodelistBodyCrc("head : 1\r\na\nbc"), Crc16Update(0, "a\r\nbc"));
  EXPECT_EQ(NodelistBodyCrc("head : 1\r\na\r\r\nbc\r"), Crc16Update(0, "a\r\n\r\nbc\r\n"));
  EXPECT_EQ(NodelistBodyCrc(""), 0);
  EXPECT_EQ(NodelistBodyCrc("only a header"), 0);
}

TEST(NodelistCrcTest, CrcTextIsFiveDigits) {
  EXPECT_EQ(CrcText(0), "00000");
  EXPECT_EQ(CrcText(2616), "02616");
  EXPECT_EQ(CrcText(65535), "65535");
}

TEST(NodelistCrcTest, HeaderCrcReadsTheNumberAfterTheLastColon) {
  EXPECT_EQ(HeaderCrc(";A FidoNet Nodelist for Friday -- Day number 003 : 02616"), 2616);
  EXPECT_EQ(HeaderCrc(";A Nodelist -- Day number 362 : 21696\r\n;A\r\n"), 21696);
  EXPECT_EQ(HeaderCrc(";A x : 65535  "), 65535);
  EXPECT_EQ(HeaderCrc(";A x : 65536"), std::nullopt);
  EXPECT_EQ(HeaderCrc(";A x : 12a"), std::nullopt);
  EXPECT_EQ(HeaderCrc(";A x :"), std::nullopt);
  EXPECT_EQ(HeaderCrc(";A no number"), std::nullopt);
}

TEST(NodelistCrcTest, RealNodelistsCarryTheirCrc) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(SHARED_DATA_DIR) / "nodelists";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no real nodelists at " << dir;
  int seen = 0;
  for (const fs::path& path : platform::testing::RawNodelistsUnder(dir)) {
    std::ifstream in(path, std::ios::binary);
    std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(HeaderCrc(FirstLine(list)), NodelistBodyCrc(list)) << path;
    // A truncated copy no longer matches.
    EXPECT_NE(HeaderCrc(FirstLine(list)), NodelistBodyCrc(list.substr(0, list.size() / 2)));
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace formats
