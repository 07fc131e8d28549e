#include "formats/list_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/kelmorn_dat.h"
#include "platform/test_support.h"

namespace formats {
namespace {

using platform::testing::InDirectory;
using platform::testing::ScratchDir;

// An index of a header and one record, for the day given.
std::string IndexOfDay(uint16_t day) {
  unsigned char rec[2][kIndexRecordSize];
  EncodeRecord(HeaderRecord(day), rec[0]);
  EncodeRecord(IndexRecord{1, 1, 1, kNodeEntry, 0, 0}, rec[1]);
  return std::string(reinterpret_cast<const char*>(rec), sizeof rec);
}

TEST(ChooseList, NamedThenIndexDayThenNewest) {
  ScratchDir dir;
  InDirectory in(dir.root);
  // Named: taken as it is, nothing looked for.
  EXPECT_EQ(ChooseList("any/FSXNET.233", "").path, "any/FSXNET.233");
  // No list, no index: nothing to browse, and what to do about it.
  ListChoice none = ChooseList("", "");
  EXPECT_EQ(none.path, "");
  EXPECT_EQ(none.error, "no NODELIST.nnn in the nodelist directory ./ (--nodelist FILE names a list)");
  // Without an index the newest list; the year's turn taken into account.
  dir.Write("NODELIST.350", "");
  dir.Write("nodelist.001", "");
  EXPECT_EQ(ChooseList("", "").path, "./NODELIST.001");
  // With an index, the list of its day, as it stands on disk.
  dir.Write("KELMORN.DAT", IndexOfDay(350));
  EXPECT_EQ(ChooseList("", "").path, "./NODELIST.350");
  dir.Write("other.dat", IndexOfDay(1));
  EXPECT_EQ(ChooseList("", "other.dat").path, "./nodelist.001");
  // An index named that names no day.
  dir.Write("broken.dat", "12345");
  EXPECT_EQ(ChooseList("", "broken.dat").error, "broken.dat is no index that names its nodelist's day");
  EXPECT_EQ(ChooseList("", "missing.dat").error, "missing.dat is no index that names its nodelist's day");
}

}  // namespace
}  // namespace formats
