/*
 * Takes DataFile from creation to what is left on the disk: one test through a successful commit,
 * the other through a refused append and a discard. A platform failure converts to true, so
 * EXPECT_FALSE around a call means that it succeeded.
 */
#include "strcomp/datafile.h"

#include <gtest/gtest.h>

#include <string>

#include "strcomp/testing.h"

namespace strcomp {
namespace {

using testing::ScratchDir;

TEST(DataFile, BodiesKeepTheirOrderAcrossTheBuffer) {
  ScratchDir dir;
  DataFile f;
  ASSERT_FALSE(CreateDataFile((dir / "X.DAT").string(), &f));
  // Written at once, into the new file under its temporary name.
  EXPECT_TRUE(testing::DirectoryAllZero(platform::testing::ReadBytes(f.output.file.path)));
  EXPECT_FALSE(testing::fs::exists(dir / "X.DAT"));
  std::string want;
  for (int i = 0; i < 5000; ++i) {
    std::string line = std::to_string(i) + std::string(static_cast<std::size_t>(i % 255), 'a' + i % 26);
    AppendData(f, line.data(), line.size());
    want += line;
  }
  std::string big(200000, 'B');  // more than the buffer at once
  AppendData(f, big.data(), big.size());
  want += big;
  EXPECT_EQ(f.size, formats::kDirectorySize + static_cast<int64_t>(want.size()));
  formats::SlotDirectory d;
  d.slots[4] = {formats::kDirectorySize, 3, 0};
  // The pending bodies are flushed first, then the write position goes to 0 and back to f.size, so
  // the "end" appended next lands after the bodies.
  WriteDirectory(f, d);
  AppendData(f, "end", 3);
  want += "end";
  EXPECT_FALSE(CloseData(f));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"X.DAT"});
  std::string data = dir.Read("X.DAT");
  EXPECT_EQ(data.substr(formats::kDirectorySize), want);
  EXPECT_EQ(testing::DirectoryOf(data).slots[4].offset, formats::kDirectorySize);
}

TEST(DataFile, GrowingPastTheOffsetRangeIsAWriteError) {
  ScratchDir dir;
  DataFile f;
  const std::string name = (dir / "X.DAT").string();
  ASSERT_FALSE(CreateDataFile(name, &f));
  f.max_size = formats::kDirectorySize + 10;
  AppendData(f, "0123456789", 10);
  EXPECT_FALSE(f.failure);
  // Ten bytes reach the limit exactly and pass; the eleventh is refused and f.size stays as it
  // was.
  AppendData(f, "x", 1);
  EXPECT_EQ(f.size, formats::kDirectorySize + 10);
  EXPECT_EQ(platform::RuntimeErrorLine(CloseData(f)),
            "Runtime error 101: cannot write " + name + ": file would pass " +
                std::to_string(formats::kDirectorySize + 10) + " bytes");
  // CloseData returned the failure before its commit, so the temporary file is still there to
  // drop.
  DiscardData(f);
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace strcomp
