/*
 * Guards the identifier table and the lookups over it, since ids decide where strings are filed.
 * Walks over all 235 rows check that ids follow positions, that names are unique and well formed,
 * and that each row is found again both by name and by set and slot. Single cases then fix group
 * order, chosen rows and the lookups that must give 0.
 */
#include "formats/string_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace formats {
namespace {

TEST(IdTable, GroupsInCompileOrder) {
  EXPECT_EQ(GroupName(1), "MSTRMSG");
  EXPECT_EQ(GroupName(2), "MSTRCLR");
  EXPECT_EQ(GroupName(3), "TSTRMSG");
  EXPECT_EQ(GroupName(4), "RSTRCLR");
}

TEST(IdTable, EachGroupTakesOneSet) {
  EXPECT_EQ(FindGroup("MSTRMSG"), 1);
  EXPECT_EQ(FindGroup("RSTRCLR"), 4);
  // Group lookup does not fold case, so a lower-case name is as unknown as a wrong one.
  EXPECT_EQ(FindGroup("mstrmsg"), 0);
  EXPECT_EQ(FindGroup("MSTRDEF"), 0);
  EXPECT_EQ(GroupIdentifierSet(1), IdentifierSet::kFirst);
  EXPECT_EQ(GroupIdentifierSet(2), IdentifierSet::kFirst);
  EXPECT_EQ(GroupIdentifierSet(3), IdentifierSet::kSecond);
  EXPECT_EQ(GroupIdentifierSet(4), IdentifierSet::kSecond);
}

TEST(IdTable, SlotsGiveBackTheirIdentifierInEachSet) {
  for (int pos = 1; pos <= kIdentifierCount; ++pos) {
    uint16_t id = IdentifierAt(pos).id;
    // A slot alone does not name a row, because both sets use slots 1 to 44. Row 192 has id 5001,
    // so it comes back only from slot 1 of the second set; slot 1 of the first set holds row 1.
    EXPECT_EQ(IdentifierInSlot(SetOf(id), SlotOf(id)), pos) << IdentifierAt(pos).name;
  }
  EXPECT_EQ(IdentifierAt(IdentifierInSlot(IdentifierSet::kSecond, 1)).name, "BROWSE_HEADER_NORMAL");
  EXPECT_EQ(IdentifierAt(IdentifierInSlot(IdentifierSet::kFirst, 1)).name, "ACCESS_DENIED_POST_CALL");
  EXPECT_EQ(IdentifierInSlot(IdentifierSet::kFirst, 192), 0);
  EXPECT_EQ(IdentifierInSlot(IdentifierSet::kSecond, 45), 0);
  EXPECT_EQ(IdentifierInSlot(IdentifierSet::kFirst, 0), 0);
}

TEST(IdTable, IdsFollowPositions) {
  std::set<std::string_view> names;
  for (int pos = 1; pos <= kIdentifierCount; ++pos) {
    const StringIdentifier& row = IdentifierAt(pos);
    // Ids jump where the second set begins: row 191 wants 191, row 192 wants 5001 and row 235
    // wants 5044.
    uint16_t want = pos <= 191 ? pos : 5000 + (pos - 191);
    EXPECT_EQ(row.id, want) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << "duplicate " << row.name;
    EXPECT_LE(row.name.size(), 60u);
    for (char c : row.name) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') << row.name;
    EXPECT_EQ(FindIdentifier(row.name), pos);
  }
}

// A search must not assume sorted names: USER_EXTRA_CHAR_4_LISTING stands before
// USER_EXTRA_CHAR_4, and LOGON_NAME_OR_HANDLE before LOGON_NAME_NOT_FOUND. As ids follow
// positions, sorting the rows would move their strings to other slots.
TEST(IdTable, RowsThatBreakAlphabeticalOrder) {
  struct Case {
    const char* name;
    uint16_t id;
    int slot;
  } cases[] = {
      {"ACCESS_DENIED_POST_CALL", 1, 1},
      {"BROWSE_HEADER_NORMAL", 5001, 1},
      {"USER_EXTRA_CHAR_1", 111, 111},
      {"USER_EXTRA_CHAR_1_LISTING", 112, 112},
      {"USER_EXTRA_CHAR_4_LISTING", 123, 123},
      {"USER_EXTRA_CHAR_4", 124, 124},
      {"LOGON_NAME_OR_HANDLE", 62, 62},
      {"LOGON_NAME_NOT_FOUND", 63, 63},
      {"MESSAGE_EDITOR_GETTING_HELP", 78, 78},
      {"MESSAGE_EDITOR_BAR", 79, 79},
      {"VOTING_THANK_YOU", 191, 191},
      {"USER_SPECIAL_FLAG_HELP", 5044, 44},
      {"CHAT_BELL", 13, 13},
      {"LOGON_NAME_ONLY", 61, 61},
  };
  for (const Case& c : cases) {
    int pos = FindIdentifier(c.name);
    // Stops the test for a missing name, because 0 is not a position IdentifierAt takes.
    ASSERT_NE(pos, 0) << c.name;
    EXPECT_EQ(IdentifierAt(pos).id, c.id) << c.name;
    EXPECT_EQ(SlotOf(IdentifierAt(pos).id), c.slot) << c.name;
  }
  EXPECT_EQ(IdentifierAt(192).name, "BROWSE_HEADER_NORMAL");
  EXPECT_EQ(IdentifierAt(235).name, "USER_SPECIAL_FLAG_HELP");
}

TEST(IdTable, LookupIsExact) {
  // Blanks are not trimmed, and neither a shortened nor a lengthened name matches.
  for (const char* name : {"", "chat_bell", "CHAT_BELL ", " CHAT_BELL", "CHAT_BEL", "CHAT_BELLS"})
    EXPECT_EQ(FindIdentifier(name), 0) << '"' << name << '"';
}

}  // namespace
}  // namespace formats
