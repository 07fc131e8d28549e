/*
 * Checks framed windows, their shadows and coloured text by drawing on an in-memory screen of 80
 * columns and 25 rows and comparing characters and attributes. Windows are opened by the corners
 * of their interior, so the frame lies one cell further out and the shadow beyond it. The window
 * stack keeps what an opening covered, and closing takes windows off from the last one opened.
 * Copies of the screen made before an opening serve as the expected result of the matching close.
 * Window text counts rows and columns from 1 inside the innermost window, while switch text can
 * also be placed on the screen itself.
 */
#include "kelmorn/window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/glyphs.h"

namespace kelmorn {
namespace {

using platform::Cell;
using platform::CellAt;
using platform::RowChars;
using platform::ScreenModel;

// A screen whose every cell is distinct, so that a wrong restore shows.
ScreenModel PatternScreen() {
  ScreenModel screen;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // A step of one row or column changes the letter, and the attributes stay in 0x40 to 0x4F,
      // apart from the 0x13, 0x1E and 0x08 of a window. Cell (1,1) is 'C' in 0x41.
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
  // The interior is a single row of 26 cells, so the frame takes 28 columns and three rows.
  OpenFramedWindow(screen, stack, 27, 10, 52, 10, "", "");
  // Frame (26,9)-(53,11), interior spaces in 0x1E.
  EXPECT_EQ(platform::RegionPicture(screen, 26, 9, 53, 11),
            "╒══════════════════════════╕\n"
            "│                          │\n"
            "╘══════════════════════════╛\n");
  EXPECT_EQ(platform::RowAttrs(screen, 9, 26, 53), platform::AttrRun(0x13, 28));
  EXPECT_EQ(platform::RowAttrs(screen, 10, 27, 52), platform::AttrRun(0x1E, 26));
  EXPECT_EQ(CellAt(screen, 26, 10).attr, 0x13);
  // Shadow: columns 54-55 of rows 10-11, row 12 from 28 to 55; characters kept.
  for (int row = 9; row <= 13; ++row) {
    for (int col = 24; col <= 57; ++col) {
      bool frame = col >= 26 && col <= 53 && row >= 9 && row <= 11;
      // The shadow is the frame moved two columns right and one row down, (28,10)-(55,12), less
      // what the frame itself hides. The loop runs past it on each side, so a shadow starting too
      // early, at (54,9) or (27,12), shows up as a changed cell.
      bool shadow = (col >= 54 && col <= 55 && row >= 10 && row <= 11) ||
                    (row == 12 && col >= 28 && col <= 55);
      Cell was = CellAt(before, col, row);
      Cell now = CellAt(screen, col, row);
      if (shadow) {
        EXPECT_EQ(now, (Cell{was.ch, 0x08})) << col << "," << row;
      } else if (!frame) {
        EXPECT_EQ(now, was) << col << "," << row;
      }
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
  for (int row = 21; row <= 24; ++row) {
    EXPECT_EQ(CellAt(screen, 80, row), (Cell{CellAt(before, 80, row).ch, 0x08})) << row;
  }
  // The strip starts one row below the top of the frame, so row 20 keeps its attribute.
  EXPECT_EQ(CellAt(screen, 80, 20), CellAt(before, 80, 20));
  for (int col = 76; col <= 80; ++col) {
    EXPECT_EQ(CellAt(screen, col, 25), (Cell{CellAt(before, col, 25).ch, 0x08})) << col;
  }
  // The bottom shadow starts two columns right of the frame's left edge, 74 + 2 = 76, which leaves
  // column 75 alone.
  EXPECT_EQ(CellAt(screen, 75, 25), CellAt(before, 75, 25));
  // Just the cells on the screen are saved: column 80 in rows 21 to 24 gives 4, and columns 76 to
  // 80 of row 25 give 5. Counting the missing column 81 would put the saved cells out of step when
  // they are restored.
  EXPECT_EQ(stack.windows.back().saved_right_shadow.size(), 4u);
  EXPECT_EQ(stack.windows.back().saved_bottom_shadow.size(), 5u);
  CloseFramedWindow(screen, stack);
  EXPECT_EQ(screen.cells, before.cells);
}

TEST(FramedWindow, ClosingGivesBackExactlyWhatWasCoveredAlsoOverAShadow) {
  ScreenModel screen = PatternScreen();
  screen.cursor_col = 7;
  screen.cursor_row = 9;
  screen.cursor_shape = 0x0D0E;
  screen.text_attr = 0x47;
  ScreenModel before = screen;
  WindowStack stack;
  OpenFramedWindow(screen, stack, 10, 5, 30, 10, "", "");
  // Taken with the first window open, this is what closing the second must give back, the first
  // one's frame and shadow included.
  ScreenModel with_one = screen;
  // The second window lies over the first one's frame and shadow.
  OpenFramedWindow(screen, stack, 25, 8, 40, 14, "Top", "Bottom");
  EXPECT_EQ(CellAt(screen, 26, 12).attr, 0x1E);  // over the first one's bottom shadow
  // Changed while both windows are open, so the 0x47 expected at the end has to come from the
  // state saved at opening and not from the current value.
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
  EXPECT_EQ(RowChars(screen, 7, 21, 25), "HELLO");
  // Column 21 lies under the bottom shadows of both later windows and still reads 08, so shading
  // twice is the same as shading once. Column 25 is one past the last shadow, which ends at 24,
  // and keeps 0x1F.
  EXPECT_EQ(platform::RowAttrs(screen, 7, 21, 25), "08 08 08 08 1F ");
}

TEST(FramedWindow, HeadersAreCentredAndCut) {
  struct Case {
    const char* header;
    int first_col;
    std::string shown;
  };
  // Interior 15-64 (50 cells), corners at 14 and 65.
  const Case cases[] = {
      {"Percent Complete", 32, "Percent Complete"},
      {"Sorting KELMORN.DAT", 30, "Sorting KELMORN.DAT"},
      {"X", 39, "X"},
      {"123456789012345678901234567890123456789012345678901234567890", 15,
       "12345678901234567890123456789012345678901234567890"},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    WindowStack stack;
    OpenFramedWindow(screen, stack, 15, 20, 64, 21, c.header, c.header);
    // Rows 19 and 22 are the top and bottom frame lines; the same header goes on both and must
    // start in the same column.
    for (int row : {19, 22}) {
      int len = static_cast<int>(c.shown.size());
      EXPECT_EQ(RowChars(screen, row, c.first_col, c.first_col + len - 1), c.shown) << c.header;
      EXPECT_EQ(platform::RowAttrs(screen, row, c.first_col, c.first_col + len - 1), platform::AttrRun(0x3F, len));
      // For the header of 60 characters, cut to 50, this cell is the corner at 14, so the check
      // also proves that the cut text leaves both corners alone.
      EXPECT_EQ(CellAt(screen, c.first_col - 1, row).attr, 0x13) << c.header;
      EXPECT_EQ(CellAt(screen, 65, row).attr, 0x13);
    }
  }
  ScreenModel screen;
  WindowStack stack;
  OpenFramedWindow(screen, stack, 15, 20, 64, 21, "", "");
  // An empty header leaves the line unbroken, without a gap or a header attribute in the middle.
  EXPECT_EQ(platform::RegionPicture(screen, 14, 19, 65, 19),
            "╒══════════════════════════════════════════════════╕\n");
  EXPECT_EQ(platform::RowAttrs(screen, 19, 14, 65), platform::AttrRun(0x13, 52));
}

TEST(FramedWindow, HeaderStartRule) {
  // The arguments are the two corner columns and the header length. The start is the first
  // interior column plus half the spare cells: 15 + (50 - 16) / 2 = 32.
  EXPECT_EQ(HeaderStart(14, 65, 16), 32);
  EXPECT_EQ(HeaderStart(14, 65, 19), 30);
  EXPECT_EQ(HeaderStart(14, 65, 51), 15);  // (50 - 51) div 2 is 0 toward zero
  // Half the spare cells would be -15 here; the start is held at the first interior column instead
  // of moving left over the corner.
  EXPECT_EQ(HeaderStart(14, 65, 80), 15);
  EXPECT_EQ(HeaderStart(1, 3, 0), 2);
}

TEST(WindowText, WritesRelativeToTheInteriorAndCuts) {
  ScreenModel screen;
  WindowStack stack;
  OpenFramedWindow(screen, stack, 10, 5, 19, 7, "", "");  // ten cells wide
  // Column 3 of the interior is screen column 12, so eight of the fourteen letters fit before
  // column 19. The frame cell at 20 must still have 0x13.
  WriteWindowText(screen, stack, "ABCDEFGHIJKLMN", 1, 3, 0x4E);
  EXPECT_EQ(platform::RowAttrs(screen, 5, 12, 20), platform::AttrRun(0x4E, 8) + "13 ");
  // This call takes no attribute: it replaces characters and leaves the interior's 0x1E under
  // them.
  WriteWindowChars(screen, stack, "xyz", 2, 9);
  EXPECT_EQ(platform::RegionPicture(screen, 9, 4, 20, 8),
            "╒══════════╕\n"
            "│  ABCDEFGH│\n"
            "│        xy│\n"
            "│          │\n"
            "╘══════════╛\n");
  EXPECT_EQ(platform::RowAttrs(screen, 6, 18, 19), platform::AttrRun(0x1E, 2));
  // Below the interior or right of it: nothing at all.
  ScreenModel kept = screen;
  WriteWindowText(screen, stack, "Q", 4, 1, 0x1F);
  WriteWindowText(screen, stack, "Q", 1, 11, 0x1F);
  WriteWindowChars(screen, stack, "Q", 4, 1);
  WriteSwitchText(screen, stack, "Q", 1, 11, Placement::kInWindow);
  EXPECT_EQ(screen.cells, kept.cells);
}

TEST(SwitchText, ColorSwitchesNestAndCloseInOrder) {
  struct Case {
    const char* text;
    const char* chars;
    std::string attrs;
  };
  // A switch byte opens a colour, and the same byte closes it when it is the innermost one open.
  // In the third case the second 0x01 comes while 0x02 is innermost, so it nests: c is 1E, d falls
  // back to 17, e to 1E and f to 1F. The literals are split because a hex escape would otherwise
  // take in a following letter such as b.
  const Case cases[] = {
      {"a\x01" "b\x01" "c", "abc", "1F 1E 1F "},
      {"a\x01" "b\x02" "c\x02" "d\x01" "e", "abcde", "1F 1E 17 1E 1F "},
      // A byte that is not the innermost switch opens another one.
      {"\x01" "a\x02" "b\x01" "c\x01" "d\x02" "e\x01" "f", "abcdef", "1E 17 1E 17 1E 1F "},
      {"\x03" "red", "red", "14 14 14 "},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    WindowStack stack;
    WriteSwitchText(screen, stack, c.text, 3, 4, Placement::kOnScreen);
    int len = static_cast<int>(std::string(c.chars).size());
    // Switch bytes take up no cell, so the row is as long as the visible characters alone.
    EXPECT_EQ(RowChars(screen, 3, 4, 3 + len), c.chars) << c.text;
    EXPECT_EQ(platform::RowAttrs(screen, 3, 4, 3 + len), c.attrs) << c.text;
  }
  // A 0 byte is a character; an unclosed switch does not carry over.
  ScreenModel screen;
  WindowStack stack;
  // The length is given because a view made from the literal alone would end at the 0 byte.
  WriteSwitchText(screen, stack, std::string_view("\x02x\0", 3), 1, 1, Placement::kOnScreen);
  WriteSwitchText(screen, stack, "y", 2, 1, Placement::kOnScreen);
  // CellAt takes the column first, whereas the writing calls take the row first.
  EXPECT_EQ(CellAt(screen, 2, 1), (Cell{0, 0x17}));
  EXPECT_EQ(CellAt(screen, 1, 2), (Cell{'y', 0x1F}));
}

TEST(SwitchText, InAWindowIsNotCutAtTheEdge) {
  ScreenModel screen;
  WindowStack stack;
  OpenFramedWindow(screen, stack, 10, 5, 14, 5, "", "");
  // Column 4 is screen column 13, and the eight characters run on to column 20, across the frame
  // at 15 and past the shadow. The window sets where the text starts but not where it ends.
  WriteSwitchText(screen, stack, "abcdefgh", 1, 4, Placement::kInWindow);
  EXPECT_EQ(RowChars(screen, 5, 13, 20), "abcdefgh");
}

TEST(FramedWindow, MonochromePartnersAreUsed) {
  ScreenModel screen;
  WindowStack stack;
  // The colours belong to the stack and are set before opening, since the frame is drawn with them
  // at that moment.
  stack.colors = kMonoWindowColors;
  OpenFramedWindow(screen, stack, 15, 20, 64, 21, "Cap", "");
  EXPECT_EQ(CellAt(screen, 15, 20).attr, 0x07);
  EXPECT_EQ(CellAt(screen, 14, 20).attr, 0x07);
  // "Cap" starts at 15 + 47 / 2 = 38, so column 39 is its middle letter.
  EXPECT_EQ(CellAt(screen, 39, 19).attr, 0x70);
  EXPECT_EQ(CellAt(screen, 66, 20).attr, 0x0F);
}

}  // namespace
}  // namespace kelmorn
