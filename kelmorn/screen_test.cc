/*
 * Tests the full-screen display by drawing on an in-memory screen and comparing its cells with
 * pictures of the expected characters and attributes. ScreenTest holds one Screen with no terminal
 * behind it and replaces the timed wait with a recorder, so a test can look at a box as it stood
 * during the wait. TerminalOutput builds on that and sends the display to a temporary file, whose
 * bytes are read back. The order of calls matters: the screen is opened first, then the title bar,
 * then the windows, and they are closed the other way round, because closing puts back what lay
 * underneath.
 */
#include "kelmorn/screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/picture_test_support.h"
#include "platform/window.h"

namespace kelmorn {
namespace {

using platform::Cell;
using platform::CellAt;
using platform::ScreenModel;
using platform::testing::AttrPicture;
using platform::testing::CharPicture;
using platform::testing::kWholeScreen;

// A screen whose cells all differ, as a user's screen would.
ScreenModel UserScreen() {
  ScreenModel screen;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Moving one column right shifts the letter by 7 and the attribute by 1, so a cell put back
      // in the wrong place shows up. Column 1 of row 1 gets 'a' + 8 = 'i' with attribute 2. The
      // largest sum is 80 + 25 = 105, below 128, so the blink bit (0x80) stays clear unless a test
      // sets it with PutCell.
      platform::PutCell(screen, col, row,
                        Cell{static_cast<uint8_t>('a' + (col * 7 + row) % 26),
                             static_cast<uint8_t>((col + row) % 128)});
    }
  }
  return screen;
}

// Each test draws on a screen of its own, shown nowhere; every timed wait
// is recorded with what the screen showed during it.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { NewScreen(); }

  // A fresh screen in place of the test's one.
  void NewScreen() {
    // Assigning a new Screen drops the cells, the window stack, the saved copy and the output
    // settings together. The wait recorder goes with them, so it has to be installed again right
    // after. Anything a test has set in s_.display.output is lost too and must be set after this
    // call. waits_ and during_wait_ are not cleared.
    s_ = Screen{};
    // The recorder returns at once, so a test of the 2000 ms box takes no real time. It reads the
    // model at the moment of the wait and stores a copy, which is needed because the box is
    // removed again before ShowErrorBox returns. Capturing this is enough, as s_ and both vectors
    // live in the fixture.
    s_.display.output.wait = [this](int ms) {
      waits_.push_back(ms);
      during_wait_.push_back(s_.display.model);
    };
  }
  // Gives a reference to the live model, which changes with the next drawing call. A test that
  // wants to compare with an earlier state has to copy it into a ScreenModel of its own first, as
  // the "before" variables do.
  const ScreenModel& S() const { return s_.display.model; }

  // KELMORN's start: the backdrop and the title bar.
  void StartScreen() {
    // OpenScreen has to come first: it saves the user's screen and lays the backdrop over the
    // whole of it. A title bar drawn earlier would end up in the saved copy and be hidden by the
    // backdrop.
    OpenScreen(s_);
    OpenTitleBar(s_, "Ambrel Nodelist Index Builder", "1.0", kTitleNotice);
  }

  Screen s_;
  // The recorder adds to both vectors together, so during_wait_[i] is the screen as it stood
  // during the wait of waits_[i] milliseconds. Tests first assert what waits_ holds and only then
  // index during_wait_.
  std::vector<int> waits_;
  std::vector<ScreenModel> during_wait_;
};

// The backdrop attribute is worked out as 0x40, a red background, plus the foreground of the cell
// under the user's cursor. A blank screen has 0x07 there, which gives 0x47, and a cell of 0x9E
// gives 0x4E. In the attribute pictures each cell is one letter explained in the legend below, and
// an attribute that has no name of its own appears as a digit, such as "0 4E".
TEST_F(ScreenTest, ModelStartsBlankAndTheBackdropFollowsTheCellUnderTheCursor) {
  EXPECT_PICTURE(CharPicture(S(), kWholeScreen),
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n");
  EXPECT_PICTURE(AttrPicture(S(), kWholeScreen),
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
                 "n 07 light grey on black: blank screen, monochrome text and frame\n");
  // Columns and rows count from 1, so (1,1) is the upper left corner. This is where the cursor of
  // a new model stands, and the cell there supplies the 0x07 for the backdrop below.
  EXPECT_EQ(S().cursor_col, 1);
  EXPECT_EQ(S().cursor_row, 1);
  OpenScreen(s_);
  EXPECT_PICTURE(CharPicture(S(), kWholeScreen),
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n");
  EXPECT_PICTURE(AttrPicture(S(), kWholeScreen),
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "k 47 light grey on red: backdrop\n");
  // The backdrop colour also becomes the current text attribute, so it is more than the colour of
  // the cells that were filled.
  EXPECT_EQ(S().text_attr, 0x47);
  CloseScreen(s_);

  // The blink bit is cleared and the foreground kept.
  NewScreen();
  ScreenModel user = UserScreen();
  // The cursor is moved off the corner to prove that the cell under it is the one that counts.
  // Cell (1,1) of the user's screen has attribute 2 and would give 0x42.
  user.cursor_col = 5;
  user.cursor_row = 3;
  // 0x9E is made of the blink bit 0x80, a blue background 0x10 and the foreground 0x0E. Only the
  // last part reaches the backdrop: 0x40 + 0x0E = 0x4E. Without this line the cell would keep its
  // attribute 5 + 3 = 8, which has no blink bit to be cleared.
  platform::PutCell(user, 5, 3, Cell{'x', 0x9E});
  // The user's screen must be in the model before OpenScreen runs, since both the saved copy and
  // the backdrop colour are taken from the model at that point.
  s_.display.model = user;
  OpenScreen(s_);
  EXPECT_PICTURE(CharPicture(S(), kWholeScreen),
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n");
  EXPECT_PICTURE(AttrPicture(S(), kWholeScreen),
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "0 4E\n");
  // Opening the screen sends the cursor to the upper left corner, although the user had it at
  // column 5 of row 3. The user's position is kept apart in the saved copy and comes back with
  // CloseScreen.
  EXPECT_EQ(S().cursor_col, 1);
  EXPECT_EQ(S().cursor_row, 1);
  EXPECT_EQ(S().text_attr, 0x4E);
}

// The bar's frame runs from column 1 to 79, which leaves 77 columns, 2 to 78, for the text. The
// title and version stand at the left and the notice is set against the right edge: the 19
// characters of "(c) Ambrel Software" take columns 60 to 78. The empty version case shows that the
// " v" goes away together with the number.
TEST_F(ScreenTest, TitleBar) {
  struct Case {
    std::string title, version, notice;
    std::string chars;  // rows 1 to 4
  };
  // 70 letters plus the 5 characters of " v1.0" use 75 of the 77 columns, so just two characters
  // of the notice, "NO", still fit before the frame. The frame itself is not written over.
  std::string long_title(70, 'T');
  const Case cases[] = {
      {"Ambrel Nodelist Index Builder", "1.0", "(c) Ambrel Software",
       "╒═════════════════════════════════════════════════════════════════════════════╕ \n"
       "│Ambrel Nodelist Index Builder v1.0                        (c) Ambrel Software│ \n"
       "╘═════════════════════════════════════════════════════════════════════════════╛ \n"
       "                                                                                \n"},
      {"Ambrel Nodelist Index Builder", "", "NOTICE",
       "╒═════════════════════════════════════════════════════════════════════════════╕ \n"
       "│Ambrel Nodelist Index Builder                                          NOTICE│ \n"
       "╘═════════════════════════════════════════════════════════════════════════════╛ \n"
       "                                                                                \n"},
      // The title part pushes the notice right; cut at column 78.
      {long_title, "1.0", "NOTICE",
       "╒═════════════════════════════════════════════════════════════════════════════╕ \n"
       "│TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT v1.0NO│ \n"
       "╘═════════════════════════════════════════════════════════════════════════════╛ \n"
       "                                                                                \n"},
      {"", "", "",
       "╒═════════════════════════════════════════════════════════════════════════════╕ \n"
       "│                                                                             │ \n"
       "╘═════════════════════════════════════════════════════════════════════════════╛ \n"
       "                                                                                \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Each case needs a fresh screen because the loop does not close the title bar. Otherwise the
    // next OpenScreen would save the old bar as if it were the user's screen.
    NewScreen();
    OpenScreen(s_);
    OpenTitleBar(s_, c.title, c.version, c.notice);
    EXPECT_PICTURE(CharPicture(S(), {1, 1, 80, 4}), c.chars);
    // The line in 0x1F; shadow: column 80 of rows 2 and 3, row 4 from column 3 to 80.
    EXPECT_PICTURE(AttrPicture(S(), {1, 1, 80, 4}),
                   "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffk\n"
                   "fwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwfs\n"
                   "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffs\n"
                   "kkssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
                   "f 13 cyan on blue: frame\n"
                   "s 08 dark grey on black: shadow\n"
                   "w 1F white on blue: title, switch text\n"
                   "k 47 light grey on red: backdrop\n");
  }
}

// A box for 25 characters has an interior of 26 columns, one more than the text, so column 52
// stays blank behind the text in columns 27 to 51. The test then covers the default position, rows
// that cannot be used and a box that lies over the title bar's shadow.
TEST_F(ScreenTest, StatusBoxGeometry) {
  StartScreen();
  ScreenModel before = S();
  // A row of 0 and a column of 0 ask for the default place: row 10, centred across the screen.
  OpenStatusBox(s_, "Reading Cost Control File", 0, 0);
  // Interior (27,10)-(52,10), frame (26,9)-(53,11), shadow in columns 54
  // and 55 of rows 10 and 11 and in row 12 from column 28 to 55.
  EXPECT_PICTURE(CharPicture(S(), {24, 8, 57, 13}),
                 "                                  \n"
                 "  ╒══════════════════════════╕    \n"
                 "  │Reading Cost Control File │    \n"
                 "  ╘══════════════════════════╛    \n"
                 "                                  \n"
                 "                                  \n");
  EXPECT_PICTURE(AttrPicture(S(), {24, 8, 57, 13}),
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkffffffffffffffffffffffffffffkkkk\n"
                 "kkfttttttttttttttttttttttttttfsskk\n"
                 "kkffffffffffffffffffffffffffffsskk\n"
                 "kkkksssssssssssssssssssssssssssskk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "k 47 light grey on red: backdrop\n");
  // The box's shadow changes cells outside its frame, and these have to come back as well. That is
  // why the comparison below takes all cells of the screen and not just the area of the box.
  CloseStatusBox(s_);
  EXPECT_EQ(S().cells, before.cells);

  // Rows outside 2 to 23 become 10; a given column is used as it stands.
  for (uint8_t row : {1, 24, 0, 200}) {
    // The row is a uint8_t, which a stream prints as a character. The cast makes the trace show a
    // number such as 24.
    SCOPED_TRACE(int(row));
    // The rows tried are the nearest ones outside the range on both sides, 1 and 24, then 0 and a
    // far one, 200. Row 23 is the last that works: the frame's lower edge is then on row 24 and
    // the shadow on row 25, the bottom of the screen. "abc" is centred in columns 38 to 41, its
    // blank included.
    OpenStatusBox(s_, "abc", row, 0);
    EXPECT_PICTURE(CharPicture(S(), {35, 8, 45, 12}),
                   "           \n"
                   "  ╒════╕   \n"
                   "  │abc │   \n"
                   "  ╘════╛   \n"
                   "           \n");
    EXPECT_PICTURE(AttrPicture(S(), {35, 8, 45, 12}),
                   "kkkkkkkkkkk\n"
                   "kkffffffkkk\n"
                   "kkfttttfssk\n"
                   "kkffffffssk\n"
                   "kkkkssssssk\n"
                   "t 1E yellow on blue: window text, switch byte 1\n"
                   "f 13 cyan on blue: frame\n"
                   "s 08 dark grey on black: shadow\n"
                   "k 47 light grey on red: backdrop\n");
    CloseStatusBox(s_);
  }
  // A column other than 0 is where the interior begins, so the text starts in column 10 and the
  // frame in column 9. The upper edge of the frame falls on row 4, which holds the title bar's
  // shadow, so this box covers cells that are not plain backdrop.
  OpenStatusBox(s_, "abc", 5, 10);
  EXPECT_PICTURE(CharPicture(S(), {7, 3, 17, 7}),
                 "═══════════\n"
                 "  ╒════╕   \n"
                 "  │abc │   \n"
                 "  ╘════╛   \n"
                 "           \n");
  EXPECT_PICTURE(AttrPicture(S(), {7, 3, 17, 7}),
                 "fffffffffff\n"
                 "ssffffffsss\n"
                 "kkfttttfssk\n"
                 "kkffffffssk\n"
                 "kkkkssssssk\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "k 47 light grey on red: backdrop\n");
  // Closing must bring back the piece of title shadow that the frame covered on row 4. A close
  // that only painted the backdrop would fail the comparison with "before".
  CloseStatusBox(s_);
  EXPECT_EQ(S().cells, before.cells);
}

// ShowErrorBox opens the box, waits and closes it in one call, so the box can be seen only in the
// copy recorded during the wait. For 30 characters the interior is 33 columns wide: one blank in
// front of the text and two behind it.
TEST_F(ScreenTest, ErrorBoxShowsForTwoSecondsAndLeavesTheScreenAsBefore) {
  StartScreen();
  ScreenModel before = S();
  // The first and last letters differ from the rest, so a message that is cut or shifted by one
  // column at either end shows in the picture.
  std::string message(30, 'm');
  message[0] = 'M';
  message[29] = 'Z';
  ShowErrorBox(s_, message);
  // The assertion stops the test if there was no wait, since during_wait_[0] would not exist then.
  // It also demands exactly one wait, of 2000 ms.
  ASSERT_EQ(waits_, std::vector<int>{2000});
  const ScreenModel& shown = during_wait_[0];
  // Interior (25,10)-(57,12), message in 26-55 of row 11, frame (24,9)-(58,13),
  // shadow in columns 59 and 60 of rows 10 to 13 and in row 14 from 26 to 60.
  EXPECT_PICTURE(CharPicture(shown, {22, 8, 62, 15}),
                 "                                         \n"
                 "  ╒═════════════════════════════════╕    \n"
                 "  │                                 │    \n"
                 "  │ MmmmmmmmmmmmmmmmmmmmmmmmmmmmmZ  │    \n"
                 "  │                                 │    \n"
                 "  ╘═════════════════════════════════╛    \n"
                 "                                         \n"
                 "                                         \n");
  EXPECT_PICTURE(AttrPicture(shown, {22, 8, 62, 15}),
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkfffffffffffffffffffffffffffffffffffkkkk\n"
                 "kkftttttttttttttttttttttttttttttttttfsskk\n"
                 "kkftttttttttttttttttttttttttttttttttfsskk\n"
                 "kkftttttttttttttttttttttttttttttttttfsskk\n"
                 "kkfffffffffffffffffffffffffffffffffffsskk\n"
                 "kkkkssssssssssssssssssssssssssssssssssskk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "k 47 light grey on red: backdrop\n");
  // There is nothing to type while the box is up, so the cursor must be hidden in the recorded
  // screen.
  EXPECT_FALSE(shown.cursor_visible);
  // The live screen is compared here, not the recorded one: after the call the box and its shadow
  // must be gone, with the title bar and backdrop unchanged.
  EXPECT_EQ(S().cells, before.cells);
}

// A box is three columns wider inside than its text. With 74 characters the interior covers
// columns 3 to 79 and the frame reaches column 80, the last one, so a longer message must be
// shortened before the box is laid out.
TEST_F(ScreenTest, OverlongErrorMessageIsShortenedInTheMiddle) {
  StartScreen();
  ScreenModel before = S();
  // The path has 8 + 90 + 13 = 111 characters, and the words around it bring the message to 133.
  // What has to survive the cut is the start of the message and the file name with " not found."
  // behind it.
  std::string path = "C:\\FIDO\\" + std::string(90, 'D') + "\\NODELIST.123";
  std::string message = "Nodelist \"" + path + "\" not found.";
  ShowErrorBox(s_, message);
  ASSERT_EQ(waits_, std::vector<int>{2000});
  const ScreenModel& shown = during_wait_[0];
  // The 74 characters are 46 from the start, 3 dots and 25 from the end. The start is 18
  // characters up to "C:\FIDO\" and 28 of the 90 letters D; the end runs from the last backslash
  // to the full stop.
  ASSERT_EQ(FitErrorMessage(message).size(), 74u);
  // A = 40 - 37 = 3: message in 4-77 of row 11, frame 2 to 80, no room for the shadow's right strip.
  EXPECT_PICTURE(CharPicture(shown, {1, 8, 80, 15}),
                 "                                                                                \n"
                 " ╒═════════════════════════════════════════════════════════════════════════════╕\n"
                 " │                                                                             │\n"
                 " │ Nodelist \"C:\\FIDO\\DDDDDDDDDDDDDDDDDDDDDDDDDDDD...\\NODELIST.123\" not found.  │\n"
                 " │                                                                             │\n"
                 " ╘═════════════════════════════════════════════════════════════════════════════╛\n"
                 "                                                                                \n"
                 "                                                                                \n");
  EXPECT_PICTURE(AttrPicture(shown, {1, 8, 80, 15}),
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kfffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff\n"
                 "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "kftttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "kfffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff\n"
                 "kkksssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "k 47 light grey on red: backdrop\n");
  EXPECT_EQ(S().cells, before.cells);
}

// FitErrorMessage is tested directly, with no screen needed. A message that fits comes back
// unchanged, including an empty one; a longer one comes back at exactly 74 characters, with its
// start, the dots and its end.
TEST(FitErrorMessage, KeepsTheStartAndTheFileName) {
  EXPECT_EQ(FitErrorMessage(""), "");
  // 74 characters is the limit itself, so this message must pass without dots. It catches a
  // comparison that is off by one.
  std::string fits(74, 'x');
  EXPECT_EQ(FitErrorMessage(fits), fits);

  // The forward slash counts as a path separator just as the backslash does in the test above. The
  // message has 22 + 80 + 25 = 127 characters, and the cut falls inside the 80 letters d.
  std::string message = "Nodelist \"/home/sysop/" + std::string(80, 'd') + "/NODELIST.001\" not found.";
  std::string fitted = FitErrorMessage(message);
  EXPECT_EQ(fitted.size(), 74u);
  EXPECT_EQ(fitted.substr(0, 22), "Nodelist \"/home/sysop/");
  EXPECT_NE(fitted.find("..."), std::string::npos);
  // The last 25 characters are the slash, NODELIST.001, the closing quote and " not found.". They
  // are kept whole because the end part begins at the last separator.
  EXPECT_EQ(fitted.substr(fitted.size() - 25), "/NODELIST.001\" not found.");

  // No separator, or a very long file name: start and end both kept.
  for (const std::string& m : {std::string(75, 'a') + "END", "x/" + std::string(200, 'n') + "END"}) {
    // The first message has no separator to cut at. In the second, the part from the separator on
    // is 204 characters long, more than the whole limit, so it cannot be kept whole either. The
    // checks ask only for the first 10 and last 3 characters, which leaves open where between them
    // the cut is made.
    std::string f = FitErrorMessage(m);
    EXPECT_EQ(f.size(), 74u) << m;
    EXPECT_EQ(f.substr(0, 10), m.substr(0, 10));
    EXPECT_EQ(f.substr(f.size() - 3), "END");
    EXPECT_NE(f.find("..."), std::string::npos);
  }
}

// The progress window is 50 columns wide inside, one for each cell of the bar, with the scale on
// row 20 and the bar on row 21. The caption is written into the upper edge of the frame. This test
// covers an ordinary caption, an empty one and one that is too long.
TEST_F(ScreenTest, ProgressWindowHeadersAndScale) {
  StartScreen();
  ScreenModel before = S();
  // A mark on the scale ends above the last cell of its share: "10" ends over cell 5, "20" over
  // cell 10 and "100" over cell 50. The 19 characters of the caption are centred over the same 50
  // columns.
  OpenProgress(s_, "Sorting KELMORN.DAT");
  // The caption in columns 30 to 48 of row 19, "Percent Complete" in 32 to
  // 47 of row 22, the scale in 15 to 64 of row 20; shadow: columns 66-67 of
  // rows 20-22, row 23 from 16 to 67.
  EXPECT_PICTURE(CharPicture(S(), {12, 18, 69, 24}),
                 "                                                          \n"
                 "  ╒═══════════════Sorting KELMORN.DAT════════════════╕    \n"
                 "  │---10---20---30---40---50---60---70---80---90--100│    \n"
                 "  │                                                  │    \n"
                 "  ╘═════════════════Percent Complete═════════════════╛    \n"
                 "                                                          \n"
                 "                                                          \n");
  EXPECT_PICTURE(AttrPicture(S(), {12, 18, 69, 24}),
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkffffffffffffffffhhhhhhhhhhhhhhhhhhhfffffffffffffffffkkkk\n"
                 "kkfttttttttttttttttttttttttttttttttttttttttttttttttttfsskk\n"
                 "kkfttttttttttttttttttttttttttttttttttttttttttttttttttfsskk\n"
                 "kkffffffffffffffffffhhhhhhhhhhhhhhhhffffffffffffffffffsskk\n"
                 "kkkksssssssssssssssssssssssssssssssssssssssssssssssssssskk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "h 3F white on cyan: header\n"
                 "s 08 dark grey on black: shadow\n"
                 "k 47 light grey on red: backdrop\n");
  CloseProgress(s_);
  EXPECT_EQ(S().cells, before.cells);

  // An empty caption leaves the upper edge of the frame unbroken. The only header attribute left
  // in the picture belongs to "Percent Complete" on the lower edge.
  OpenProgress(s_, "");
  EXPECT_PICTURE(CharPicture(S(), {14, 19, 65, 22}),
                 "╒══════════════════════════════════════════════════╕\n"
                 "│---10---20---30---40---50---60---70---80---90--100│\n"
                 "│                                                  │\n"
                 "╘═════════════════Percent Complete═════════════════╛\n");
  EXPECT_PICTURE(AttrPicture(S(), {14, 19, 65, 22}),
                 "ffffffffffffffffffffffffffffffffffffffffffffffffffff\n"
                 "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "ffffffffffffffffffhhhhhhhhhhhhhhhhffffffffffffffffff\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "h 3F white on cyan: header\n");
  CloseProgress(s_);

  // The 60 letters run through the alphabet, so the picture shows which of them were dropped. Only
  // 50 fit between the corners: 26 letters and then 24 more, ending at X. The caption is cut at
  // its end, and both corners of the frame stay.
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += static_cast<char>('A' + i % 26);
  OpenProgress(s_, sixty);
  EXPECT_PICTURE(CharPicture(S(), {14, 19, 65, 22}),
                 "╒ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWX╕\n"
                 "│---10---20---30---40---50---60---70---80---90--100│\n"
                 "│                                                  │\n"
                 "╘═════════════════Percent Complete═════════════════╛\n");
  EXPECT_PICTURE(AttrPicture(S(), {14, 19, 65, 22}),
                 "fhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhf\n"
                 "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "ffffffffffffffffffhhhhhhhhhhhhhhhhffffffffffffffffff\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "h 3F white on cyan: header\n");
  CloseProgress(s_);
}

// The number of cells is count x 50 / total with the fraction dropped, so 1 of 3 gives 16 and 99
// of 100 gives 49: the last cell appears only when the work is complete. A count over the total
// fills the bar, a count below zero leaves it empty, and a total of zero or less counts as
// complete.
TEST_F(ScreenTest, ProgressBarCells) {
  // The bar row, frame to frame: columns 14 to 65 of row 21.
  struct Bar {
    std::string chars, attrs;
  };
  // The legend lists just the attributes that occur in the picture. That is why the empty bar has
  // no line for the bar colour and the full one, further down, has none for the window text.
  const Bar bar0{"│                                                  │\n",
                 "fttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"};
  const Bar bar16{"│████████████████                                  │\n",
                  "fbbbbbbbbbbbbbbbbttttttttttttttttttttttttttttttttttf\n"
                  "t 1E yellow on blue: window text, switch byte 1\n"
                  "f 13 cyan on blue: frame\n"
                  "b 04 red on black: bar\n"};
  const Bar bar20{"│████████████████████                              │\n",
                  "fbbbbbbbbbbbbbbbbbbbbttttttttttttttttttttttttttttttf\n"
                  "t 1E yellow on blue: window text, switch byte 1\n"
                  "f 13 cyan on blue: frame\n"
                  "b 04 red on black: bar\n"};
  const Bar bar25{"│█████████████████████████                         │\n",
                  "fbbbbbbbbbbbbbbbbbbbbbbbbbtttttttttttttttttttttttttf\n"
                  "t 1E yellow on blue: window text, switch byte 1\n"
                  "f 13 cyan on blue: frame\n"
                  "b 04 red on black: bar\n"};
  const Bar bar30{"│██████████████████████████████                    │\n",
                  "fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbttttttttttttttttttttf\n"
                  "t 1E yellow on blue: window text, switch byte 1\n"
                  "f 13 cyan on blue: frame\n"
                  "b 04 red on black: bar\n"};
  const Bar bar49{"│█████████████████████████████████████████████████ │\n",
                  "fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbtf\n"
                  "t 1E yellow on blue: window text, switch byte 1\n"
                  "f 13 cyan on blue: frame\n"
                  "b 04 red on black: bar\n"};
  const Bar bar50{"│██████████████████████████████████████████████████│\n",
                  "fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf\n"
                  "f 13 cyan on blue: frame\n"
                  "b 04 red on black: bar\n"};
  struct Case {
    // The pairs are (count, total), told one after another to the same open window. This lets a
    // case show what a later report does to cells that are already drawn.
    std::vector<std::pair<int32_t, int32_t>> calls;
    // A reference is enough because the Bar objects are declared above in the same test and
    // outlive the cases.
    const Bar& bar;
  };
  // In {10,20} then {2,20} the second report is worth 5 cells, but the 25 already drawn stay. In
  // the next case the reports are worth 0, 1 and 30 cells, so the bar grows in uneven steps. As
  // for size, 50,000,000 x 50 = 2,500,000,000 no longer fits a 32-bit signed number, while
  // 40,000,000 x 50 = 2,000,000,000 still does, so the two large cases lie on either side of the
  // limit.
  const Case cases[] = {
      {{{0, 100}}, bar0},
      {{{99, 100}}, bar49},
      {{{100, 100}}, bar50},
      {{{250, 100}}, bar50},
      {{{5, 0}}, bar50},
      {{{0, 0}}, bar50},
      {{{7, -3}}, bar50},
      {{{1, 3}}, bar16},
      {{{10, 20}, {2, 20}}, bar25},  // the bar never shrinks
      {{{1, 100}, {3, 100}, {60, 100}}, bar30},
      {{{-40, 100}}, bar0},
      // count x 50 passes 2^31 here: it must not wrap.
      {{{50'000'000, 100'000'000}}, bar25},
      {{{40'000'000, 100'000'000}}, bar20},
      {{{INT32_MAX, INT32_MAX}}, bar50},
      {{{INT32_MAX - 1, INT32_MAX}}, bar49},
  };
  StartScreen();
  // The work window gives the screen more content beside the progress window, so a bar that
  // strayed outside its row would have something to damage.
  OpenWorkWindow(s_, 29, 12, 52, 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.calls[0].first << "/" << c.calls[0].second);
    OpenProgress(s_, "Reading X");
    // The copy is taken after the window opens and before the first report, so the only difference
    // left to find is what UpdateProgress drew.
    ScreenModel opened = S();
    for (auto [count, total] : c.calls) UpdateProgress(s_, count, total);
    EXPECT_PICTURE(CharPicture(S(), {14, 21, 65, 21}), c.bar.chars);
    EXPECT_PICTURE(AttrPicture(S(), {14, 21, 65, 21}), c.bar.attrs);
    // Nothing else on the screen changed.
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        // Columns 15 to 64 of row 21 are the 50 cells of the bar, compared above as a picture. The
        // other 1950 cells must be the same as when the window opened, the frame on both sides of
        // the bar included.
        if (row == 21 && col >= 15 && col <= 64) continue;
        ASSERT_EQ(CellAt(S(), col, row), CellAt(opened, col, row)) << col << "," << row;
      }
    }
    // Each case needs its own window, because the count of drawn cells starts again when one is
    // opened. Without this the case 1 of 3, which follows cases that fill the bar, would still
    // show 50 cells in place of 16.
    CloseProgress(s_);
  }
}

// The count the bar gives back is the first that grows it: one before it
// changes nothing, it does; past the last cell there is none.
TEST_F(ScreenTest, ProgressTellsTheCountThatGrowsTheBar) {
  StartScreen();
  OpenWorkWindow(s_, 29, 12, 52, 12);
  // The reports go through the Progress, the way the scan and the sort pass make them, and not
  // straight to UpdateProgress. Totals over 32 bits can be given on this path.
  const Progress p = ScreenProgress(s_);
  // The largest 64-bit number is the answer when no later count can change the bar, so a caller
  // that compares its count with it will not report again.
  constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
  for (int64_t total : {int64_t{1}, int64_t{7}, int64_t{49}, int64_t{50}, int64_t{51}, int64_t{1000},
                        int64_t{123'457}, int64_t{INT32_MAX}, int64_t{5'000'000'003}}) {
    SCOPED_TRACE(total);
    // The totals below 50 make one count worth several cells: with a total of 1, count 1 fills the
    // whole bar. With 51 the first cell needs count 2, because 1 x 50 / 51 is 0. With 1000 a cell
    // comes every 20 counts. The last total is too large for 32 bits, so the bar gets it scaled
    // down and the count given back must still fit the unscaled numbers.
    OpenProgress(s_, "Reading X");
    // The report of 0 draws nothing but is needed to learn the first count that does. With a total
    // of 1000 the answer is 20.
    int64_t next = ReportAdvance(p, 0, total);
    while (next != kNone) {
      // While a refresh is waiting, the answer is just count + 1, and the checks below would not
      // hold. This screen has no output, so no refresh should be waiting here.
      ASSERT_FALSE(s_.display.pending);
      const int drawn = s_.bar_drawn;
      // One count too early, the bar must stay as it is and the answer must be the same again. If
      // the answer were too high, this report would already draw a cell; if it were too low, the
      // report of next itself would draw none.
      EXPECT_EQ(ReportAdvance(p, next - 1, total), next);
      EXPECT_EQ(s_.bar_drawn, drawn);
      next = ReportAdvance(p, next, total);
      // Besides testing the answer, this makes sure that the loop ends. Every round must add at
      // least one cell and the bar has 50, so even a total of 5,000,000,003 takes no more than 50
      // rounds. An answer that drew nothing stops the test here.
      ASSERT_GT(s_.bar_drawn, drawn);
    }
    // When no further count is offered, the bar must be full. This rules out an answer that gives
    // up before the total is reached.
    EXPECT_EQ(s_.bar_drawn, 50);
    CloseProgress(s_);
  }
}

// The line is built from the labels and two numbers set to the left in fields of 2 and 5 columns:
// 6 + 2 + 9 + 5 = 22 cells. The blanks behind a short number belong to its field and have its
// colour, and they wipe out the digits of a longer number shown before.
TEST_F(ScreenTest, ZoneAndNetLine) {
  StartScreen();
  OpenWorkWindow(s_, 29, 12, 52, 12);
  // The labels in 0x1F, the numbers in 0x1E: 22 cells from column 30 to 51.
  ShowZoneNet(s_, 1, 250);
  EXPECT_PICTURE(CharPicture(S(), {27, 10, 56, 14}),
                 "                              \n"
                 " ╒════════════════════════╕   \n"
                 " │ Zone: 1     Net: 250   │   \n"
                 " ╘════════════════════════╛   \n"
                 "                              \n");
  EXPECT_PICTURE(AttrPicture(S(), {27, 10, 56, 14}),
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kffffffffffffffffffffffffffkkk\n"
                 "kftwwwwwwttwwwwwwwwwttttttfssk\n"
                 "kffffffffffffffffffffffffffssk\n"
                 "kkkssssssssssssssssssssssssssk\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "w 1F white on blue: title, switch text\n"
                 "k 47 light grey on red: backdrop\n");
  // Both numbers fill their fields exactly here, so there are no blanks behind them. The labels
  // must stay in the same columns as in the picture above.
  ShowZoneNet(s_, 12, 65535);
  EXPECT_PICTURE(CharPicture(S(), {27, 10, 56, 14}),
                 "                              \n"
                 " ╒════════════════════════╕   \n"
                 " │ Zone: 12    Net: 65535 │   \n"
                 " ╘════════════════════════╛   \n"
                 "                              \n");
  EXPECT_PICTURE(AttrPicture(S(), {27, 10, 56, 14}),
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kffffffffffffffffffffffffffkkk\n"
                 "kftwwwwwwttwwwwwwwwwttttttfssk\n"
                 "kffffffffffffffffffffffffffssk\n"
                 "kkkssssssssssssssssssssssssssk\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "w 1F white on blue: title, switch text\n"
                 "k 47 light grey on red: backdrop\n");
  // Wider numbers are not cut, and nothing clears the line first.
  ShowZoneNet(s_, 255, 7);
  // A zone of three digits takes one column more than its field, so the rest of the line moves
  // right by one and ends in column 52, the last of the interior. The 7 is followed by four
  // blanks, which cover the digits of 65535.
  EXPECT_PICTURE(CharPicture(S(), {27, 10, 56, 14}),
                 "                              \n"
                 " ╒════════════════════════╕   \n"
                 " │ Zone: 255    Net: 7    │   \n"
                 " ╘════════════════════════╛   \n"
                 "                              \n");
  EXPECT_PICTURE(AttrPicture(S(), {27, 10, 56, 14}),
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kffffffffffffffffffffffffffkkk\n"
                 "kftwwwwwwtttwwwwwwwwwtttttfssk\n"
                 "kffffffffffffffffffffffffffssk\n"
                 "kkkssssssssssssssssssssssssssk\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "w 1F white on blue: title, switch text\n"
                 "k 47 light grey on red: backdrop\n");
  // This line is 22 cells long again and does not reach column 52. That cell keeps what the longer
  // line left there, a blank in the window's text colour, so the picture looks like an ordinary
  // line.
  ShowZoneNet(s_, 3, 4);
  EXPECT_PICTURE(CharPicture(S(), {27, 10, 56, 14}),
                 "                              \n"
                 " ╒════════════════════════╕   \n"
                 " │ Zone: 3     Net: 4     │   \n"
                 " ╘════════════════════════╛   \n"
                 "                              \n");
  EXPECT_PICTURE(AttrPicture(S(), {27, 10, 56, 14}),
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kffffffffffffffffffffffffffkkk\n"
                 "kftwwwwwwttwwwwwwwwwttttttfssk\n"
                 "kffffffffffffffffffffffffffssk\n"
                 "kkkssssssssssssssssssssssssssk\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "w 1F white on blue: title, switch text\n"
                 "k 47 light grey on red: backdrop\n");
}

// Goes through the usage screen from a user's screen to its return. ShowUsage opens its own work
// window, and for that reason the test closes one without having opened any. The cursor's place,
// its shape and the attribute below it are all set to unusual values first, so each of them can be
// seen to come back.
TEST_F(ScreenTest, UsageScreenLinesAndColors) {
  ScreenModel user = UserScreen();
  user.cursor_col = 12;
  user.cursor_row = 20;
  user.cursor_shape = 0x0007;
  // 0x9C has the blink bit, a blue background and the light red foreground 0x0C. The backdrop
  // behind the usage window therefore becomes 0x4C, shown as 0 in the attribute picture.
  platform::PutCell(user, 12, 20, Cell{'q', 0x9C});
  s_.display.model = user;
  StartScreen();
  ShowUsage(s_);
  // Frame (9,6)-(70,22); the interior blank in 0x1E but for the lines.
  EXPECT_PICTURE(CharPicture(S(), {7, 5, 74, 24}),
                 "                                                                    \n"
                 "  ╒════════════════════════════════════════════════════════════╕    \n"
                 "  │                          SYNTAX                            │    \n"
                 "  │                                                            │    \n"
                 "  │ KELMORN  [Cost File] </ZONE=zonelist> </NET=netlist>       │    \n"
                 "  │                                                            │    \n"
                 "  │          [Cost File]    ... ParseLst compatible cost file. │    \n"
                 "  │          /ZONE=zonelist ... Only compile specified zones.  │    \n"
                 "  │          /NET=netlist   ... Only compile specified nets.   │    \n"
                 "  │                                                            │    \n"
                 "  │ Example: KELMORN Parselst.Cfg /ZONE=1 /NET=120,2201        │    \n"
                 "  │                                                            │    \n"
                 "  │                                                            │    \n"
                 "  │                                                            │    \n"
                 "  │                                                            │    \n"
                 "  │                                                            │    \n"
                 "  │                 Press RETURN to continue                   │    \n"
                 "  ╘════════════════════════════════════════════════════════════╛    \n"
                 "                                                                    \n"
                 "                                                                    \n");
  EXPECT_PICTURE(AttrPicture(S(), {7, 5, 74, 24}),
                 "00000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff0000\n"
                 "00fttttttttttttttttttttttttttrrrrrrttttttttttttttttttttttttttttfss00\n"
                 "00fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss00\n"
                 "00ftwwwwwwwwwtttttttttttggggggggggggggggggggggggggggggggtttttttfss00\n"
                 "00fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss00\n"
                 "00ftwwwwwwwwwttttttttttttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwtfss00\n"
                 "00ftwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwttfss00\n"
                 "00ftwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwtttfss00\n"
                 "00fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss00\n"
                 "00ftrrrrrrrtwwwwwwwwwttttttttttttwgggggggggggggggggggggttttttttfss00\n"
                 "00fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss00\n"
                 "00fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss00\n"
                 "00fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss00\n"
                 "00fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss00\n"
                 "00fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttfss00\n"
                 "00ftttttttttttttttttggggggrrrrrrggggggggggggtttttttttttttttttttfss00\n"
                 "00ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffss00\n"
                 "0000ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss00\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "s 08 dark grey on black: shadow\n"
                 "w 1F white on blue: title, switch text\n"
                 "g 17 light grey on blue: switch byte 2\n"
                 "r 14 red on blue: switch byte 3\n"
                 "0 4C\n");

  // The driver's error line in the first alternate colour.
  WriteWorkText(s_, "\x01" "ERROR - Unable to locate Cost File", 11, 12);
  // Row 11 and column 12 count from the interior, which begins at column 10 of row 7, so the text
  // starts in column 21 of row 17. The switch byte takes up no cell. Its colour is the same as the
  // window's text, so the whole row has one attribute. The string is written in two pieces because
  // the E of ERROR is a hex digit and would be read as part of the \x01 escape.
  EXPECT_PICTURE(CharPicture(S(), {9, 16, 70, 18}),
                 "│                                                            │\n"
                 "│           ERROR - Unable to locate Cost File               │\n"
                 "│                                                            │\n");
  EXPECT_PICTURE(AttrPicture(S(), {9, 16, 70, 18}),
                 "fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "fttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttf\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n");

  // The work window was opened last and has to be closed first, followed by the title bar and then
  // the screen.
  CloseWorkWindow(s_);
  CloseTitleBar(s_);
  EXPECT_TRUE(S().cursor_visible);
  // With both windows gone the display is back to the state just after OpenScreen: the cursor in
  // the corner and the backdrop as the text attribute. The user's cursor does not return until the
  // screen is closed.
  EXPECT_EQ(S().cursor_col, 1);
  EXPECT_EQ(S().cursor_row, 1);
  EXPECT_EQ(S().text_attr, 0x4C);  // 0x40 plus the foreground under the user's cursor
  CloseScreen(s_);
  // Cells, cursor position, cursor shape and visibility are all saved by OpenScreen, and each is
  // compared separately because the model holds them in separate fields. The cell under the cursor
  // must have its 0x9C again, blink bit included.
  EXPECT_EQ(S().cells, user.cells);
  EXPECT_EQ(S().cursor_col, 12);
  EXPECT_EQ(S().cursor_row, 20);
  EXPECT_EQ(S().cursor_shape, 0x0007);
  EXPECT_TRUE(S().cursor_visible);
}

// Runs through the windows in the order of a real run: a status box, the work window with a
// progress window over it, and then a second progress window on its own. Two states are compared
// at the end, the title bar alone after the windows close and the user's own screen after
// everything does.
TEST_F(ScreenTest, AWholeRunGivesTheScreenAndCursorBack) {
  ScreenModel user = UserScreen();
  // The cursor is in the last cell of the screen, whose attribute is 80 + 25 = 105, or 0x69. The
  // foreground 9 gives the backdrop 0x49 seen in the legend.
  user.cursor_col = 80;
  user.cursor_row = 25;
  s_.display.model = user;
  StartScreen();
  // Copied before any window opens. Every cell must match it again once all the windows are
  // closed, so a window that puts back too little, or too much, is found.
  ScreenModel with_title = S();
  OpenStatusBox(s_, "Reading Cost Control File", 0, 0);
  CloseStatusBox(s_);
  OpenWorkWindow(s_, 29, 12, 52, 12);
  OpenProgress(s_, "Reading C:\\FIDO\\NODELIST.001");
  // The bar gains a cell every 20 counts and is full at 1000. Along the way the net line is
  // written eleven times, with 0, 100 and so on up to 1000, while the progress window lies on top
  // of the stack. The two windows share no cells, so both can be written in any order.
  for (int i = 0; i <= 1000; ++i) {
    UpdateProgress(s_, i, 1000);
    if (i % 100 == 0) ShowZoneNet(s_, 1, static_cast<uint16_t>(i));
  }
  EXPECT_PICTURE(CharPicture(S(), kWholeScreen),
                 "╒═════════════════════════════════════════════════════════════════════════════╕ \n"
                 "│Ambrel Nodelist Index Builder v1.0                        (c) Ambrel Software│ \n"
                 "╘═════════════════════════════════════════════════════════════════════════════╛ \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                           ╒════════════════════════╕                           \n"
                 "                           │ Zone: 1     Net: 1000  │                           \n"
                 "                           ╘════════════════════════╛                           \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "             ╒═══════════Reading C:\\FIDO\\NODELIST.001═══════════╕               \n"
                 "             │---10---20---30---40---50---60---70---80---90--100│               \n"
                 "             │██████████████████████████████████████████████████│               \n"
                 "             ╘═════════════════Percent Complete═════════════════╛               \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n");
  EXPECT_PICTURE(AttrPicture(S(), kWholeScreen),
                 "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff0\n"
                 "fwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwfs\n"
                 "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffs\n"
                 "00ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "000000000000000000000000000ffffffffffffffffffffffffff000000000000000000000000000\n"
                 "000000000000000000000000000ftwwwwwwttwwwwwwwwwttttttfss0000000000000000000000000\n"
                 "000000000000000000000000000ffffffffffffffffffffffffffss0000000000000000000000000\n"
                 "00000000000000000000000000000ssssssssssssssssssssssssss0000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "0000000000000ffffffffffffhhhhhhhhhhhhhhhhhhhhhhhhhhhhffffffffffff000000000000000\n"
                 "0000000000000fttttttttttttttttttttttttttttttttttttttttttttttttttfss0000000000000\n"
                 "0000000000000fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbfss0000000000000\n"
                 "0000000000000ffffffffffffffffffhhhhhhhhhhhhhhhhffffffffffffffffffss0000000000000\n"
                 "000000000000000ssssssssssssssssssssssssssssssssssssssssssssssssssss0000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
                 "t 1E yellow on blue: window text, switch byte 1\n"
                 "f 13 cyan on blue: frame\n"
                 "h 3F white on cyan: header\n"
                 "s 08 dark grey on black: shadow\n"
                 "w 1F white on blue: title, switch text\n"
                 "b 04 red on black: bar\n"
                 "0 49\n");
  // The progress window was opened after the work window and is closed before it. Each window puts
  // back the cells it covered when it opened, so the other order could bring back parts of a
  // closed window where they overlap.
  CloseProgress(s_);
  CloseWorkWindow(s_);
  // This window opens directly on the backdrop with a new bar, in the place where the first one
  // stood with a full bar. 3 of 4 gives 37 cells, and closing must remove them too.
  OpenProgress(s_, "Sorting KELMORN.DAT");
  UpdateProgress(s_, 3, 4);
  CloseProgress(s_);
  EXPECT_EQ(S().cells, with_title.cells);
  CloseTitleBar(s_);
  CloseScreen(s_);
  EXPECT_EQ(S().cells, user.cells);
  EXPECT_EQ(S().cursor_col, 80);
  EXPECT_EQ(S().cursor_row, 25);
  EXPECT_TRUE(S().cursor_visible);
}

// On a monochrome display the windows change to other attributes: 0x07 for frame and text, 0x70
// for headers and 0x0F for the shadow. The title text keeps 0x1F and the backdrop 0x47 in the
// model.
TEST_F(ScreenTest, MonochromeDisplayUsesThePartnerColors) {
  platform::RenderOptions options;
  options.color = platform::ColorMode::kMono;
  s_.display.output.kind = platform::DisplayOutput::Kind::kFd;  // a monochrome terminal on no file
  // The output has to be described before StartScreen, because OpenScreen starts the display on it
  // and the title bar's window is drawn straight after that.
  s_.display.output.options = options;
  s_.display.output.monochrome = true;
  StartScreen();
  // The short caption takes columns 38 to 40, and its header attribute 0x70 can be told from the
  // frame's 0x07 in the picture.
  OpenProgress(s_, "Cap");
  // The title keeps its own attribute.
  EXPECT_PICTURE(CharPicture(S(), kWholeScreen),
                 "╒═════════════════════════════════════════════════════════════════════════════╕ \n"
                 "│Ambrel Nodelist Index Builder v1.0                        (c) Ambrel Software│ \n"
                 "╘═════════════════════════════════════════════════════════════════════════════╛ \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "             ╒═══════════════════════Cap════════════════════════╕               \n"
                 "             │---10---20---30---40---50---60---70---80---90--100│               \n"
                 "             │                                                  │               \n"
                 "             ╘═════════════════Percent Complete═════════════════╛               \n"
                 "                                                                                \n"
                 "                                                                                \n"
                 "                                                                                \n");
  EXPECT_PICTURE(AttrPicture(S(), kWholeScreen),
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnk\n"
                 "nwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwno\n"
                 "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnno\n"
                 "kkoooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooo\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkknnnnnnnnnnnnnnnnnnnnnnnniiinnnnnnnnnnnnnnnnnnnnnnnnnkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkknnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnookkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkknnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnookkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkknnnnnnnnnnnnnnnnnniiiiiiiiiiiiiiiinnnnnnnnnnnnnnnnnnookkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkooooooooooooooooooooooooooooooooooooooooooooooooooookkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\n"
                 "w 1F white on blue: title, switch text\n"
                 "k 47 light grey on red: backdrop\n"
                 "n 07 light grey on black: blank screen, monochrome text and frame\n"
                 "i 70 black on light grey: monochrome header\n"
                 "o 0F white on black: monochrome shadow\n");
}

// Keys through a pipe: the wait ends at CR or LF, or at the end of input.
TEST_F(ScreenTest, WaitForEnterReadsUpToEnterOrTheEndOfInput) {
  // "left" is what must still be in the pipe after the wait. It shows that WaitForEnter takes
  // nothing beyond the Enter, so the following keys remain for the next reader. "close" ends the
  // input before the wait starts.
  struct Case {
    std::string input;
    bool close;
    std::string left;
  };
  const Case cases[] = {
      {"abc\rrest", false, "rest"},
      {"x\ny", false, "y"},
      {"\r", false, ""},
      {"no enter at all", true, ""},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // All the keys are in the pipe before the wait begins. They are few enough for the pipe to
    // hold, so the write does not block although nothing is reading yet.
    ASSERT_EQ(write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    // In the cases with an Enter the write end stays open during the wait. A wait that asked for
    // one more key after "\r" would then hang and not be excused by the end of input. In the
    // others, closing it is what ends the wait.
    if (c.close) close(fds[1]);
    s_.display.output.in_fd = fds[0];
    WaitForEnter(s_);
    // The write end must be closed by now in every case, or the read below would block when
    // nothing is left in the pipe.
    if (!c.close) close(fds[1]);
    char buf[64];
    ssize_t n = read(fds[0], buf, sizeof buf);
    // read gives 0 at the end of the pipe and -1 on an error. Both become an empty string here, as
    // a negative length cannot be passed to the string.
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), c.left) << c.input;
    close(fds[0]);
  }
  s_.display.output.in_fd = -1;  // a read error counts as the end of input
  WaitForEnter(s_);
}

// Everything in the file from its start.
std::string FileText(std::FILE* file) {
  std::string out;
  // The display writes through the descriptor, which shares its position with this stream. Going
  // back to the start is needed to see all the bytes, and reading on to the end leaves the
  // position there, so what the display writes next is added behind. Tests can therefore call this
  // in the middle of a run.
  std::rewind(file);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) out.append(buf, n);
  return out;
}

// The screen's error stream, a file for as long as it lives.
struct ErrorStream {
  // The initialiser runs before the constructor's body, so fileno gets an open file. The object
  // owns that file and closes it at the end of the test, while the Screen only holds the
  // descriptor; no error line may be written after that.
  std::FILE* file = std::tmpfile();
  explicit ErrorStream(Screen& s) { s.display.output.err_fd = fileno(file); }
  ~ErrorStream() { std::fclose(file); }
  std::string Text() { return FileText(file); }
};

// This is how the usage lines look on standard error: without the blank lines and with SYNTAX at
// the left. UsageText gives the same text in the layout of the window, with blank lines and a
// centred heading, and is tested separately.
const char kUsagePlain[] =
    "SYNTAX\n"
    "KELMORN  [Cost File] </ZONE=zonelist> </NET=netlist>\n"
    "         [Cost File]    ... ParseLst compatible cost file.\n"
    "         /ZONE=zonelist ... Only compile specified zones.\n"
    "         /NET=netlist   ... Only compile specified nets.\n"
    "Example: KELMORN Parselst.Cfg /ZONE=1 /NET=120,2201\n";

// Without a terminal the error line comes before "Press RETURN to
// continue", which is written when the wait for Enter begins; nothing is
// written twice.
TEST_F(ScreenTest, BatchLinesComeInTheOrderToRead) {
  ErrorStream err(s_);
  // There is no keyboard behind this screen, so the wait for Enter fails on its first read and
  // returns at once.
  s_.display.output.in_fd = -1;
  StartScreen();
  ShowUsage(s_);
  WriteErrorText(s_, "\x01" "ERROR - Invalid zone list \"/ZONE=...\"", 11, 12, "ERROR - Invalid zone list \"/ZONE=ABC\"");
  // The text is read before the wait on purpose: the usage and the error line must be there
  // already and "Press RETURN to continue" must not. The error line is the full one given as the
  // last argument. Neither the shortened text for the window nor its switch byte may show up.
  EXPECT_EQ(err.Text(), std::string(kUsagePlain) + "ERROR - Invalid zone list \"/ZONE=ABC\"\n");
  WaitForEnter(s_);
  CloseWorkWindow(s_);
  // Without a terminal the message goes out as one plain line at the time of the call, so it comes
  // after the RETURN line and not at CloseScreen.
  ShowErrorBox(s_, "Nodelist \"X\" not found.");
  CloseTitleBar(s_);
  CloseScreen(s_);
  // Read once more after everything is closed. The repeat that a terminal gets at this point must
  // be left out here, so each line stands in the text once.
  EXPECT_EQ(err.Text(), std::string(kUsagePlain) +
                            "ERROR - Invalid zone list \"/ZONE=ABC\"\n"
                            "Press RETURN to continue\n"
                            "Nodelist \"X\" not found.\n");
}

// Both numbers are halved together until the total fits 32 bits, so the share they stand for stays
// the same. The bar needs only that share, and the few low bits that are lost do not matter to it.
TEST(ProgressValuesTest, ScalesPastTwoGigabytes) {
  int32_t count, total;
  ProgressValues(50, 100, &count, &total);
  EXPECT_EQ(count, 50);
  EXPECT_EQ(total, 100);
  // Half of 6,000,000,000 is 3,000,000,000 and still above 2,147,483,647, so two halvings are
  // needed. That gives 750,000,000 of 1,500,000,000, the same half as before.
  ProgressValues(3000000000LL, 6000000000LL, &count, &total);
  EXPECT_EQ(total, 6000000000LL >> 2);
  EXPECT_EQ(count, 3000000000LL >> 2);
  // A count above the total has to stay above it, which the bar shows as full. Two halvings would
  // fit the total but leave the count at 2,250,000,000, over the 32-bit limit; if that wrapped, it
  // would turn negative and the bar would look empty.
  ProgressValues(9000000000LL, 6000000000LL, &count, &total);  // grew while read
  EXPECT_GT(count, total);
  // A total of 0 must come through as 0, with no attempt to scale by it. UpdateProgress takes it
  // as complete and draws the full bar.
  ProgressValues(5, 0, &count, &total);
  EXPECT_EQ(total, 0);
}

TEST(UsageText, TheUsageWindowAsPlainLines) {
  // The lines keep the spacing of the window except for its one blank column at the left, so
  // SYNTAX has 25 blanks in front here and 26 on the screen. The blank rows below the example are
  // left out along with the RETURN line.
  EXPECT_EQ(UsageText(),
            "                         SYNTAX\n"
            "\n"
            "KELMORN  [Cost File] </ZONE=zonelist> </NET=netlist>\n"
            "\n"
            "         [Cost File]    ... ParseLst compatible cost file.\n"
            "         /ZONE=zonelist ... Only compile specified zones.\n"
            "         /NET=netlist   ... Only compile specified nets.\n"
            "\n"
            "Example: KELMORN Parselst.Cfg /ZONE=1 /NET=120,2201\n");
}

// What goes to a terminal: read back from a file that stood in for it.
class TerminalOutput : public ScreenTest {
 protected:
  // SetUp runs after the fixture's constructor has made the screen, so the output can be pointed
  // at the file before the test starts the display. A test of this class must not call NewScreen,
  // as that would put back an output with no file behind it. The wait recorder stays in place.
  void SetUp() override {
    ScreenTest::SetUp();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    s_.display.output.kind = platform::DisplayOutput::Kind::kFd;
    // The stream owns the descriptor and the display only borrows it, so the file is closed in
    // TearDown, after the last write of the test.
    s_.display.output.fd = fileno(file_);
  }
  void TearDown() override {
    ScreenTest::TearDown();
    std::fclose(file_);
  }
  std::string Written() { return FileText(file_); }
  std::FILE* file_ = nullptr;
};

// Text from outside, such as a file name, may hold control bytes, and they must reach the terminal
// as visible characters. The message has sequences for a window title, clearing the screen and a
// colour, then carriage return, line feed, backspace and delete. The output is searched for any
// byte that could act as a control.
TEST_F(TerminalOutput, TextCannotDriveTheTerminal) {
  StartScreen();
  // The literal is split after \x9b because the digits 3 and 1 that follow would otherwise be read
  // as part of the hex escape.
  ShowErrorBox(s_, "Nodelist \"\x1b]2;owned\x07\x1b[2J\x9b" "31m\x0d\x0a\x08\x7f\" not found.");
  std::string out = Written();
  ASSERT_FALSE(out.empty());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Where char is signed, the bytes of the UTF-8 frame characters are negative and would fail
    // the test against 0x20. As unsigned values they are 0x80 or more and pass.
    unsigned char c = static_cast<unsigned char>(out[i]);
    // The display's own sequences all begin with an escape and '['. The message's window title
    // sequence begins with an escape and ']', so one that came through unchanged is caught here.
    // The assertion before it keeps the next index within the string.
    if (c == 0x1b) {
      ASSERT_LT(i + 1, out.size());
      EXPECT_EQ(out[i + 1], '[') << "at " << i;
    } else {
      EXPECT_TRUE(c >= 0x20 && c != 0x7f) << "control byte " << int(c) << " at " << i;
    }
  }
  // The display may clear the screen itself when it starts, so the search begins at the word
  // "owned" and covers only what follows from the message. The last check of the test makes sure
  // that the word is there.
  EXPECT_EQ(out.find("\x1b[2J", out.find("owned")), std::string::npos);
  // The escape and the bell show as their glyphs, ← and •.
  EXPECT_NE(out.find("\xe2\x86\x90"), std::string::npos);
  // The glyph of the bell must follow directly after "]2;owned". The rest of the sequence is thus
  // printed as ordinary text in its place, and nothing of the message has been swallowed.
  EXPECT_NE(out.find("]2;owned\xe2\x80\xa2"), std::string::npos);
}

// The bytes sent are counted between waits, because a drawing call may leave its refresh for later
// and WaitForEnter sends whatever is still due. Drawing the same content again must cost nothing.
TEST_F(TerminalOutput, OnlyChangesAreSent) {
  StartScreen();
  OpenWorkWindow(s_, 29, 12, 52, 12);
  OpenProgress(s_, "Reading X");
  UpdateProgress(s_, 50, 100);
  s_.display.output.in_fd = -1;  // every wait ends at once, after its refresh
  WaitForEnter(s_);
  std::size_t after_refresh = s_.display.bytes_written;
  // The display's own count must match the size of the file, or the comparisons of bytes_written
  // below would prove nothing about the terminal.
  EXPECT_EQ(after_refresh, Written().size());
  for (int i = 0; i < 1000; ++i) UpdateProgress(s_, 50, 100);
  // The second call draws exactly what the first did, so it adds no cells to be sent.
  ShowZoneNet(s_, 0, 0);
  ShowZoneNet(s_, 0, 0);
  WaitForEnter(s_);
  std::size_t after_zone = s_.display.bytes_written;
  // The bar changed nothing; the zone and net line went out once.
  EXPECT_LT(after_zone - after_refresh, 120u);
  // These 2000 calls repeat what the screen shows already. This time even the zone and net line is
  // unchanged, so the count must stay the same to the byte.
  for (int i = 0; i < 1000; ++i) {
    UpdateProgress(s_, 50, 100);
    ShowZoneNet(s_, 0, 0);
  }
  WaitForEnter(s_);
  EXPECT_EQ(s_.display.bytes_written, after_zone);
}

// On a terminal the error lines and error-box messages are written to
// standard error once more, in full, only when the screen is given back.
TEST_F(TerminalOutput, MessagesStayAfterTheScreen) {
  // The error stream is a second temporary file, apart from the one that stands for the terminal.
  // Plain lines and screen drawing can then be told from each other.
  ErrorStream err(s_);
  s_.display.output.in_fd = -1;
  StartScreen();
  ShowUsage(s_);
  // The window gets the shortened text and the last argument is kept for standard error. Only that
  // full wording may appear at the end, without the switch byte.
  WriteErrorText(s_, "\x01" "ERROR - short...", 11, 12, "ERROR - shortened in the window");
  WaitForEnter(s_);
  CloseWorkWindow(s_);
  ShowErrorBox(s_, "Error reading cost file \"C.CTL\": access denied");
  CloseTitleBar(s_);
  // Nothing may be written yet, even with all the windows closed. The screen is still in use, and
  // plain lines would land in the middle of it.
  EXPECT_EQ(err.Text(), "");
  CloseScreen(s_);
  // CloseScreen writes the kept messages in the order in which they were shown. The usage lines
  // and "Press RETURN to continue" are not among them, as only error lines and error boxes are
  // repeated.
  EXPECT_EQ(err.Text(), "ERROR - shortened in the window\nError reading cost file \"C.CTL\": access denied\n");
}

}  // namespace
}  // namespace kelmorn
