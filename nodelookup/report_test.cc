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
  // Nodelist fields: underscores as blanks, runs and escapes mixed.
  std::string out;
  AppendJsonString(out, "Risa_HUB_\"x\"_K\x94ln\x01", /*blanks=*/true);
  EXPECT_EQ(out, "\"Risa HUB \\\"x\\\" K\xC3\xB6ln\\u0001\"");
  out.clear();
  AppendUtf8(out, "a_b_\x94", /*blanks=*/true);
  EXPECT_EQ(out, "a b \xC3\xB6");
  // Printable bytes go over at once up to the first other one, then run by
  // run, after what out already holds; underscores stay without blanks.
  AppendUtf8(out, "_x_\x94_y\x01", /*blanks=*/true);
  EXPECT_EQ(out, "a b \xC3\xB6 x \xC3\xB6 y\xE2\x98\xBA");
  out = "[";
  AppendUtf8(out, "_x_\x94_y", /*blanks=*/false);
  EXPECT_EQ(out, "[_x_\xC3\xB6_y");
}

// Rows wider than the width lose characters from their widest shrinkable
// columns first, each cut cell ending in "…"; the columns before first and
// rows that fit are left alone.
TEST(ReportTest, FitToWidthCutsTheWidestColumnsFirst) {
  std::vector<Row> rows = {
      {{"2:2432/885"}, {"Node"}, {std::string(40, 's')}, {"Thomas Lienkamp"}, {std::string(30, 'l')}},
      {{"2:2432/1"}, {"Node"}, {"NC 2432"}, {"Uwe"}, {"M\xC3\xBCnster"}},
  };
  FitToWidth(rows, 2, 80);
  const std::string table = AlignedRows(rows, false);
  std::size_t start = 0;
  while (start < table.size()) {
    const std::size_t end = table.find('\n', start);
    std::size_t columns = 0;
    for (std::size_t i = start; i < end; ++i) columns += (static_cast<unsigned char>(table[i]) & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << table;
    start = end + 1;
  }
  EXPECT_EQ(rows[0][0].text, "2:2432/885");
  EXPECT_EQ(rows[0][3].text, "Thomas Lienkamp");  // narrower than the cap
  EXPECT_TRUE(rows[0][2].text.ends_with("\u2026"));
  EXPECT_TRUE(rows[0][4].text.ends_with("\u2026"));
  EXPECT_EQ(rows[1][4].text, "M\xC3\xBCnster");

  std::vector<Row> narrow = {{{"1:1/1"}, {"Node"}, {"a"}, {"b"}, {"c"}}};
  FitToWidth(narrow, 2, 80);
  EXPECT_EQ(AlignedRows(narrow, false), "1:1/1  Node  a  b  c\n");
}

}  // namespace
}  // namespace nodelookup
