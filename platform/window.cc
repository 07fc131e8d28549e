/*
 * Draws framed windows on a screen model and takes them off again in reverse order. Opening saves
 * the cells that the frame rectangle and the shadow will cover, draws over them and pushes the
 * window with its saved cells on the stack; closing puts those cells back and pops it. The stack
 * also holds the cursor and text attribute from before the first window. The text writers turn a
 * position relative to the top window into a screen position through PlaceInWindow, and the title
 * bar is an ordinary window with one line in it.
 */
#include "platform/window.h"

namespace platform {

namespace {

using platform::Cell;
using platform::ScreenModel;

void SaveCell(const ScreenModel& screen, int col, int row, std::vector<SavedCell>& into) {
  // Windows may reach past the screen edge. Cells out there are left out of the list, so restoring
  // and shadowing, which walk the list, need no edge check, and the narrowing casts see only
  // screen positions.
  if (!platform::OnScreen(col, row)) return;
  into.push_back(SavedCell{static_cast<uint8_t>(col), static_cast<uint8_t>(row),
                           platform::CellAt(screen, col, row)});
}

void RestoreCells(ScreenModel& screen, const std::vector<SavedCell>& cells) {
  for (const SavedCell& saved : cells) platform::PutCell(screen, saved.col, saved.row, saved.cell);
}

void WriteHeader(ScreenModel& screen, const WindowColors& colors, std::string_view header,
                 int row, int left_corner, int right_corner) {
  if (header.empty()) return;
  int col = HeaderStart(left_corner, right_corner, static_cast<int>(header.size()));
  for (unsigned char ch : header) {
    // A long header stops before the right corner, which keeps its frame character.
    if (col >= right_corner) break;
    platform::PutCell(screen, col, row, Cell{ch, colors.header});
    ++col;
  }
}

// The screen cell where a text relative to the top window starts, and the
// last column it may use; false when nothing is to be written.
bool PlaceInWindow(const WindowStack& stack, uint8_t row, uint8_t col, int* screen_col,
                   int* screen_row, int* last_col) {
  // Rows and columns count from 1, so 1,1 is the cell x1,y1. In a window with x1 = 10, column 3 is
  // screen column 10 + 3 - 1 = 12.
  if (stack.windows.empty() || row < 1 || col < 1) return false;
  const FramedWindow& top = stack.windows.back();
  int r = top.y1 + row - 1;
  int c = top.x1 + col - 1;
  if (r > top.y2 || c > top.x2) return false;
  *screen_col = c;
  *screen_row = r;
  *last_col = top.x2;
  return true;
}

}  // namespace

// Centres the header between the corners; an odd cell left over goes to the right. For 14, 65 and
// length 19 the width is 50, the offset 31 / 2 + 1 = 16 and the column 30, with 15 line cells
// before it and 16 after. A header wider than the line gives an offset below 1, which is raised to
// 1 so that the left corner stays.
int HeaderStart(int left_corner, int right_corner, int len) {
  int width = right_corner - left_corner - 1;
  int offset = (width - len) / 2 + 1;
  if (offset < 1) offset = 1;
  return left_corner + offset;
}

void OpenFramedWindow(ScreenModel& screen, WindowStack& stack, uint8_t x1, uint8_t y1, uint8_t x2,
                      uint8_t y2, std::string_view top_header, std::string_view bottom_header) {
  // Recorded for the first window alone: by the second, the cursor is already hidden, and saving
  // that would lose the program's own state.
  if (stack.windows.empty()) {
    stack.saved_cursor_col = screen.cursor_col;
    stack.saved_cursor_row = screen.cursor_row;
    stack.saved_cursor_shape = screen.cursor_shape;
    stack.saved_cursor_visible = screen.cursor_visible;
    stack.saved_text_attr = screen.text_attr;
  }
  FramedWindow window;
  window.x1 = x1;
  window.y1 = y1;
  window.x2 = x2;
  window.y2 = y2;
  window.top_header = std::string(top_header);
  window.bottom_header = std::string(bottom_header);
  const WindowColors& colors = stack.colors;
  int left = x1 - 1, top = y1 - 1, right = x2 + 1, bottom = y2 + 1;

  // The whole rectangle is saved before anything is drawn, as the fill and the frame overwrite it.
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) SaveCell(screen, col, row, window.saved_frame);
  }
  for (int row = y1; row <= y2; ++row) {
    for (int col = x1; col <= x2; ++col) platform::PutCell(screen, col, row, Cell{' ', colors.text});
  }
  platform::PutCell(screen, left, top, Cell{kFrameTopLeft, colors.frame});
  platform::PutCell(screen, right, top, Cell{kFrameTopRight, colors.frame});
  platform::PutCell(screen, left, bottom, Cell{kFrameBottomLeft, colors.frame});
  platform::PutCell(screen, right, bottom, Cell{kFrameBottomRight, colors.frame});
  for (int col = x1; col <= x2; ++col) {
    platform::PutCell(screen, col, top, Cell{kFrameHorizontal, colors.frame});
    platform::PutCell(screen, col, bottom, Cell{kFrameHorizontal, colors.frame});
  }
  for (int row = y1; row <= y2; ++row) {
    platform::PutCell(screen, left, row, Cell{kFrameVertical, colors.frame});
    platform::PutCell(screen, right, row, Cell{kFrameVertical, colors.frame});
  }
  WriteHeader(screen, colors, top_header, top, left, right);
  WriteHeader(screen, colors, bottom_header, bottom, left, right);

  // The shadow keeps the characters beneath, in the shadow attribute.
  for (int row = y1; row <= y2 + 1; ++row) {
    for (int col = x2 + 2; col <= x2 + 3; ++col) SaveCell(screen, col, row, window.saved_right_shadow);
  }
  for (const SavedCell& saved : window.saved_right_shadow) {
    platform::PutAttr(screen, saved.col, saved.row, colors.shadow);
  }
  for (int col = x1 + 1; col <= x2 + 3; ++col) SaveCell(screen, col, y2 + 2, window.saved_bottom_shadow);
  for (const SavedCell& saved : window.saved_bottom_shadow) {
    platform::PutAttr(screen, saved.col, saved.row, colors.shadow);
  }

  stack.windows.push_back(std::move(window));
  platform::SetCursor(screen, screen.cursor_col, screen.cursor_row, screen.cursor_shape, false);
}

void CloseFramedWindow(ScreenModel& screen, WindowStack& stack) {
  if (stack.windows.empty()) return;
  const FramedWindow& top = stack.windows.back();
  // Whole cells are put back, attributes included, so anything written on them since the opening
  // is lost. top refers into the vector and must not be used after pop_back.
  RestoreCells(screen, top.saved_bottom_shadow);
  RestoreCells(screen, top.saved_right_shadow);
  RestoreCells(screen, top.saved_frame);
  stack.windows.pop_back();
  if (stack.windows.empty()) {
    platform::SetCursor(screen, stack.saved_cursor_col, stack.saved_cursor_row,
                        stack.saved_cursor_shape, stack.saved_cursor_visible);
    screen.text_attr = stack.saved_text_attr;
  }
}

void WriteWindowText(ScreenModel& screen, const WindowStack& stack, std::string_view text,
                     uint8_t row, uint8_t col, uint8_t attr) {
  int c, r, last;
  if (!PlaceInWindow(stack, row, col, &c, &r, &last)) return;
  for (unsigned char ch : text) {
    if (c > last) break;
    platform::PutCell(screen, c++, r, Cell{ch, attr});
  }
}

void WriteWindowChars(ScreenModel& screen, const WindowStack& stack, std::string_view text,
                      uint8_t row, uint8_t col) {
  int c, r, last;
  if (!PlaceInWindow(stack, row, col, &c, &r, &last)) return;
  for (unsigned char ch : text) {
    if (c > last) break;
    platform::PutChar(screen, c++, r, ch);
  }
}

void WriteSwitchText(ScreenModel& screen, const WindowStack& stack, std::string_view text,
                     uint8_t row, uint8_t col, Placement placement) {
  int c = col, r = row, last = 0;
  if (placement == Placement::kInWindow && !PlaceInWindow(stack, row, col, &c, &r, &last)) return;
  // The open switches, innermost last, each with the attribute it replaced.
  struct Open {
    unsigned char byte;
    uint8_t before;
  };
  std::vector<Open> open;
  uint8_t attr = kTextColors[0];
  for (unsigned char ch : text) {
    if (ch >= 1 && ch <= 3) {
      // Only the innermost switch can be closed. With 1 and then 2 open, another 1 opens a third
      // level, and the attribute it replaced comes back when the next 1 closes it.
      if (!open.empty() && open.back().byte == ch) {
        attr = open.back().before;
        open.pop_back();
      } else {
        open.push_back(Open{ch, attr});
        attr = kTextColors[ch];
      }
      continue;
    }
    platform::PutCell(screen, c++, r, Cell{ch, attr});
  }
}

std::string TitleLine(const std::string& title, const std::string& version, const std::string& notice) {
  std::string line = title;
  if (!version.empty()) line += " v" + version;
  // 77 is the interior width, columns 2 to 78. A notice of 19 characters leaves 58 for title and
  // version, padded with blanks. A longer title pushes the notice right, and WriteWindowText cuts
  // its end.
  std::size_t width = notice.size() < 77 ? 77 - notice.size() : 0;
  if (line.size() < width) line.append(width - line.size(), ' ');
  line += notice;
  return line;
}

void OpenTitleWindow(ScreenModel& screen, WindowStack& stack, const std::string& title,
                     const std::string& version, const std::string& notice) {
  OpenFramedWindow(screen, stack, kTitleX1, kTitleY, kTitleX2, kTitleY, "", "");
  WriteWindowText(screen, stack, TitleLine(title, version, notice), 1, 1, kTitleAttr);
}

}  // namespace platform
