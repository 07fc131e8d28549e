/*
 * Builds the terminal's bytes as text by comparing two frames cell by cell. RenderFrame walks the
 * visible cells row by row and tracks in local variables where the terminal's cursor stands and
 * which look is set, so that moves and colours go out only when they change. Nothing is kept
 * between calls, so the frame given as shown must have been drawn with the same options.
 */
#include "platform/render.h"

#include "platform/glyphs.h"

namespace platform {

namespace {

// Digits come out lowest first and are appended backwards; the do loop makes 0 give "0". n must
// not be negative.
void AppendNumber(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += buf[--len];
}

void AppendCursorTo(std::string& out, int col, int row) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, col);
  out += 'H';
}

// The look of an attribute in monochrome: 0 normal, 1 bold, 2 reverse.
int MonoClass(uint8_t attr) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  // Reverse needs a dark foreground: 0x70 is reverse, but 0x7F falls through to bold.
  if (bg == 7 && fg < 8) return 2;
  if (fg & 8) return 1;
  return 0;
}

// Attributes that look alike in a mode share a key.
int LookKey(uint8_t attr, ColorMode mode) {
  if (mode == ColorMode::kMono) return MonoClass(attr);
  // Bit 7 is dropped, as AttributeSgr ignores it too: 0x9E and 0x1E share the key 0x1E.
  return attr & 0x7F;
}

}  // namespace

std::string AttributeSgr(uint8_t attr, ColorMode mode) {
  // The leading 0 resets the earlier look, so each sequence holds whatever was set before it.
  std::string out = "\x1b[0";
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  switch (mode) {
    case ColorMode::kMono: {
      int look = MonoClass(attr);
      if (look == 1) out += ";1";
      if (look == 2) out += ";7";
      break;
    }
    case ColorMode::kColor8:
      if (fg & 8) out += ";1";
      out += ';';
      AppendNumber(out, 30 + AnsiColor(fg));
      out += ';';
      AppendNumber(out, 40 + AnsiColor(bg));
      break;
    case ColorMode::kColor16:
      out += ';';
      AppendNumber(out, AnsiForegroundCode(fg));
      out += ';';
      AppendNumber(out, 40 + AnsiColor(bg));
      break;
  }
  out += 'm';
  return out;
}

void RenderFrame(const ScreenModel* shown, const ScreenModel& next, const RenderOptions& options,
                 std::string& out) {
  int cols = options.cols < kScreenCols ? options.cols : kScreenCols;
  int rows = options.rows < kScreenRows ? options.rows : kScreenRows;
  auto cursor_fits = [&](const ScreenModel& m) { return m.cursor_col <= cols && m.cursor_row <= rows; };
  // An odd remainder is rounded down: 101 columns leave 21, so dx is 10.
  const int dx = options.centre && options.cols > kScreenCols ? (options.cols - kScreenCols) / 2 : 0;
  const int dy = options.centre && options.rows > kScreenRows ? (options.rows - kScreenRows) / 2 : 0;
  // A cursor outside the visible part was hidden when that frame was drawn.
  bool cursor_was_visible = shown == nullptr || (shown->cursor_visible && cursor_fits(*shown));
  bool cursor_hidden_now = false;
  auto hide_cursor = [&] {
    if (cursor_was_visible && !cursor_hidden_now) {
      out += "\x1b[?25l";
      cursor_hidden_now = true;
    }
  };

  // No LookKey is negative, so the first cell drawn sends its attribute.
  int look = -1;  // the terminal's current attribute look, -1 when unknown
  if (shown == nullptr) {
    hide_cursor();
    // The reset comes first because many terminals clear with the current background colour.
    out += "\x1b[0m\x1b[2J";
  }

  // Where the terminal's cursor stands; 0 when unknown.
  int at_col = 0;
  int at_row = 0;
  bool drew = false;
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= cols; ++col) {
      Cell cell = CellAt(next, col, row);
      if (shown != nullptr && CellAt(*shown, col, row) == cell) continue;
      hide_cursor();
      drew = true;
      // at_col and at_row count in the model; the offset is added only on output.
      if (at_col != col || at_row != row) AppendCursorTo(out, col + dx, row + dy);
      int key = LookKey(cell.attr, options.color);
      if (key != look) {
        out += AttributeSgr(cell.attr, options.color);
        look = key;
      }
      if (options.glyphs == GlyphSet::kUtf8) {
        out += GlyphUtf8(cell.ch);
      } else {
        out += GlyphAscii(cell.ch);
      }
      // After the last visible column the cursor's place is not relied on, so a row never
      // continues from the one above.
      bool known = !(options.glyphs == GlyphSet::kUtf8 && GlyphWidthUncertain(cell.ch)) && col < cols;
      at_col = known ? col + 1 : 0;
      at_row = known ? row : 0;
    }
  }

  if (next.cursor_visible && cursor_fits(next)) {
    // The terminal's cursor is still where the last frame left it only when
    // nothing was drawn and the cursor was shown there before.
    bool still_there = !drew && shown != nullptr && cursor_was_visible &&
                       shown->cursor_col == next.cursor_col && shown->cursor_row == next.cursor_row;
    bool at_target = at_col == next.cursor_col && at_row == next.cursor_row;
    if (!still_there && !at_target) AppendCursorTo(out, next.cursor_col + dx, next.cursor_row + dy);
    if (cursor_hidden_now || !cursor_was_visible) out += "\x1b[?25h";
  } else if (!cursor_hidden_now && cursor_was_visible) {
    // Reached only when no cell was drawn, as drawing would have hidden the cursor already.
    out += "\x1b[?25l";
  }
}

std::string EnterFullScreen(bool alternate_screen) {
  std::string out;
  if (alternate_screen) out += "\x1b[?1049h";
  out += "\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
  return out;
}

std::string LeaveFullScreen(bool alternate_screen) {
  std::string out = "\x1b[0m\x1b[?7h\x1b[?25h";
  if (alternate_screen) {
    out += "\x1b[?1049l";
  } else {
    // Clearing does not move the cursor, so it is sent home as well.
    out += "\x1b[H\x1b[2J";
  }
  return out;
}

}  // namespace platform
