/*
 * Checks which address texts parse and to what, that accepted ones format back unchanged, and how
 * a nodelist line splits into fields.
 */
#include "nodelookup/address.h"

#include <gtest/gtest.h>

#include "nodelookup/entry.h"

namespace nodelookup {
namespace {

// Zone 0 is refused but node 0 is taken, 65535 is the largest number accepted, and "000002:280"
// fails although its value would fit.
TEST(AddressTest, TheThreeForms) {
  struct Case {
    const char* text;
    std::optional<Address> want;
  } cases[] = {
      {"2:280/5555", Address{Address::kNode, 2, 280, 5555}},
      {"1:123/0", Address{Address::kNode, 1, 123, 0}},
      {"2:280", Address{Address::kNet, 2, 280, 0}},
      {"2:", Address{Address::kZone, 2, 0, 0}},
      {"65535:65535/65535", Address{Address::kNode, 65535, 65535, 65535}},
      {"0:280/1", std::nullopt},
      {"65536:1/1", std::nullopt},
      {"2:65536", std::nullopt},
      {"2", std::nullopt},
      {":280/1", std::nullopt},
      {"2:/1", std::nullopt},
      {"2:280/", std::nullopt},
      {"2:280/5555.1", std::nullopt},
      {"2:280/5555@fidonet", std::nullopt},
      {" 2:280", std::nullopt},
      {"2:-1", std::nullopt},
      {"000002:280", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseAddress(c.text), c.want) << c.text;
    // A refused text has no address to format back.
    if (c.want) {
      EXPECT_EQ(FormatAddress(*c.want), c.text);
    }
  }
}

TEST(EntryTest, FieldsOfANodelistLine) {
  // Names come back with blanks for underscores; everything after the seventh comma is flags, its
  // commas kept.
  EntryFields f = SplitEntryLine("Host,280,ElCom_Holland,Amsterdam,Max_Keizer,31-20-6751585,9600,CM,XX,V32B");
  EXPECT_EQ(f.keyword, "Host");
  EXPECT_EQ(f.number, "280");
  EXPECT_EQ(f.system, "ElCom Holland");
  EXPECT_EQ(f.location, "Amsterdam");
  EXPECT_EQ(f.sysop, "Max Keizer");
  EXPECT_EQ(f.phone, "31-20-6751585");
  EXPECT_EQ(f.speed, "9600");
  EXPECT_EQ(f.flags, "CM,XX,V32B");
  // Fields beyond the end of a short line come out empty.
  f = SplitEntryLine(",5,Node_Five,City");
  EXPECT_EQ(f.keyword, "");
  EXPECT_EQ(f.location, "City");
  EXPECT_EQ(f.sysop, "");
  EXPECT_EQ(f.flags, "");
  // A comma after the speed with nothing behind it adds no flag.
  EXPECT_EQ(SplitEntryLine(",1,a,b,c,1-1,300,").flags, "");
}

}  // namespace
}  // namespace nodelookup
