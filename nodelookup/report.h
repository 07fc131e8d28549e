// How nodelookup writes its answers: plain text in aligned columns (with
// colour only on a terminal without NO_COLOR), or JSON Lines. Nodelist text
// is code page 437 and is shown as UTF-8.
#ifndef NODELOOKUP_REPORT_H_
#define NODELOOKUP_REPORT_H_

#include <string>
#include <string_view>
#include <vector>

namespace nodelookup {

// Code page 437 text as UTF-8; control bytes become their glyphs.
std::string Utf8(std::string_view cp437);

// A JSON string literal of code page 437 text.
std::string JsonString(std::string_view cp437);

// The same literal appended to out; with blanks, each underscore as a blank
// (a nodelist field). Utf8 likewise.
void AppendJsonString(std::string& out, std::string_view cp437, bool blanks = false);
void AppendUtf8(std::string& out, std::string_view cp437, bool blanks = false);

// One JSON object from pairs of a key and an already encoded value.
std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& members);

enum class Color { kNone, kBold, kCyan, kYellow, kRed, kGreen };

struct Cell {
  std::string text;  // UTF-8
  Color color = Color::kNone;
  bool right = false;  // aligned to the right (numbers)
};
using Row = std::vector<Cell>;

// The rows with each column as wide as its widest cell, two blanks between
// columns, no blanks at a line's end; colour sequences only when colour.
std::string AlignedRows(const std::vector<Row>& rows, bool color);

// Shrinks the columns from column first on, widest first, so that the
// aligned rows fit width columns: a cell cut short ends in "…".
void FitToWidth(std::vector<Row>& rows, std::size_t first, std::size_t width);

// The same a row at a time, for tables written as they are made: the
// widths widened to a row's cells; the cap FitToWidth cuts cells to (0 when
// the columns of widths w fit already); a row's cells cut to it; and one
// row aligned to widths, appended to out.
void WidenColumns(std::vector<std::size_t>& width, const Row& row);
std::size_t FitCap(const std::vector<std::size_t>& w, std::size_t first, std::size_t width);
void CutToCap(Row& row, std::size_t first, std::size_t cap);
void AppendAlignedRow(std::string& out, const Row& row, const std::vector<std::size_t>& width, bool color);

// True when standard output takes colour: a terminal, and NO_COLOR not set.
bool StdoutTakesColor();

}  // namespace nodelookup

#endif  // NODELOOKUP_REPORT_H_
