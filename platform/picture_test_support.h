// For the tests only: a part of a screen model, or the whole 80 x 25 screen,
// as two pictures to compare. The character picture shows each cell's code
// page 437 character as its Unicode glyph (box drawing, blocks, the glyphs of
// the control codes; code 0 as ␀ so that it differs from a blank), one line
// a row, so that it reads like the screen. The attribute picture shows each
// cell's attribute as a letter of kScreenLegend, one line a row, with the
// legend of the letters it uses under it; an attribute the legend does not
// name gets a spare mark (0-9, then A-Z) with its value. EXPECT_PICTURE
// compares two pictures and, when they differ, prints them as one line diff
// in their own glyphs (the lines both share, each changed row as expected
// and as found with ^ under the cells that differ, the legend lines gone
// and added), then the picture found as source text.
#ifndef PLATFORM_PICTURE_TEST_SUPPORT_H_
#define PLATFORM_PICTURE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cells.h"
#include "platform/glyphs.h"

namespace platform::testing {

// Columns col1 to col2 of rows row1 to row2, screen coordinates.
struct Area {
  int col1, row1, col2, row2;
};
inline constexpr Area kWholeScreen{1, 1, platform::kScreenCols, platform::kScreenRows};

struct AttrMark {
  char letter;
  uint8_t attr;
  const char* what;
};

// The letters of the attributes the full-screen programs draw in, and of
// the blank model.
inline constexpr AttrMark kScreenLegend[] = {
    {'t', 0x1E, "yellow on blue: window text, switch byte 1"},
    {'f', 0x13, "cyan on blue: frame"},
    {'h', 0x3F, "white on cyan: header"},
    {'s', 0x08, "dark grey on black: shadow"},
    {'w', 0x1F, "white on blue: title, switch text"},
    {'g', 0x17, "light grey on blue: switch byte 2"},
    {'r', 0x14, "red on blue: switch byte 3"},
    {'b', 0x04, "red on black: bar"},
    {'k', 0x47, "light grey on red: backdrop"},
    {'n', 0x07, "light grey on black: blank screen, monochrome text and frame"},
    {'i', 0x70, "black on light grey: monochrome header"},
    {'o', 0x0F, "white on black: monochrome shadow"},
};

inline std::string CharPicture(const platform::ScreenModel& screen, Area area) {
  std::string out;
  for (int row = area.row1; row <= area.row2; ++row) {
    for (int col = area.col1; col <= area.col2; ++col) {
      const uint8_t ch = platform::CellAt(screen, col, row).ch;
      out += ch == 0 ? std::string_view("\xE2\x90\x80") : platform::GlyphUtf8(ch);
    }
    out += '\n';
  }
  return out;
}

inline std::string AttrPicture(const platform::ScreenModel& screen, Area area) {
  constexpr std::string_view kSpare = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  bool used[256] = {};
  char letter[256] = {};
  for (const AttrMark& m : kScreenLegend) letter[m.attr] = m.letter;
  std::vector<uint8_t> spares;  // in the order they first show
  std::string out;
  for (int row = area.row1; row <= area.row2; ++row) {
    for (int col = area.col1; col <= area.col2; ++col) {
      const uint8_t attr = platform::CellAt(screen, col, row).attr;
      if (letter[attr] == 0) {
        letter[attr] = spares.size() < kSpare.size() ? kSpare[spares.size()] : '?';
        spares.push_back(attr);
      }
      used[attr] = true;
      out += letter[attr];
    }
    out += '\n';
  }
  auto legend_line = [&](uint8_t attr, const char* what) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c %02X", letter[attr], attr);
    out += buf;
    if (*what) out += std::string(" ") + what;
    out += '\n';
  };
  for (const AttrMark& m : kScreenLegend)
    if (used[m.attr]) legend_line(m.attr, m.what);
  for (uint8_t attr : spares) legend_line(attr, "");
  return out;
}

namespace detail {

inline std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The code points of a line, each as its UTF-8 bytes.
inline std::vector<std::string> Glyphs(const std::string& line) {
  std::vector<std::string> glyphs;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t len = 0;
    platform::Utf8DecodeAt(line, i, &len);
    if (len == 0) len = 1;
    glyphs.push_back(line.substr(i, len));
    i += len;
  }
  return glyphs;
}

// A line of blanks with ^ under each cell that differs.
inline std::string Carets(const std::string& a, const std::string& b) {
  std::vector<std::string> ga = Glyphs(a), gb = Glyphs(b);
  std::string marks;
  for (std::size_t i = 0; i < std::max(ga.size(), gb.size()); ++i)
    marks += i < ga.size() && i < gb.size() && ga[i] == gb[i] ? ' ' : '^';
  return marks;
}

// The lines of want and found as a line diff (the longest run of lines in
// common kept): "  " a line of both, "- " of want only, "+ " of found only;
// a changed row of as many cells as before gets a line of carets under it.
inline std::string LineDiff(const std::vector<std::string>& w, const std::vector<std::string>& f) {
  const std::size_t n = w.size(), m = f.size();
  std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      common[i][j] = w[i] == f[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  std::string out;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && w[i] == f[j]) {
      out += "  " + w[i] + "\n";
      ++i, ++j;
      continue;
    }
    std::vector<std::string> gone, added;
    while (i < n && (j == m || (w[i] != f[j] && common[i + 1][j] >= common[i][j + 1]))) gone.push_back(w[i++]);
    while (j < m && (i == n || (w[i] != f[j] && common[i][j + 1] > common[i + 1][j]))) added.push_back(f[j++]);
    for (std::size_t k = 0; k < std::max(gone.size(), added.size()); ++k) {
      if (k < gone.size()) out += "- " + gone[k] + "\n";
      if (k < added.size()) out += "+ " + added[k] + "\n";
      if (k < gone.size() && k < added.size() && Glyphs(gone[k]).size() == Glyphs(added[k]).size())
        out += "  " + Carets(gone[k], added[k]) + "\n";
    }
  }
  return out;
}

inline std::string AsSource(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += "    \"";
    for (char c : line) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += "\\n\"\n";
  }
  return out;
}

}  // namespace detail

// The predicate of EXPECT_PICTURE.
inline ::testing::AssertionResult SamePicture(const char* found_expr, const char* want_expr,
                                              const std::string& found, const std::string& want) {
  if (found == want) return ::testing::AssertionSuccess();
  std::string out = std::string(found_expr) + " is not the picture expected";
  if (want_expr[0] != '"') out += std::string(" (") + want_expr + ")";
  out += "; - expected, + found, ^ under the cells that differ:\n";
  out += detail::LineDiff(detail::Lines(want), detail::Lines(found));
  if (!found.empty() && found.back() != '\n') out += "(the picture found does not end with a line feed)\n";
  out += "The picture found, as source:\n" + detail::AsSource(detail::Lines(found));
  return ::testing::AssertionFailure() << out;
}

}  // namespace platform::testing

// Compares a picture found with the one expected; see SamePicture.
#define EXPECT_PICTURE(found, want) EXPECT_PRED_FORMAT2(::platform::testing::SamePicture, found, want)

#endif  // PLATFORM_PICTURE_TEST_SUPPORT_H_
