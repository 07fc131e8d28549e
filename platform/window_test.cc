/*
 * Compares what the window layer draws with pictures of the screen, one for the characters and one
 * for the attributes. Most tests open windows on a blank or patterned screen model, compare a
 * rectangle of it, and some then close the windows and compare all cells with a copy taken
 * earlier. An attribute picture ends in a legend that ties each mark to its value, so the colours
 * are checked by number and not just by region. The last test checks the picture helpers
 * themselves, on which the others rely.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/picture_test_support.h"

namespace platform {
namespace {

using ::platform::Cell;
using ::platform::CellAt;
using ::platform::ScreenModel;
using testing::AttrPicture;
using testing::CharPicture;

// A screen whose every cell is distinct, so that a wrong restore shows.
ScreenModel PatternScreen() {
  ScreenModel screen;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The letter moves on by one with each column and each row, and the attribute follows the
      // column modulo 16. Cell (24,8) gets 'A' + 32 % 26 = 'G' and 0x40 | 8 = 0x48. A cell
      // restored one place off therefore shows a wrong letter.
      platform::PutCell(screen, col, row,
                        Cell{static_cast<uint8_t>('A' + (col + row) % 26),
                             static_cast<uint8_t>(0x40 | (col % 16))});
    }
  }
  return screen;
}

TEST(FramedWindow, DrawsFrameInteriorAndShadow) {
  ScreenModel screen = PatternScreen();
  ScreenModel before = screen;
  WindowStack stack;
  OpenFramedWindow(screen, stack, 27, 10, 52, 10, "", "");
  // Frame (26,9)-(53,11), interior spaces in 0x1E. Shadow: columns 54-55 of
  // rows 10-11, row 12 from 28 to 55, the characters beneath kept.
  EXPECT_PICTURE(CharPicture(screen, {24, 8, 57, 13}),
                 "GHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN\n"
                 "HI╒══════════════════════════╕LMNO\n"
                 "IJ│                          │MNOP\n"
                 "JK╘══════════════════════════╛NOPQ\n"
                 "KLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQR\n"
                 "LMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRS\n");
  // The rectangle is first column, first row, last column, last row, both ends included: 34 by 6
  // cells here. Attributes without a fixed mark get 0, 1, 2 and so on in the order met, so column
  // 24 with 0x48 is 0. Column 39 has 0x47, which has the fixed mark k, and so the pattern reads E,
  // k, 0 there.
  EXPECT_PICTURE(AttrPicture(screen, {24, 8, 57, 13}),
                 "0123456789ABCDEk0123456789ABCDEk01\n"
                 "01ffffffffffffffffffffffffffffEk01\n"
                 "01fttttttttttttttttttttttttttfss01\n"
                 "01ffffffffffffffffffffffffffffss01\n"
                 "0123ssssssssssssssssssssssssssss01\n"
                 "0123456789ABCDEk0123456789ABCDEk01\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "k 47 light grey on red: backdrop\n"
                 "0 48\n"
                 "1 49\n"
                 "2 4A\n"
                 "3 4B\n"
                 "4 4C\n"
                 "5 4D\n"
                 "6 4E\n"
                 "7 4F\n"
                 "8 40\n"
                 "9 41\n"
                 "A 42\n"
                 "B 43\n"
                 "C 44\n"
                 "D 45\n"
                 "E 46\n");
  // Everything else as it was.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The pictures cover this rectangle; each cell outside it is compared on its own, so a stray
      // write far from the window is found too.
      if (col >= 24 && col <= 57 && row >= 8 && row <= 13) continue;
      EXPECT_EQ(CellAt(screen, col, row), CellAt(before, col, row)) << col << "," << row;
    }
  }
  EXPECT_FALSE(screen.cursor_visible);
  ASSERT_EQ(stack.windows.size(), 1u);
}

TEST(FramedWindow, ShadowIsCutAtTheScreenEdge) {
  ScreenModel screen = PatternScreen();
  ScreenModel before = screen;
  WindowStack stack;
  // Frame (74,20)-(79,24): right strip would be columns 80-81, bottom row 25.
  OpenFramedWindow(screen, stack, 75, 21, 78, 23, "", "");
  EXPECT_PICTURE(CharPicture(screen, {72, 19, 80, 25}),
                 "NOPQRSTUV\n"
                 "OP╒════╕W\n"
                 "PQ│    │X\n"
                 "QR│    │Y\n"
                 "RS│    │Z\n"
                 "ST╘════╛A\n"
                 "TUVWXYZAB\n");
  // Column 80 keeps its backdrop mark 8 on rows 19 and 20, as the shadow starts one row below the
  // top of the frame, on row 21.
  EXPECT_PICTURE(AttrPicture(screen, {72, 19, 80, 25}),
                 "012345678\n"
                 "01ffffff8\n"
                 "01fttttfs\n"
                 "01fttttfs\n"
                 "01fttttfs\n"
                 "01ffffffs\n"
                 "0123sssss\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "0 48\n"
                 "1 49\n"
                 "2 4A\n"
                 "3 4B\n"
                 "4 4C\n"
                 "5 4D\n"
                 "6 4E\n"
                 "7 4F\n"
                 "8 40\n");
  // Of columns 80 and 81 only 80 is on the screen, for rows 21 to 24: 4 cells. The bottom strip
  // would run from column 76 to 81 on row 25 and keeps 76 to 80: 5 cells.
  EXPECT_EQ(stack.windows.back().saved_right_shadow.size(), 4u);
  EXPECT_EQ(stack.windows.back().saved_bottom_shadow.size(), 5u);
  CloseFramedWindow(screen, stack);
  EXPECT_EQ(screen.cells, before.cells);
}

TEST(FramedWindow, ClosingGivesBackExactlyWhatWasCoveredAlsoOverAShadow) {
  ScreenModel screen = PatternScreen();
  // Values unlike the defaults of the window stack (1, 1 and 0x07), so that giving back defaults
  // in place of the recorded state would fail.
  screen.cursor_col = 7;
  screen.cursor_row = 9;
  screen.cursor_shape = 0x0D0E;
  screen.text_attr = 0x47;
  ScreenModel before = screen;
  WindowStack stack;
  OpenFramedWindow(screen, stack, 10, 5, 30, 10, "", "");
  // Taken with the first window and its shadow drawn: closing the second must lead back to exactly
  // these cells, not to the bare pattern.
  ScreenModel with_one = screen;
  // The second window lies over the first one's frame and shadow.
  OpenFramedWindow(screen, stack, 25, 8, 40, 14, "Top", "Bottom");
  // Over the first one's frame and bottom shadow.
  EXPECT_PICTURE(CharPicture(screen, {8, 3, 43, 16}),
                 "LMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTU\n"
                 "M╒═════════════════════╕KLMNOPQRSTUV\n"
                 "N│                     │LMNOPQRSTUVW\n"
                 "O│                     │MNOPQRSTUVWX\n"
                 "P│              ╒══════Top═══════╕XY\n"
                 "Q│              │                │YZ\n"
                 "R│              │                │ZA\n"
                 "S│              │                │AB\n"
                 "T╘══════════════│                │BC\n"
                 "UVWXYZABCDEFGHIJ│                │CD\n"
                 "VWXYZABCDEFGHIJK│                │DE\n"
                 "WXYZABCDEFGHIJKL│                │EF\n"
                 "XYZABCDEFGHIJKLM╘═════Bottom═════╛FG\n"
                 "YZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH\n");
  // The second frame spans columns 24 to 41 and rows 7 to 15, and hides the right edge of the
  // first frame from row 7 on. The first window's right shadow still shows on rows 5 and 6, and
  // its bottom shadow on row 12 from column 11 to 23. The h cells are the headers: "Top" starts at
  // 24 + 13 / 2 + 1 = 31 and "Bottom" at 24 + 10 / 2 + 1 = 30.
  EXPECT_PICTURE(AttrPicture(screen, {8, 3, 43, 16}),
                 "0123456789ABCDEk0123456789ABCDEk0123\n"
                 "0fffffffffffffffffffffff89ABCDEk0123\n"
                 "0ftttttttttttttttttttttfssABCDEk0123\n"
                 "0ftttttttttttttttttttttfssABCDEk0123\n"
                 "0fttttttttttttttfffffffhhhffffffff23\n"
                 "0fttttttttttttttfttttttttttttttttfss\n"
                 "0fttttttttttttttfttttttttttttttttfss\n"
                 "0fttttttttttttttfttttttttttttttttfss\n"
                 "0ffffffffffffffffttttttttttttttttfss\n"
                 "012sssssssssssssfttttttttttttttttfss\n"
                 "0123456789ABCDEkfttttttttttttttttfss\n"
                 "0123456789ABCDEkfttttttttttttttttfss\n"
                 "0123456789ABCDEkffffffhhhhhhffffffss\n"
                 "0123456789ABCDEk01ssssssssssssssssss\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "h 3F white on cyan: header\n"
                 "s 08 dark grey on black: shadow\n"
                 "k 47 light grey on red: backdrop\n"
                 "0 48\n"
                 "1 49\n"
                 "2 4A\n"
                 "3 4B\n"
                 "4 4C\n"
                 "5 4D\n"
                 "6 4E\n"
                 "7 4F\n"
                 "8 40\n"
                 "9 41\n"
                 "A 42\n"
                 "B 43\n"
                 "C 44\n"
                 "D 45\n"
                 "E 46\n");
  // Changed while windows are open, as a program writing text might do; the 0x47 expected at the
  // end can then come only from the stack.
  screen.text_attr = 0x1F;
  CloseFramedWindow(screen, stack);
  EXPECT_EQ(screen.cells, with_one.cells);
  EXPECT_FALSE(screen.cursor_visible);  // a window is still open
  CloseFramedWindow(screen, stack);
  EXPECT_EQ(screen.cells, before.cells);
  EXPECT_EQ(screen.cursor_col, 7);
  EXPECT_EQ(screen.cursor_row, 9);
  EXPECT_EQ(screen.cursor_shape, 0x0D0E);
  EXPECT_TRUE(screen.cursor_visible);
  EXPECT_EQ(screen.text_attr, 0x47);
  EXPECT_TRUE(stack.windows.empty());
  CloseFramedWindow(screen, stack);  // nothing open: nothing happens
  EXPECT_EQ(screen.cells, before.cells);
}

TEST(FramedWindow, ShadowOnAnotherWindowKeepsItsTextReadable) {
  ScreenModel screen;
  WindowStack stack;
  OpenFramedWindow(screen, stack, 2, 2, 40, 10, "", "");
  WriteWindowText(screen, stack, "HELLO", 6, 20, 0x1F);  // columns 21-25, row 7
  OpenFramedWindow(screen, stack, 2, 2, 18, 5, "", "");  // right shadow at columns 20-21
  OpenFramedWindow(screen, stack, 5, 3, 21, 5, "", "");  // bottom shadow on row 7, 6 to 24
  EXPECT_PICTURE(CharPicture(screen, {1, 1, 42, 12}),
                 "╒═════════════════╕═════════════════════╕ \n"
                 "│  ╒═════════════════╕                  │ \n"
                 "│  │                 │                  │ \n"
                 "│  │                 │                  │ \n"
                 "│  │                 │                  │ \n"
                 "╘══╘═════════════════╛                  │ \n"
                 "│                   HELLO               │ \n"
                 "│                                       │ \n"
                 "│                                       │ \n"
                 "│                                       │ \n"
                 "╘═══════════════════════════════════════╛ \n"
                 "                                          \n");
  // On row 7 the shadow of the second window covers columns 3 to 21 and that of the third 6 to 24.
  // HELLO stands in columns 21 to 25, so its first four letters are shown in the shadow attribute
  // and only the O keeps 0x1F. The H lies under both shadows and is still readable, since a shadow
  // changes attributes alone.
  EXPECT_PICTURE(AttrPicture(screen, {1, 1, 42, 12}),
                 "fffffffffffffffffffffffffffffffffffffffffn\n"
                 "fttfffffffffffffffffffttttttttttttttttttfs\n"
                 "fttftttttttttttttttttfssttttttttttttttttfs\n"
                 "fttftttttttttttttttttfssttttttttttttttttfs\n"
                 "fttftttttttttttttttttfssttttttttttttttttfs\n"
                 "ffffffffffffffffffffffssttttttttttttttttfs\n"
                 "ftsssssssssssssssssssssswtttttttttttttttfs\n"
                 "ftttttttttttttttttttttttttttttttttttttttfs\n"
                 "ftttttttttttttttttttttttttttttttttttttttfs\n"
                 "ftttttttttttttttttttttttttttttttttttttttfs\n"
                 "fffffffffffffffffffffffffffffffffffffffffs\n"
                 "nnssssssssssssssssssssssssssssssssssssssss\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "w 1F white on blue: title, switch text\n"
                 "n 07 light grey on black: blank screen, monochrome text and frame\n");
}

TEST(FramedWindow, HeadersAreCentredAndCut) {
  // Each header is used for both frame lines, so one picture checks the top and the bottom alike.
  struct Case {
    const char* header;
    std::string chars, attrs;  // the frame (14,19)-(65,22)
  };
  // Interior 15-64 (50 cells), corners at 14 and 65.
  const Case cases[] = {
      {"Percent Complete",
       "╒═════════════════Percent Complete═════════════════╕\n"
       "│                                                  │\n"
       "│                                                  │\n"
       "╘═════════════════Percent Complete═════════════════╛\n",
       "ffffffffffffffffffhhhhhhhhhhhhhhhhffffffffffffffffff\n"
       "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
       "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
       "ffffffffffffffffffhhhhhhhhhhhhhhhhffffffffffffffffff\n"
       "t 1E yellow on blue: window text, switch byte 1\n"
       "f 13 cyan on blue: frame\n"
       "h 3F white on cyan: header\n"},
      {"Sorting KELMORN.DAT",
       "╒═══════════════Sorting KELMORN.DAT════════════════╕\n"
       "│                                                  │\n"
       "│                                                  │\n"
       "╘═══════════════Sorting KELMORN.DAT════════════════╛\n",
       "ffffffffffffffffhhhhhhhhhhhhhhhhhhhfffffffffffffffff\n"
       "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
       "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
       "ffffffffffffffffhhhhhhhhhhhhhhhhhhhfffffffffffffffff\n"
       "t 1E yellow on blue: window text, switch byte 1\n"
       "f 13 cyan on blue: frame\n"
       "h 3F white on cyan: header\n"},
      {"X",
       "╒════════════════════════X═════════════════════════╕\n"
       "│                                                  │\n"
       "│                                                  │\n"
       "╘════════════════════════X═════════════════════════╛\n",
       "fffffffffffffffffffffffffhffffffffffffffffffffffffff\n"
       "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
       "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
       "fffffffffffffffffffffffffhffffffffffffffffffffffffff\n"
       "t 1E yellow on blue: window text, switch byte 1\n"
       "f 13 cyan on blue: frame\n"
       "h 3F white on cyan: header\n"},
      {"123456789012345678901234567890123456789012345678901234567890",
       "╒12345678901234567890123456789012345678901234567890╕\n"
       "│                                                  │\n"
       "│                                                  │\n"
       "╘12345678901234567890123456789012345678901234567890╛\n",
       "fhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhf\n"
       "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
       "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
       "fhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhf\n"
       "t 1E yellow on blue: window text, switch byte 1\n"
       "f 13 cyan on blue: frame\n"
       "h 3F white on cyan: header\n"},
      {"",
       "╒══════════════════════════════════════════════════╕\n"
       "│                                                  │\n"
       "│                                                  │\n"
       "╘══════════════════════════════════════════════════╛\n",
       "ffffffffffffffffffffffffffffffffffffffffffffffffffff\n"
       "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
       "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
       "ffffffffffffffffffffffffffffffffffffffffffffffffffff\n"
       "t 1E yellow on blue: window text, switch byte 1\n"
       "f 13 cyan on blue: frame\n"},  // no header: the frame lines whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    ScreenModel screen;
    WindowStack stack;
    // The start columns are 32, 30 and 39 for lengths 16, 19 and 1, leaving 17 and 17, 15 and 16,
    // and 24 and 25 line cells on the two sides. The header of 60 characters starts at 15 and
    // loses its last ten, with both corners whole. The empty one is not written at all.
    OpenFramedWindow(screen, stack, 15, 20, 64, 21, c.header, c.header);
    EXPECT_PICTURE(CharPicture(screen, {14, 19, 65, 22}), c.chars);
    EXPECT_PICTURE(AttrPicture(screen, {14, 19, 65, 22}), c.attrs);
  }
}

TEST(FramedWindow, HeaderStartRule) {
  // The width is 65 - 14 - 1 = 50, so the offset is (50 - 16) / 2 + 1 = 18 and the column 14 + 18
  // = 32.
  EXPECT_EQ(HeaderStart(14, 65, 16), 32);
  EXPECT_EQ(HeaderStart(14, 65, 19), 30);
  EXPECT_EQ(HeaderStart(14, 65, 51), 15);  // (50 - 51) div 2 is 0 toward zero
  // (50 - 80) / 2 + 1 is -14, raised to 1: the header starts right after the corner.
  EXPECT_EQ(HeaderStart(14, 65, 80), 15);
  // The narrowest line, one cell between the corners: 1 / 2 + 1 = 1, so even an empty header is
  // placed on that cell.
  EXPECT_EQ(HeaderStart(1, 3, 0), 2);
}

TEST(WindowText, WritesRelativeToTheInteriorAndCuts) {
  ScreenModel screen;
  WindowStack stack;
  OpenFramedWindow(screen, stack, 10, 5, 19, 7, "", "");  // ten cells wide
  // Starts at screen column 10 + 3 - 1 = 12 and has room up to 19, so 8 of the 14 letters are
  // written, A to H.
  WriteWindowText(screen, stack, "ABCDEFGHIJKLMN", 1, 3, 0x4E);
  // Starts at column 18 of row 6, so x and y fit and z would fall on the frame.
  WriteWindowChars(screen, stack, "xyz", 2, 9);
  EXPECT_PICTURE(CharPicture(screen, {8, 3, 23, 9}),
                 "                \n"
                 " ╒══════════╕   \n"
                 " │  ABCDEFGH│   \n"
                 " │        xy│   \n"
                 " │          │   \n"
                 " ╘══════════╛   \n"
                 "                \n");
  // The eight cells of the first text show 0x4E under the mark 0. The cells of x and y are still
  // t, because WriteWindowChars changes the character and keeps the attribute.
  EXPECT_PICTURE(AttrPicture(screen, {8, 3, 23, 9}),
                 "nnnnnnnnnnnnnnnn\n"
                 "nffffffffffffnnn\n"
                 "nftt00000000fssn\n"
                 "nfttttttttttfssn\n"
                 "nfttttttttttfssn\n"
                 "nffffffffffffssn\n"
                 "nnnssssssssssssn\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "n 07 light grey on black: blank screen, monochrome text and frame\n"
                 "0 4E\n");
  // Below the interior or right of it: nothing at all.
  ScreenModel kept = screen;
  // Row 4 would be screen row 5 + 4 - 1 = 8, the bottom frame line, and column 11 in the next call
  // screen column 20, the right frame line. Both are just one past the interior, so a limit off by
  // one would show.
  WriteWindowText(screen, stack, "Q", 4, 1, 0x1F);
  WriteWindowText(screen, stack, "Q", 1, 11, 0x1F);
  WriteWindowChars(screen, stack, "Q", 4, 1);
  // A switch text is not cut at the edge, but in a window its start must still lie inside the
  // interior.
  WriteSwitchText(screen, stack, "Q", 1, 11, Placement::kInWindow);
  EXPECT_EQ(screen.cells, kept.cells);
}

TEST(SwitchText, ColorSwitchesNestAndCloseInOrder) {
  struct Case {
    const char* text;
    std::string chars, attrs;  // row 3 from column 3 to 10
  };
  // The literals are split after each switch byte because a hex escape takes every hex digit that
  // follows: "\x01b" would be the single byte 0x1B. In the third case a to f get 1E, 17, 1E, 17,
  // 1E and 1F: the second 1 opens a third level, the third 1 closes it, then the 2 and the last 1
  // close theirs.
  const Case cases[] = {
      {"a\x01" "b\x01" "c",
       " abc    \n",
       "nwtwnnnn\n"
       "t 1E yellow on blue: window text, switch byte 1\n"
       "w 1F white on blue: title, switch text\n"
       "n 07 light grey on black: blank screen, monochrome text and frame\n"},
      {"a\x01" "b\x02" "c\x02" "d\x01" "e",
       " abcde  \n",
       "nwtgtwnn\n"
       "t 1E yellow on blue: window text, switch byte 1\n"
       "w 1F white on blue: title, switch text\n"
       "g 17 light grey on blue: switch byte 2\n"
       "n 07 light grey on black: blank screen, monochrome text and frame\n"},
      // A byte that is not the innermost switch opens another one.
      {"\x01" "a\x02" "b\x01" "c\x01" "d\x02" "e\x01" "f",
       " abcdef \n",
       "ntgtgtwn\n"
       "t 1E yellow on blue: window text, switch byte 1\n"
       "w 1F white on blue: title, switch text\n"
       "g 17 light grey on blue: switch byte 2\n"
       "n 07 light grey on black: blank screen, monochrome text and frame\n"},
      {"\x03" "red",
       " red    \n",
       "nrrrnnnn\n"
       "r 14 red on blue: switch byte 3\n"
       "n 07 light grey on black: blank screen, monochrome text and frame\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScreenModel screen;
    WindowStack stack;
    // The text starts in column 4 and the picture in column 3, so the first cell of each picture
    // must stay blank. Switch bytes take no cell: a, 1, b, 1, c fills three columns.
    WriteSwitchText(screen, stack, c.text, 3, 4, Placement::kOnScreen);
    EXPECT_PICTURE(CharPicture(screen, {3, 3, 10, 3}), c.chars);
    EXPECT_PICTURE(AttrPicture(screen, {3, 3, 10, 3}), c.attrs);
  }
  // A 0 byte is a character; an unclosed switch does not carry over.
  ScreenModel screen;
  WindowStack stack;
  // The length is given because the 0 byte would end a plain literal early. The 2 is never closed,
  // so x and the 0 byte are both in 0x17.
  WriteSwitchText(screen, stack, std::string_view("\x02x\0", 3), 1, 1, Placement::kOnScreen);
  // Starts in 0x1F again, as the attribute and the list of open switches live only for one call.
  WriteSwitchText(screen, stack, "y", 2, 1, Placement::kOnScreen);
  EXPECT_PICTURE(CharPicture(screen, {1, 1, 3, 2}),
                 "x␀ \n"
                 "y  \n");
  EXPECT_PICTURE(AttrPicture(screen, {1, 1, 3, 2}),
                 "ggn\n"
                 "wnn\n"
                 "w 1F white on blue: title, switch text\n"
                 "g 17 light grey on blue: switch byte 2\n"
                 "n 07 light grey on black: blank screen, monochrome text and frame\n");
}

TEST(SwitchText, InAWindowIsNotCutAtTheEdge) {
  ScreenModel screen;
  WindowStack stack;
  OpenFramedWindow(screen, stack, 10, 5, 14, 5, "", "");
  // Starts at column 13 and runs to 20, although the interior ends at 14: it overwrites the right
  // frame line at 15 and the shadow at 16 and 17, and goes on over the blank screen.
  WriteSwitchText(screen, stack, "abcdefgh", 1, 4, Placement::kInWindow);
  EXPECT_PICTURE(CharPicture(screen, {9, 4, 22, 7}),
                 "╒═════╕       \n"
                 "│   abcdefgh  \n"
                 "╘═════╛       \n"
                 "              \n");
  EXPECT_PICTURE(AttrPicture(screen, {9, 4, 22, 7}),
                 "fffffffnnnnnnn\n"
                 "ftttwwwwwwwwnn\n"
                 "fffffffssnnnnn\n"
                 "nnsssssssnnnnn\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "w 1F white on blue: title, switch text\n"
                 "n 07 light grey on black: blank screen, monochrome text and frame\n");
}

TEST(FramedWindow, MonochromePartnersAreUsed) {
  ScreenModel screen;
  WindowStack stack;
  // Set before the window is opened, since the colours are read from the stack at drawing time.
  stack.colors = kMonoWindowColors;
  OpenFramedWindow(screen, stack, 15, 20, 64, 21, "Cap", "");
  EXPECT_PICTURE(CharPicture(screen, {13, 18, 68, 24}),
                 "                                                        \n"
                 " ╒═══════════════════════Cap════════════════════════╕   \n"
                 " │                                                  │   \n"
                 " │                                                  │   \n"
                 " ╘══════════════════════════════════════════════════╛   \n"
                 "                                                        \n"
                 "                                                        \n");
  // Interior and frame have the same attribute as the blank screen, 0x07, so only the header and
  // the shadow stand out here; the frame itself is checked by the character picture. The shadow
  // takes columns 66 and 67 on rows 20 to 22, and row 23 from column 16 to 67.
  EXPECT_PICTURE(AttrPicture(screen, {13, 18, 68, 24}),
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnniiinnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnoon\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnoon\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnoon\n"
                 "nnnoooooooooooooooooooooooooooooooooooooooooooooooooooon\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "n 07 light grey on black: blank screen, monochrome text and frame\n"
                 "i 70 black on light grey: monochrome header\n"
                 "o 0F white on black: monochrome shadow\n");
}

// The pictures the tests compare: every cell shown (a 0 apart from a blank),
// an attribute the legend does not name given a mark and its value, and a
// difference shown row by row.
TEST(Pictures, ShowEveryCellAndTellWhereTheyDiffer) {
  ScreenModel screen;
  // The four cells cover the special cases: a 0 byte, a block, a plain letter and a line
  // character, with one attribute that has a fixed mark (0x1E) and two that have none. These get 0
  // for 0x4A and 1 for 0x5B, as they are met going row by row.
  platform::PutCell(screen, 1, 1, Cell{0, 0x1E});
  platform::PutCell(screen, 2, 1, Cell{219, 0x4A});
  platform::PutCell(screen, 3, 1, Cell{'a', 0x4A});
  platform::PutCell(screen, 1, 2, Cell{205, 0x5B});
  EXPECT_EQ(CharPicture(screen, {1, 1, 3, 2}),
            "␀█a\n"
            "═  \n");
  EXPECT_EQ(AttrPicture(screen, {1, 1, 3, 2}),
            "t00\n"
            "1nn\n"
            "t 1E yellow on blue: window text, switch byte 1\n"
            "n 07 light grey on black: blank screen, monochrome text and frame\n"
            "0 4A\n"
            "1 5B\n");
  std::string whole = CharPicture(screen, testing::kWholeScreen);
  // One line end for each of the 25 screen rows, the last included.
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 25);

  EXPECT_TRUE(testing::SamePicture("found", "want", "ab\n", "ab\n"));
  ::testing::AssertionResult differ = testing::SamePicture("found", "want", "fff\n═t\"\n", "fff\n═s\"\nfff\n");
  EXPECT_FALSE(differ);
  // Equal rows are shown once and differing rows twice. The caret line counts cells, not bytes:
  // the ═ before the differing cell takes three bytes in UTF-8 but one place. The third row exists
  // only in the expected picture, so it has a - line and no + line. The picture found follows with
  // quotes and line ends escaped, in the form of a source literal.
  EXPECT_EQ(std::string(differ.message()),
            "found is not the picture expected (want); - expected, + found, ^ under the cells that differ:\n"
            "  fff\n"
            "- ═s\"\n"
            "+ ═t\"\n"
            "   ^ \n"
            "- fff\n"
            "The picture found, as source:\n"
            "    \"fff\\n\"\n"
            "    \"═t\\\"\\n\"\n");
}

}  // namespace
}  // namespace platform
