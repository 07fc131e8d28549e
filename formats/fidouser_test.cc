/*
 * Checks the turning of names, the byte layout of a record, and the way from UserList's sorted
 * output back through ReadUserRecord and FindUser.
 */
#include "formats/fidouser.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

TEST(FidoUser, NamesAreTurnedLastWordFirst) {
  const std::pair<const char*, const char*> cases[] = {
      {"Kim Keller", "Keller, Kim"},
      {"Joe Random User", "User, Joe Random"},
      {"Sysop", "Sysop"},
      {"  Ann   Lee ", "Lee, Ann"},
      {"", ""},
  };
  for (auto [name, want] : cases) EXPECT_EQ(TurnedName(name), want) << name;
}

TEST(FidoUser, RecordsAreSixtyFiveBytesAddressEndingAtColumn63) {
  const std::string r = UserRecord({"Keller, Kim", {21, 1, 100, 0}});
  ASSERT_EQ(r.size(), kUserRecordSize);
  // The name takes 11 characters and the address 8, which leaves 44 blanks between them.
  EXPECT_EQ(r, "Keller, Kim" + std::string(63 - 11 - 8, ' ') + "21:1/100\r\n");
  // A name over 40 columns is cut there; the longest address still fits.
  const std::string long_name(50, 'x');
  const std::string l = UserRecord({long_name, {65535, 65535, 65535, 65535}});
  ASSERT_EQ(l.size(), kUserRecordSize);
  EXPECT_EQ(l.substr(0, 40), std::string(40, 'x'));
  // Four numbers of five digits and three separators make 23 characters, exactly the columns from
  // 40 to 63, so no blank is left after a full-width name.
  EXPECT_EQ(l.substr(40, 23), "65535:65535/65535.65535");
  auto back = ReadUserRecord(r);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "Keller, Kim");
  EXPECT_EQ(back->address, "21:1/100");
  // One byte short fails on size; the next record has the right size and ending but a blank
  // address.
  EXPECT_FALSE(ReadUserRecord(r.substr(1)));
  EXPECT_FALSE(ReadUserRecord(std::string(63, ' ') + "\r\n"));
}

TEST(FidoUser, SortedByNameWithoutCaseThenAddressAndFoundByHalving) {
  const std::string file = UserList({{"lee, Ann", {2, 5, 1, 0}},
                                     {"Abel, Bo", {1, 1, 1, 0}},
                                     {"Lee, Ann", {1, 9, 3, 0}},
                                     {"Zed", {3, 1, 1, 0}},
                                     {"LEE, Ann", {1, 9, 2, 0}},
                                     {"Zed", {3, 1, 1, 0}}});
  // Six entries give five records because the two Zed entries are identical.
  ASSERT_EQ(file.size(), 5 * kUserRecordSize);
  // Holds address texts, which tell apart the three spellings of one name. Those share a key, so
  // 1:9/2 comes before 1:9/3 and 2:5/1.
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 5; ++i) names.push_back(ReadUserRecord(file.substr(i * 65, 65))->address);
  EXPECT_EQ(names, (std::vector<std::string>{"1:1/1", "1:9/2", "1:9/3", "2:5/1", "3:1/1"}));
  EXPECT_EQ(FindUser(file, "LEE, ANN"), (std::vector<std::string>{"1:9/2", "1:9/3", "2:5/1"}));
  EXPECT_EQ(FindUser(file, "Zed"), (std::vector<std::string>{"3:1/1"}));
  EXPECT_EQ(FindUser(file, "Abel, Bo"), (std::vector<std::string>{"1:1/1"}));
  // Whole names are compared, so the start of a name finds nothing.
  EXPECT_TRUE(FindUser(file, "Lee").empty());
  EXPECT_TRUE(FindUser("", "Lee").empty());
}

}  // namespace
}  // namespace formats
