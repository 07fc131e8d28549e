/*
 * Reads and writes single cells of the in-memory screen and turns rows of it into text. The
 * writers drop a position off the screen and return early when the cell already holds the value,
 * so version moves only on a real change. The row readers go through CellAt, so columns past the
 * edge come out as blanks.
 */
#include "platform/cells.h"

#include <cstdio>

namespace platform {

namespace {
// Counts from 0, row by row: column 80 of row 25 gives 24 * 80 + 79 = 1999, the last of the 2000
// cells. Nothing is checked here, so callers test OnScreen first.
inline int Index(int col, int row) { return (row - 1) * kScreenCols + (col - 1); }
}  // namespace

Cell CellAt(const ScreenModel& screen, int col, int row) {
  if (!OnScreen(col, row)) return Cell{};
  return screen.cells[Index(col, row)];
}

void PutCell(ScreenModel& screen, int col, int row, Cell cell) {
  if (!OnScreen(col, row)) return;
  Cell& at = screen.cells[Index(col, row)];
  if (at == cell) return;
  at = cell;
  ++screen.version;
}

void PutChar(ScreenModel& screen, int col, int row, uint8_t ch) {
  if (!OnScreen(col, row)) return;
  Cell& at = screen.cells[Index(col, row)];
  if (at.ch == ch) return;
  at.ch = ch;
  ++screen.version;
}

void PutAttr(ScreenModel& screen, int col, int row, uint8_t attr) {
  if (!OnScreen(col, row)) return;
  Cell& at = screen.cells[Index(col, row)];
  if (at.attr == attr) return;
  at.attr = attr;
  ++screen.version;
}

void SetCursor(ScreenModel& screen, int col, int row, uint16_t shape, bool visible) {
  if (screen.cursor_col == col && screen.cursor_row == row && screen.cursor_shape == shape &&
      screen.cursor_visible == visible) {
    return;
  }
  screen.cursor_col = static_cast<uint8_t>(col);
  screen.cursor_row = static_cast<uint8_t>(row);
  screen.cursor_shape = shape;
  screen.cursor_visible = visible;
  ++screen.version;
}

std::string RowChars(const ScreenModel& screen, int row, int col1, int col2) {
  std::string out;
  for (int col = col1; col <= col2; ++col) out += static_cast<char>(CellAt(screen, col, row).ch);
  return out;
}

std::string RowAttrs(const ScreenModel& screen, int row, int col1, int col2) {
  std::string out;
  for (int col = col1; col <= col2; ++col) {
    // Two hex digits, a blank and the closing zero fill the four bytes exactly.
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X ", CellAt(screen, col, row).attr);
    out += buf;
  }
  return out;
}

std::string AttrRun(uint8_t attr, int n) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X ", attr);
  std::string out;
  for (int i = 0; i < n; ++i) out += buf;
  return out;
}

}  // namespace platform
