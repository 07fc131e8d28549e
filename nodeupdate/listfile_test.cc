// The list writer: bytes in the pieces' order whatever their sizes, and a
// new list put in place only when the file read back is a good list.
#include "nodeupdate/listfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nodeupdate/test_lists.h"
#include "platform/test_support.h"

namespace nodeupdate {
namespace {

// Pieces of the given sizes, each of its own letter so that any mix-up shows.
std::vector<std::string> PiecesOfSizes(const std::vector<std::size_t>& sizes) {
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < sizes.size(); ++i) pieces.emplace_back(sizes[i], static_cast<char>('a' + i % 26));
  return pieces;
}

formats::Pieces Views(const std::vector<std::string>& pieces) { return formats::Pieces(pieces.begin(), pieces.end()); }

// Every run of three piece sizes from 0 to just over the buffer: the bytes
// come in order, and no write is larger than the buffer unless it is one
// piece alone.
// The list as WriteList wrote it; a failed file operation fails the test.
WrittenList Written(const std::string& path, const formats::Pieces& pieces, int day) {
  WrittenList w;
  EXPECT_FALSE(WriteList(path, pieces, day, &w));
  return w;
}

TEST(WritePieces, BytesComeInOrderForEverySizeAroundTheLimits) {
  constexpr std::size_t kBuffer = 16;
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= kBuffer + 2; ++n) sizes.push_back(n);
  for (std::size_t a : sizes)
    for (std::size_t b : sizes)
      for (std::size_t c : sizes) {
        const std::vector<std::string> pieces = PiecesOfSizes({a, b, c, 1, a});
        std::string written;
        WritePieces(Views(pieces), kBuffer, [&](std::string_view bytes) {
          EXPECT_FALSE(bytes.empty());
          EXPECT_TRUE(bytes.size() <= kBuffer || bytes.size() == a || bytes.size() == b || bytes.size() == c);
          written.append(bytes);
        });
        ASSERT_EQ(written, formats::Join(Views(pieces))) << a << " " << b << " " << c;
      }
}

// A list of lines split into pieces of the given sizes (each of whole
// lines), with a header of day 107 carrying the right CRC in front.
struct TestList {
  std::vector<std::string> pieces;
  std::string file;  // what the file must hold
};

TestList ListOfPieceSizes(const std::vector<std::size_t>& sizes) {
  TestList t;
  std::string body;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Lines of 10 bytes, the last one of the piece making up the size.
    std::string piece;
    const char letter = static_cast<char>('a' + i % 26);
    while (piece.size() + 20 <= sizes[i]) piece += std::string(8, letter) + "\r\n";
    if (piece.size() < sizes[i]) piece += std::string(sizes[i] - piece.size() - 2, letter) + "\r\n";
    t.pieces.push_back(piece);
    body += piece;
  }
  char header[80];
  std::snprintf(header, sizeof header, ";A Test Nodelist -- Day number 107 : %05u\r\n",
                static_cast<unsigned>(formats::Crc16Update(0, body)));
  t.pieces.insert(t.pieces.begin(), header);
  t.file = header + body + "\x1a";
  return t;
}

// The real buffer: pieces just under, at and over a quarter of it (written
// alone) and the whole of it, behind small pieces still gathered.
TEST(WriteList, PiecesAroundTheBufferLimitsGiveTheListInOrder) {
  const std::size_t quarter = kWriteBuffer / 4;
  const std::vector<std::vector<std::size_t>> cases = {
      {12, quarter - 2, 12},
      {12, quarter, 12},
      {12, quarter + 2, 12},
      {12, kWriteBuffer - 12, 12},
      {12, kWriteBuffer, 40, kWriteBuffer + 2, 12},
      {quarter - 2, quarter - 2, quarter - 2, quarter - 2, quarter - 2, 12},
      {kWriteBuffer / 2, kWriteBuffer / 2 + 2, 12},
      // Writes read back in more than one read, and reads that end at a
      // write's end, one byte before or after it.
      {kReadBackBytes - 1, kReadBackBytes, kReadBackBytes + 1, 2 * kReadBackBytes + 1, 12},
      {12, 3 * kReadBackBytes - 13, 12, 12},
  };
  for (const std::vector<std::size_t>& sizes : cases) {
    platform::testing::ScratchDir dir{"listfile_test"};
    const TestList t = ListOfPieceSizes(sizes);
    WrittenList w = Written((dir / "NODELIST.107").string(), Views(t.pieces), 107);
    EXPECT_TRUE(w.in_place);
    EXPECT_EQ(dir.Read("NODELIST.107"), t.file) << sizes[1];
    EXPECT_EQ(w.check.crc, formats::NodelistBodyCrc(t.file));
    EXPECT_EQ(w.check.lines, formats::CountLines(t.file.substr(0, t.file.size() - 1)));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"NODELIST.107"});
  }
}

// Inputs from kMapFromBytes on are mapped, smaller ones read: either way
// the text is the file's bytes, of every size around the limit.
TEST(ReadInput, TheTextIsTheFilesBytesReadOrMapped) {
  platform::testing::ScratchDir dir{"listfile_test"};
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kMapFromBytes - 1, kMapFromBytes, kMapFromBytes + 1}) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>('a' + (i * 7) % 26);
    dir.Write("NODELIST.107", bytes);
    HeldText in;
    std::string why;
    ASSERT_FALSE(ReadInput((dir / "NODELIST.107").string(), kMaxFileBytes, &in, &why)) << size;
    EXPECT_EQ(why, "") << size;
    EXPECT_EQ(in.mapped.map.data != nullptr, size >= kMapFromBytes) << size;
    EXPECT_TRUE(in.text == bytes) << size;
    ASSERT_FALSE(ReadInput((dir / "NODELIST.107").string(), size == 0 ? 0 : size - 1, &in, &why)) << size;
    EXPECT_EQ(why.empty(), size == 0) << size;
  }
}

// A device at the list's name is written through and checked as handed to
// it, never read back (a read would wait or give nothing).
TEST(WriteList, ADeviceIsCheckedAsTheBytesHandedToIt) {
  platform::testing::ScratchDir dir{"listfile_test"};
  std::filesystem::create_symlink("/dev/null", dir / "NODELIST.107");
  const TestList t = ListOfPieceSizes({40, kWriteBuffer / 4, 40});
  WrittenList w = Written((dir / "NODELIST.107").string(), Views(t.pieces), 107);
  EXPECT_TRUE(w.in_place);
  EXPECT_EQ(w.check.crc, formats::NodelistBodyCrc(t.file));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "NODELIST.107"));
  EXPECT_FALSE(Written((dir / "NODELIST.107").string(), Views(t.pieces), 100).in_place);
}

// A list that is not good as read back is not put in place: the old file
// stays and no temporary is left.
TEST(WriteList, AListThatIsNotGoodStaysOut) {
  platform::testing::ScratchDir dir{"listfile_test"};
  dir.Write("NODELIST.107", "the old one");
  TestList t = ListOfPieceSizes({40, 40});
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    int day;
  } cases[] = {
      {"another day", t.pieces, 100},
      {"a changed byte", {t.pieces[0], t.pieces[1], "x\r\n"}, 107},
      {"no first line", {}, 107},
  };
  for (const Case& c : cases) {
    WrittenList w = Written((dir / "NODELIST.107").string(), Views(c.pieces), c.day);
    EXPECT_FALSE(w.in_place) << c.what;
    EXPECT_EQ(dir.Read("NODELIST.107"), "the old one") << c.what;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"NODELIST.107"}) << c.what;
  }
}

}  // namespace
}  // namespace nodeupdate
