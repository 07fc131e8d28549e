/*
 * Pins the bytes of the string data file, so that a change of layout shows up as a failed
 * comparison. Directories are filled by hand, encoded to a string and compared with literal bytes,
 * then decoded again or used to fetch bodies. The last test moves one entry around the edges of a
 * small file to see which bodies are given.
 */
#include "formats/string_data.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/string_ids.h"

namespace formats {
namespace {

std::string Encoded(const SlotDirectory& d) {
  unsigned char image[kDirectorySize];
  EncodeDirectory(d, image);
  return std::string(reinterpret_cast<char*>(image), sizeof image);
}

TEST(StringDataTest, DirectoryLayout) {
  SlotDirectory d;
  // The values show the byte order: 1647 is 0x066F and is stored as 6F 06 00 00, and 16384 is
  // 0x4000, stored as 00 40.
  d.slots[0] = {1647, 16384, kBangFlag};
  d.slots[234] = {0x7FFFFFFF, 0x1234, 0};
  std::string bytes = Encoded(d);
  EXPECT_EQ(kDirectorySize, 1647);
  // The explicit length is needed because the literal holds a zero byte, at which a plain C string
  // would end.
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xEB\x00", 2));
  EXPECT_EQ(bytes.substr(2, 7), std::string("\x6F\x06\x00\x00\x00\x40\x01", 7));
  EXPECT_EQ(bytes.substr(2 + 234 * 7, 7), std::string("\xFF\xFF\xFF\x7F\x34\x12\x00", 7));
  // Slots 2 to 234 were left undefined, so the 1631 bytes between the two filled entries must be
  // zero.
  EXPECT_EQ(bytes.substr(9, 234 * 7 - 7), std::string(234 * 7 - 7, '\0'));
  SlotDirectory back = DecodeDirectory(reinterpret_cast<const unsigned char*>(bytes.data()));
  EXPECT_EQ(back.count, 235);
  EXPECT_EQ(back.slots[0], d.slots[0]);
  EXPECT_EQ(back.slots[234], d.slots[234]);
}

// The example of docs/string_data_file.md: LOGON_NAME_ONLY (slot 61) and a
// bang CHAT_BELL (slot 13) compiled as MSTRCLR.
TEST(StringDataTest, TheDocumentedExample) {
  SlotDirectory d;
  const int bell = SlotOf(IdentifierAt(FindIdentifier("CHAT_BELL")).id);
  const int name = SlotOf(IdentifierAt(FindIdentifier("LOGON_NAME_ONLY")).id);
  ASSERT_EQ(bell, 13);
  ASSERT_EQ(name, 61);
  // Bodies need not follow slot order: slot 61 has the first one, 17 bytes at 1647, so slot 13
  // starts at 1647 + 17 = 1664 and ends at 1688, the file's size.
  d.slots[bell - 1] = {1664, 24, kBangFlag};
  d.slots[name - 1] = {1647, 17, 0};
  std::string file = Encoded(d) + "Enter your name: " + "Paging the operator...\r\n";
  EXPECT_EQ(file.size(), 1688u);
  EXPECT_EQ(SlotEntryAt(13), 86u);
  EXPECT_EQ(SlotEntryAt(61), 422u);
  EXPECT_EQ(file.substr(86, 7), std::string("\x80\x06\x00\x00\x18\x00\x01", 7));
  EXPECT_EQ(file.substr(422, 7), std::string("\x6F\x06\x00\x00\x11\x00\x00", 7));
  EXPECT_EQ(DataFileName("MSTRCLR"), "MSTRCLR.DAT");

  std::optional<SlotDirectory> back = DirectoryOfFile(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(SlotBody(file, *back, 61), "Enter your name: ");
  EXPECT_EQ(SlotBody(file, *back, 13), "Paging the operator...\r\n");
  EXPECT_EQ(SlotBody(file, *back, 12), std::nullopt);
}

TEST(StringDataTest, BodiesOutsideTheFileAreNotGiven) {
  // The file is 1650 bytes long. An empty body may start exactly at its end, but not at 1651.
  std::string file = Encoded(SlotDirectory{}) + "abc";
  SlotDirectory d;
  struct Case {
    SlotEntry entry;
    bool given;
  } cases[] = {
      {{1647, 3, 0}, true},  {{1647, 0, 0}, true},   {{1650, 0, 0}, true},   {{1647, 4, 0}, false},
      {{1651, 0, 0}, false}, {{-5, 1, 0}, false},    {{0, 3, 0}, false},
  };
  for (const Case& c : cases) {
    d.slots[0] = c.entry;
    EXPECT_EQ(SlotBody(file, d, 1).has_value(), c.given) << c.entry.offset << " " << c.entry.length;
  }
  EXPECT_EQ(SlotBody(file, d, 0), std::nullopt);
  EXPECT_EQ(SlotBody(file, d, 236), std::nullopt);
  EXPECT_FALSE(DirectoryOfFile(file.substr(0, 1646)));
}

}  // namespace
}  // namespace formats
