// The example of docs/formats_library.md, compiled from the document (see
// CMakeLists.txt) and run here on a small index and a small data file.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/kelmorn_dat.h"
#include "formats/string_data.h"
#include "platform/test_support.h"

std::optional<uint16_t> DialCost(const std::string& index_path, uint16_t zone, uint16_t net, uint16_t node);
std::optional<std::string> StringOf(const std::string& data_path, const char* identifier);

namespace formats {
namespace {

TEST(FormatsLibraryExample, DialCostAndStringOf) {
  platform::testing::ScratchDir dir("formats_example");
  std::string index;
  for (const IndexRecord& r : {HeaderRecord(122), IndexRecord{1, 2, 0, kZoneEntry, 0, 40},
                               IndexRecord{1, 280, 5555, kNodeEntry, 90, 25}, IndexRecord{2, 1, 0, kZoneEntry, 200, 50}}) {
    unsigned char b[kIndexRecordSize];
    EncodeRecord(r, b);
    index.append(reinterpret_cast<char*>(b), sizeof b);
  }
  dir.Write(kIndexFileName, index);
  const std::string path = (dir.root / kIndexFileName).string();
  EXPECT_EQ(DialCost(path, 2, 280, 5555), 25);
  EXPECT_EQ(DialCost(path, 1, 1, 0), 50);  // zone 1 is the second zone section
  EXPECT_EQ(DialCost(path, 1, 280, 5555), std::nullopt);
  EXPECT_EQ(DialCost((dir.root / "NONE.DAT").string(), 2, 280, 5555), std::nullopt);

  SlotDirectory d;
  d.slots[61 - 1] = {kDirectorySize, 17, 0};
  unsigned char image[kDirectorySize];
  EncodeDirectory(d, image);
  dir.Write(DataFileName("MSTRCLR"), std::string(reinterpret_cast<char*>(image), sizeof image) + "Enter your name: ");
  const std::string data = (dir.root / DataFileName("MSTRCLR")).string();
  EXPECT_EQ(StringOf(data, "LOGON_NAME_ONLY"), "Enter your name: ");
  EXPECT_EQ(StringOf(data, "CHAT_BELL"), std::nullopt);
  EXPECT_EQ(StringOf(data, "NO_SUCH_NAME"), std::nullopt);
}

}  // namespace
}  // namespace formats
