/*
 * Checks the renderer by the exact bytes it gives, with no terminal involved. Many tests copy one
 * frame into a second and change a few cells, so that the expected text holds just those changes.
 * Where the cursor is not the subject it is mostly hidden in the shown frame, which keeps the hide
 * and show sequences out of the expected text.
 */
#include "platform/render.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// RenderFrame appends, so each call starts from an empty string. Without options it draws 80 x 25
// in 16 colours with UTF-8 glyphs.
std::string Render(const ScreenModel* shown, const ScreenModel& next, RenderOptions options = {}) {
  std::string out;
  RenderFrame(shown, next, options, out);
  return out;
}

TEST(AttributeSgr, MapsPcColorsToAnsi) {
  struct Case {
    uint8_t attr;
    ColorMode mode;
    const char* sgr;
  };
  const Case cases[] = {
      {0x1E, ColorMode::kColor16, "\x1b[0;93;44m"},  // yellow on blue
      {0x13, ColorMode::kColor16, "\x1b[0;36;44m"},  // cyan on blue
      {0x3F, ColorMode::kColor16, "\x1b[0;97;46m"},  // white on cyan
      {0x08, ColorMode::kColor16, "\x1b[0;90;40m"},  // dark grey on black
      {0x04, ColorMode::kColor16, "\x1b[0;31;40m"},  // red on black
      {0x47, ColorMode::kColor16, "\x1b[0;37;41m"},  // light grey on red
      {0x14, ColorMode::kColor16, "\x1b[0;31;44m"},
      {0x17, ColorMode::kColor16, "\x1b[0;37;44m"},
      {0x65, ColorMode::kColor16, "\x1b[0;35;43m"},  // magenta on brown
      {0x9E, ColorMode::kColor16, "\x1b[0;93;44m"},  // blink is not shown
      {0x1E, ColorMode::kColor8, "\x1b[0;1;33;44m"},
      {0x08, ColorMode::kColor8, "\x1b[0;1;30;40m"},
      {0x13, ColorMode::kColor8, "\x1b[0;36;44m"},
      {0x07, ColorMode::kMono, "\x1b[0m"},
      {0x70, ColorMode::kMono, "\x1b[0;7m"},
      {0x0F, ColorMode::kMono, "\x1b[0;1m"},
      {0x1F, ColorMode::kMono, "\x1b[0;1m"},
      {0x17, ColorMode::kMono, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    // The cast prints the attribute as a number; a uint8_t would be printed as a character.
    EXPECT_EQ(AttributeSgr(c.attr, c.mode), c.sgr) << std::hex << int(c.attr);
  }
}

TEST(RenderFrame, SameFramesSendNothing) {
  ScreenModel screen;
  PutCell(screen, 10, 10, Cell{'x', 0x1E});
  // The cursor is visible and unmoved here, so not even a placement is due; the second check
  // covers a cursor hidden in both frames.
  EXPECT_EQ(Render(&screen, screen), "");
  screen.cursor_visible = false;
  EXPECT_EQ(Render(&screen, screen), "");
}

TEST(RenderFrame, SendsOnlyTheChangedCells) {
  ScreenModel shown;
  shown.cursor_visible = false;
  ScreenModel next = shown;
  PutCell(next, 5, 3, Cell{'A', 0x1E});
  PutCell(next, 6, 3, Cell{'B', 0x1E});
  PutCell(next, 20, 3, Cell{219, 0x04});
  PutCell(next, 1, 25, Cell{205, 0x1E});
  // B follows A with neither a move nor a colour, since the cursor and the look are already right.
  // The last cell needs 0x1E sent again, because the red cell between changed the look.
  EXPECT_EQ(Render(&shown, next),
            "\x1b[3;5H\x1b[0;93;44mAB"
            "\x1b[3;20H\x1b[0;31;40m\xe2\x96\x88"
            "\x1b[25;1H\x1b[0;93;44m\xe2\x95\x90");
}

TEST(RenderFrame, CentredOnALargerTerminal) {
  ScreenModel shown;
  shown.cursor_visible = false;
  ScreenModel next = shown;
  PutCell(next, 1, 1, Cell{'A', 0x1E});
  PutCell(next, 80, 25, Cell{'B', 0x1E});
  // Hidden in shown but visible in next: the output has no hide sequence at the start, only the
  // placement and the show at the end.
  SetCursor(next, 3, 2, kNormalCursorShape, true);
  RenderOptions options;
  options.cols = 101;  // 21 columns and 7 rows to spare: 10 left, 3 above
  options.rows = 32;
  options.centre = true;
  // A goes to column 1 + 10 and row 1 + 3, B to 80 + 10 and 25 + 3, the cursor to 3 + 10 and 2 +
  // 3. B has A's look, so no colour is sent for it.
  EXPECT_EQ(Render(&shown, next, options), "\x1b[4;11H\x1b[0;93;44mA\x1b[28;90HB\x1b[5;13H\x1b[?25h");
  // Not asked for, or no room to spare: at the top left.
  options.centre = false;
  EXPECT_EQ(Render(&shown, next, options), "\x1b[1;1H\x1b[0;93;44mA\x1b[25;80HB\x1b[2;3H\x1b[?25h");
  options = RenderOptions{};
  options.centre = true;
  EXPECT_EQ(Render(&shown, next, options), "\x1b[1;1H\x1b[0;93;44mA\x1b[25;80HB\x1b[2;3H\x1b[?25h");
}

TEST(RenderFrame, CursorIsHiddenWhileDrawingAndPlacedAfterwards) {
  ScreenModel shown;  // cursor visible at 1,1
  ScreenModel next = shown;
  PutCell(next, 2, 1, Cell{'z', 0x07});
  SetCursor(next, 4, 2, kNormalCursorShape, true);
  // Drawing z leaves the terminal's cursor at column 3 of row 1, so it has to be moved to column 4
  // of row 2 before it is shown.
  EXPECT_EQ(Render(&shown, next), "\x1b[?25l\x1b[1;2H\x1b[0;37;40mz\x1b[2;4H\x1b[?25h");
  // Hiding it, and showing it again where it stands.
  ScreenModel hidden = next;
  hidden.cursor_visible = false;
  EXPECT_EQ(Render(&next, hidden), "\x1b[?25l");
  // The position is sent although it is the same in both frames: a cursor that was hidden is not
  // taken to stand there.
  EXPECT_EQ(Render(&hidden, next), "\x1b[2;4H\x1b[?25h");
}

TEST(RenderFrame, CursorOutsideTheVisiblePartIsHiddenAndShownWhenItComesBack) {
  RenderOptions small;
  small.rows = 20;
  ScreenModel shown;
  shown.cursor_visible = false;
  ScreenModel below = shown;
  SetCursor(below, 1, 25, kNormalCursorShape, true);
  EXPECT_EQ(Render(&shown, below, small), "");  // hidden already
  // Row 25 is beyond the 20 visible rows, so the cursor counts as hidden in both frames, though
  // the model has it visible.
  EXPECT_EQ(Render(&below, below, small), "");
  ScreenModel back = below;
  SetCursor(back, 3, 10, kNormalCursorShape, true);
  EXPECT_EQ(Render(&below, back, small), "\x1b[10;3H\x1b[?25h");
  EXPECT_EQ(Render(&back, below, small), "\x1b[?25l");
}

TEST(RenderFrame, FullDrawClearsAndDrawsEveryVisibleCell) {
  ScreenModel next;
  next.cursor_visible = false;
  // The q marks row 25 alone, so finding it tells whether the bottom row was drawn.
  for (int col = 1; col <= 80; ++col) PutCell(next, col, 25, Cell{'q', 0x07});
  std::string all = Render(nullptr, next);
  // With no shown frame the cursor is taken as visible and hidden first. Blank cells are drawn
  // too, and one colour sequence serves the whole row.
  const std::string start = "\x1b[?25l\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;37;40m" + std::string(80, ' ');
  // Searching backwards from position 0 can match only there, so this tests how the output begins.
  EXPECT_EQ(all.rfind(start, 0), 0u);
  EXPECT_NE(all.find("\x1b[25;1H" + std::string(80, 'q')), std::string::npos);
  // One byte for each of the 2000 cells and up to 8 for the move at each row, such as the 7 of
  // "\x1b[25;1H". A colour sequence of 10 bytes at every cell would go far beyond this.
  EXPECT_LT(all.size(), 2000u + 25 * 8 + start.size());

  // At 80 x 24 row 25 is left out; at 40 x 10 only that corner shows.
  RenderOptions small;
  small.rows = 24;
  EXPECT_EQ(Render(nullptr, next, small).find('q'), std::string::npos);
  small.cols = 40;
  small.rows = 10;
  std::string corner = Render(nullptr, next, small);
  EXPECT_NE(corner.find("\x1b[10;1H" + std::string(40, ' ')), std::string::npos);
  // Every row starts with a move, which breaks up the blanks, so a run of 41 would mean that a row
  // went past column 40.
  EXPECT_EQ(corner.find(std::string(41, ' ')), std::string::npos);
  EXPECT_EQ(corner.find("\x1b[11;"), std::string::npos);
}

TEST(RenderFrame, ChangesOutsideTheVisiblePartSendNothing) {
  ScreenModel shown;
  shown.cursor_visible = false;
  ScreenModel next = shown;
  // Column 60 is beyond the 50 visible ones, and row 25 below is beyond the 24 rows; each cell
  // tests one limit.
  PutCell(next, 60, 5, Cell{'x', 0x07});
  PutCell(next, 10, 25, Cell{'y', 0x07});
  RenderOptions small;
  small.cols = 50;
  small.rows = 24;
  EXPECT_EQ(Render(&shown, next, small), "");
}

TEST(RenderFrame, GlyphsOfUncertainWidthGetTheCursorPlacedAfterThem) {
  ScreenModel shown;
  shown.cursor_visible = false;
  ScreenModel next = shown;
  PutCell(next, 1, 1, Cell{1, 0x07});
  PutCell(next, 2, 1, Cell{'a', 0x07});
  // The a is right beside the first glyph, yet gets its own move, because the cursor's place after
  // that glyph is unknown. In ASCII below the width is known and the move falls away.
  EXPECT_EQ(Render(&shown, next), "\x1b[1;1H\x1b[0;37;40m\xe2\x98\xba\x1b[1;2Ha");
  RenderOptions ascii;
  ascii.glyphs = GlyphSet::kAscii;
  EXPECT_EQ(Render(&shown, next, ascii), "\x1b[1;1H\x1b[0;37;40moa");
}

TEST(RenderFrame, MonochromeSendsOnlyLookChanges) {
  ScreenModel shown;
  shown.cursor_visible = false;
  ScreenModel next = shown;
  PutCell(next, 1, 2, Cell{'a', 0x07});
  PutCell(next, 2, 2, Cell{'b', 0x17});  // looks the same as 0x07
  PutCell(next, 3, 2, Cell{'c', 0x70});
  RenderOptions mono;
  mono.color = ColorMode::kMono;
  // 0x07 and 0x17 are both normal, so b needs no sequence; 0x70 is reverse and gets one.
  EXPECT_EQ(Render(&shown, next, mono), "\x1b[2;1H\x1b[0mab\x1b[0;7mc");
}

TEST(RenderFrame, NoControlByteOfATextIsSent) {
  ScreenModel next;
  // The 256 codes fill rows 1 to 3 and the first 16 columns of row 4: code 255 lands in column 16.
  for (int i = 0; i < 256; ++i) PutCell(next, 1 + i % 80, 1 + i / 80, Cell{static_cast<uint8_t>(i), 0x07});
  for (GlyphSet glyphs : {GlyphSet::kUtf8, GlyphSet::kAscii}) {
    RenderOptions options;
    options.glyphs = glyphs;
    std::string out = Render(nullptr, next, options);
    for (std::size_t i = 0; i < out.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(out[i]);
      if (c == 0x1b) {
        // An escape byte may appear only as the start of a control sequence, never as the glyph of
        // cell 0x1b.
        EXPECT_EQ(out[i + 1], '[');
      } else {
        // The bytes of a UTF-8 glyph are all 0x80 or above and pass; the ASCII set is held below
        // 0x80 as well.
        EXPECT_TRUE(c >= 0x20 && c != 0x7f) << int(c);
      }
      if (glyphs == GlyphSet::kAscii) {
        EXPECT_LT(c, 0x80);
      }
    }
  }
}

// Entering takes the alternate screen (where the terminal has one), turns
// autowrap off, hides the cursor, resets the colours and clears; leaving
// resets the colours and undoes the rest, and without an alternate screen
// clears what KELMORN drew.
TEST(FullScreen, EnterAndLeave) {
  const std::string alternate_on = "\x1b[?1049h", alternate_off = "\x1b[?1049l";
  const std::string wrap_off = "\x1b[?7l", wrap_on = "\x1b[?7h";
  const std::string cursor_off = "\x1b[?25l", cursor_on = "\x1b[?25h";
  const std::string colors_reset = "\x1b[0m", home = "\x1b[H", clear = "\x1b[2J";
  // Whole strings are compared, so the order counts too: the switch comes before the clear, which
  // then falls on the alternate screen.
  EXPECT_EQ(EnterFullScreen(true), alternate_on + wrap_off + cursor_off + colors_reset + clear);
  EXPECT_EQ(EnterFullScreen(false), wrap_off + cursor_off + colors_reset + clear);
  EXPECT_EQ(LeaveFullScreen(true), colors_reset + wrap_on + cursor_on + alternate_off);
  EXPECT_EQ(LeaveFullScreen(false), colors_reset + wrap_on + cursor_on + home + clear);
}

}  // namespace
}  // namespace platform
