// The text screen as a model in memory: 80 columns by 25 rows of cells, each
// a code page 437 character and a PC text attribute (bits 0-3 foreground,
// 4-6 background, 7 blink), with the cursor's position, shape and visibility
// and the current text attribute. Rows and columns are 1-based. Everything
// drawn goes into the model first; the terminal only ever shows a copy of it.
#ifndef PLATFORM_CELLS_H_
#define PLATFORM_CELLS_H_

#include <array>
#include <cstdint>
#include <string>

namespace platform {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenCols * kScreenRows;

// Start and end scan line of the PC underline cursor.
inline constexpr uint16_t kNormalCursorShape = 0x0607;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenModel {
  std::array<Cell, kScreenCells> cells{};
  uint8_t cursor_col = 1;
  uint8_t cursor_row = 1;
  uint16_t cursor_shape = kNormalCursorShape;
  bool cursor_visible = true;
  uint8_t text_attr = 0x07;
  // Grows whenever a cell or the cursor changes; equal counts, equal screens.
  uint64_t version = 0;
};

inline bool OnScreen(int col, int row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
}

// The cell at (col, row); a blank in 0x07 when that lies off the screen.
Cell CellAt(const ScreenModel& screen, int col, int row);

// Writes a cell; off-screen writes are dropped.
void PutCell(ScreenModel& screen, int col, int row, Cell cell);
// Writes only the character, keeping the attribute beneath.
void PutChar(ScreenModel& screen, int col, int row, uint8_t ch);
// Writes only the attribute, keeping the character beneath.
void PutAttr(ScreenModel& screen, int col, int row, uint8_t attr);

void SetCursor(ScreenModel& screen, int col, int row, uint16_t shape, bool visible);

// The characters of columns col1 to col2 of a row, as bytes (for tests and
// plain-text dumps).
std::string RowChars(const ScreenModel& screen, int row, int col1 = 1, int col2 = kScreenCols);
// The attributes of the same cells, as hex pairs each followed by a blank
// ("1E 1E 13 "), the form in which tests compare attribute maps.
std::string RowAttrs(const ScreenModel& screen, int row, int col1, int col2);
// n cells of attribute attr in the form of RowAttrs.
std::string AttrRun(uint8_t attr, int n);

}  // namespace platform

#endif  // PLATFORM_CELLS_H_
