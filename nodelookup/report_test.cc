#include "nodelookup/report.h"

#include <gtest/gtest.h>

namespace nodelookup {
namespace {

TEST(ReportTest, ColumnsAlignedNumbersRightNoTrailingBlanks) {
  std::vector<Row> rows = {
      {{"1:120/0", Color::kBold}, {"Host", Color::kCyan}, {"10", Color::kNone, true}, {"Los Angeles"}},
      {{"1:120/1000"}, {"Down", Color::kRed}, {"300", Color::kNone, true}, {""}},
      {{"2:"}, {"Zone"}, {"5", Color::kNone, true}, {"M\xC3\xBCnchen"}},  // columns, not bytes
  };
  EXPECT_EQ(AlignedRows(rows, false),
            "1:120/0     Host   10  Los Angeles\n"
            "1:120/1000  Down  300\n"
            "2:          Zone    5  M\xC3\xBCnchen\n");
  EXPECT_EQ(AlignedRows({rows[0]}, true), "\x1b[1m1:120/0\x1b[0m  \x1b[36mHost\x1b[0m  10  Los Angeles\n");
}

TEST(ReportTest, JsonStringsFromCodePage437) {
  EXPECT_EQ(JsonString("plain"), "\"plain\"");
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString("tab\there"), "\"tab\\u0009here\"");
  EXPECT_EQ(JsonString("M\x81nchen"), "\"M\xC3\xBCnchen\"");  // 0x81 is u with diaeresis
  EXPECT_EQ(JsonObject({{"a", "1"}, {"b", JsonString("x")}}), "{\"a\":1,\"b\":\"x\"}");
  EXPECT_EQ(Utf8("K\x94ln"), "K\xC3\xB6ln");
}

}  // namespace
}  // namespace nodelookup
