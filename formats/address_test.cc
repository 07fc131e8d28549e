/*
 * Runs one table of texts through ParseAddress and, where an address is expected, back through
 * FormatAddress.
 */
#include "formats/address.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

TEST(AddressTest, TheForms) {
  // A text with an expected address must be in the form FormatAddress writes, since it is compared
  // both ways; "2:280/5555.0" gives the same address as "2:280/5555" and so has its own check
  // after the loop.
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
      {"2:280/5555.1", Address{Address::kNode, 2, 280, 5555, 1}},
      {"2:280/5555.65535", Address{Address::kNode, 2, 280, 5555, 65535}},
      {"2:280/5555.65536", std::nullopt},
      {"2:280/5555.", std::nullopt},
      {"2:280/5555.1.2", std::nullopt},
      {"2:280.1", std::nullopt},
      {"2:280/5555@fidonet", std::nullopt},
      {" 2:280", std::nullopt},
      {"2:-1", std::nullopt},
      {"000002:280", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Address equality includes the scope, so "2:280" must give a net and not node 0 of it.
    EXPECT_EQ(ParseAddress(c.text), c.want) << c.text;
    if (c.want) {
      EXPECT_EQ(FormatAddress(*c.want), c.text);
    }
  }
  // ".0" is the node itself.
  EXPECT_EQ(ParseAddress("2:280/5555.0"), ParseAddress("2:280/5555"));
}

}  // namespace
}  // namespace formats
