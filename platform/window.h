// The framed window layer of the full-screen programs (KELMORN's screen,
// nodebrowse's views): windows that all look alike
// (one frame style, one colour set, a shadow, optional headers on the frame
// lines), opened and closed in strict last-opened, first-closed order, each
// giving back exactly the cells it covered; writing inside the top window;
// and switch texts, whose bytes 1, 2 and 3 change the colour as they go.
// Everything here works on a screen model passed in, so tests can read the
// result cell by cell. Also the one title bar line the programs share.
#ifndef PLATFORM_WINDOW_H_
#define PLATFORM_WINDOW_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cells.h"

namespace platform {

struct WindowColors {
  uint8_t text;    // interior fill and texts written as characters only
  uint8_t frame;   // frame characters
  uint8_t header;  // header texts on the frame lines
  uint8_t shadow;  // shadow cells
};

inline constexpr WindowColors kWindowColors{0x1E, 0x13, 0x3F, 0x08};
// The partners used on a monochrome display.
inline constexpr WindowColors kMonoWindowColors{0x07, 0x07, 0x70, 0x0F};

// The attributes of a switch text: normal state, then bytes 1, 2 and 3.
inline constexpr std::array<uint8_t, 4> kTextColors{0x1F, 0x1E, 0x17, 0x14};

// Frame characters (code page 437).
inline constexpr uint8_t kFrameTopLeft = 213;
inline constexpr uint8_t kFrameTopRight = 184;
inline constexpr uint8_t kFrameBottomLeft = 212;
inline constexpr uint8_t kFrameBottomRight = 190;
inline constexpr uint8_t kFrameHorizontal = 205;
inline constexpr uint8_t kFrameVertical = 179;

struct SavedCell {
  uint8_t col;
  uint8_t row;
  Cell cell;
};

struct FramedWindow {
  // Interior, screen coordinates.
  uint8_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string top_header;
  std::string bottom_header;
  // What the frame rectangle and the two shadow strips covered.
  std::vector<SavedCell> saved_frame;
  std::vector<SavedCell> saved_right_shadow;
  std::vector<SavedCell> saved_bottom_shadow;
};

struct WindowStack {
  std::vector<FramedWindow> windows;  // bottom first
  WindowColors colors = kWindowColors;
  // Recorded when the first window is drawn, given back when the last closes.
  uint8_t saved_cursor_col = 1;
  uint8_t saved_cursor_row = 1;
  uint16_t saved_cursor_shape = kNormalCursorShape;
  bool saved_cursor_visible = true;
  uint8_t saved_text_attr = 0x07;
};

// Draws a window with the given interior and headers (empty: none) and
// pushes it on the stack; the cursor is hidden while any window is open.
void OpenFramedWindow(ScreenModel& screen, WindowStack& stack, uint8_t x1, uint8_t y1,
                      uint8_t x2, uint8_t y2, std::string_view top_header,
                      std::string_view bottom_header);

// Removes the top window and gives back what it covered. Does nothing when
// no window is open.
void CloseFramedWindow(ScreenModel& screen, WindowStack& stack);

// Writes text in attr at a row and column relative to the top window's
// interior, cut at the interior's right edge.
void WriteWindowText(ScreenModel& screen, const WindowStack& stack,
                     std::string_view text, uint8_t row, uint8_t col, uint8_t attr);

// As WriteWindowText, keeping the attributes of the cells beneath.
void WriteWindowChars(ScreenModel& screen, const WindowStack& stack,
                      std::string_view text, uint8_t row, uint8_t col);

enum class Placement {
  kInWindow,  // row and column relative to the top window's interior
  kOnScreen,  // row and column of the screen
};

// Writes a switch text from its first cell, starting in kTextColors[0];
// not cut at the interior's edge.
void WriteSwitchText(ScreenModel& screen, const WindowStack& stack,
                     std::string_view text, uint8_t row, uint8_t col, Placement placement);

// The first column of a header on a frame line between the corners at
// left_corner and right_corner (for a header of length len).
int HeaderStart(int left_corner, int right_corner, int len);

// The title bar: a one-row window across the top (interior (2,2)-(78,2))
// whose line holds the title, " v" and the version (none when empty) and,
// pushed to its right end, the maker's notice, in kTitleAttr.
inline constexpr uint8_t kTitleAttr = 0x1F;
inline constexpr uint8_t kTitleX1 = 2, kTitleY = 2, kTitleX2 = 78;
// The maker's notice at the right end of the title bar.
inline constexpr const char* kTitleNotice = "(c) Ambrel Software";
std::string TitleLine(const std::string& title, const std::string& version, const std::string& notice);
void OpenTitleWindow(ScreenModel& screen, WindowStack& stack, const std::string& title,
                     const std::string& version, const std::string& notice);

}  // namespace platform

#endif  // PLATFORM_WINDOW_H_
