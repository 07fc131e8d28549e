#include "strcomp/datafile.h"

#include <gtest/gtest.h>

#include <string>

#include "strcomp/testing.h"

namespace strcomp {
namespace {

using testing::ScratchDir;

TEST(DataFile, DirectoryLayout) {
  SlotDirectory d;
  d.slots[0] = {1647, 16384, kBangFlag};
  d.slots[234] = {0x7FFFFFFF, 0x1234, 0};
  unsigned char image[kDirectorySize];
  EncodeDirectory(d, image);
  std::string bytes(reinterpret_cast<char*>(image), sizeof image);
  EXPECT_EQ(kDirectorySize, 1647);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xEB\x00", 2));
  EXPECT_EQ(bytes.substr(2, 7), std::string("\x6F\x06\x00\x00\x00\x40\x01", 7));
  EXPECT_EQ(bytes.substr(2 + 234 * 7, 7), std::string("\xFF\xFF\xFF\x7F\x34\x12\x00", 7));
  EXPECT_EQ(bytes.substr(9, 234 * 7 - 7), std::string(234 * 7 - 7, '\0'));
  SlotDirectory back = DecodeDirectory(image);
  EXPECT_EQ(back.count, 235);
  EXPECT_EQ(back.slots[0].offset, 1647);
  EXPECT_EQ(back.slots[0].length, 16384);
  EXPECT_EQ(back.slots[0].flags, kBangFlag);
  EXPECT_EQ(back.slots[234].offset, 0x7FFFFFFF);
  EXPECT_EQ(back.slots[234].length, 0x1234);
}

TEST(DataFile, BodiesKeepTheirOrderAcrossTheBuffer) {
  ScratchDir dir;
  DataFile f;
  CreateDataFile((dir / "X.DAT").string(), &f);
  EXPECT_TRUE(testing::DirectoryAllZero(dir.Read("X.DAT")));  // written at once
  std::string want;
  for (int i = 0; i < 5000; ++i) {
    std::string line = std::to_string(i) + std::string(static_cast<std::size_t>(i % 255), 'a' + i % 26);
    AppendData(f, line.data(), line.size());
    want += line;
  }
  std::string big(200000, 'B');  // more than the buffer at once
  AppendData(f, big.data(), big.size());
  want += big;
  EXPECT_EQ(f.size, kDirectorySize + static_cast<int64_t>(want.size()));
  SlotDirectory d;
  d.slots[4] = {kDirectorySize, 3, 0};
  WriteDirectory(f, d);
  AppendData(f, "end", 3);
  want += "end";
  CloseData(f);
  std::string data = dir.Read("X.DAT");
  EXPECT_EQ(data.substr(kDirectorySize), want);
  EXPECT_EQ(testing::DirectoryOf(data).slots[4].offset, kDirectorySize);
}

TEST(DataFile, GrowingPastTheOffsetRangeIsAWriteError) {
  ScratchDir dir;
  EXPECT_EXIT(
      {
        DataFile f;
        CreateDataFile((dir / "X.DAT").string(), &f);
        f.max_size = kDirectorySize + 10;
        AppendData(f, "0123456789", 10);
        AppendData(f, "x", 1);
      },
      ::testing::ExitedWithCode(101), "Runtime error 101: cannot write .*X.DAT");
}

}  // namespace
}  // namespace strcomp
