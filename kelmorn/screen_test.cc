#include "kelmorn/screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "kelmorn/window.h"
#include "platform/glyphs.h"

namespace kelmorn {
namespace {

using platform::Cell;
using platform::CellAt;
using platform::RowChars;
using platform::ScreenModel;

// Every cell of the rectangle holds attr.
void ExpectAttrBlock(const ScreenModel& screen, int col1, int row1, int col2, int row2, uint8_t attr) {
  for (int row = row1; row <= row2; ++row) {
    EXPECT_EQ(platform::RowAttrs(screen, row, col1, col2), platform::AttrRun(attr, col2 - col1 + 1)) << "row " << row;
  }
}

// A screen whose cells all differ, as a user's screen would.
ScreenModel UserScreen() {
  ScreenModel screen;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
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
    s_ = Screen{};
    s_.display.output.wait = [this](int ms) {
      waits_.push_back(ms);
      during_wait_.push_back(s_.display.model);
    };
  }
  const ScreenModel& S() const { return s_.display.model; }

  // KELMORN's start: the backdrop and the title bar.
  void StartScreen() {
    OpenScreen(s_);
    OpenTitleBar(s_, "Ambrel Nodelist Index Builder", "1.0", kTitleNotice);
  }

  Screen s_;
  std::vector<int> waits_;
  std::vector<ScreenModel> during_wait_;
};

TEST_F(ScreenTest, ModelStartsBlankAndTheBackdropFollowsTheCellUnderTheCursor) {
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(platform::RowAttrs(S(), row, 1, 80), platform::AttrRun(0x07, 80));
  EXPECT_EQ(S().cursor_col, 1);
  EXPECT_EQ(S().cursor_row, 1);
  OpenScreen(s_);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowChars(S(), row), std::string(80, ' '));
    EXPECT_EQ(platform::RowAttrs(S(), row, 1, 80), platform::AttrRun(0x47, 80));
  }
  EXPECT_EQ(S().text_attr, 0x47);
  CloseScreen(s_);

  // The blink bit is cleared and the foreground kept.
  NewScreen();
  ScreenModel user = UserScreen();
  user.cursor_col = 5;
  user.cursor_row = 3;
  platform::PutCell(user, 5, 3, Cell{'x', 0x9E});
  s_.display.model = user;
  OpenScreen(s_);
  EXPECT_EQ(CellAt(S(), 80, 25), (Cell{' ', 0x4E}));
  EXPECT_EQ(S().cursor_col, 1);
  EXPECT_EQ(S().cursor_row, 1);
  EXPECT_EQ(S().text_attr, 0x4E);
}

TEST_F(ScreenTest, TitleBar) {
  struct Case {
    std::string title, version, notice;
    std::string line;  // columns 2 to 78 of row 2
  };
  std::string long_title(70, 'T');
  const Case cases[] = {
      {"Ambrel Nodelist Index Builder", "1.0", "(c) Ambrel Software",
       "Ambrel Nodelist Index Builder v1.0" + std::string(24, ' ') + "(c) Ambrel Software"},
      {"Ambrel Nodelist Index Builder", "", "NOTICE",
       "Ambrel Nodelist Index Builder" + std::string(42, ' ') + "NOTICE"},
      // The title part pushes the notice right; cut at column 78.
      {long_title, "1.0", "NOTICE", long_title + " v1.0NO"},
      {"", "", "", std::string(77, ' ')},
  };
  for (const Case& c : cases) {
    NewScreen();
    OpenScreen(s_);
    OpenTitleBar(s_, c.title, c.version, c.notice);
    EXPECT_EQ(RowChars(S(), 2, 2, 78), c.line) << c.title;
    EXPECT_EQ(platform::RowAttrs(S(), 2, 2, 78), platform::AttrRun(0x1F, 77));
    EXPECT_EQ(CellAt(S(), 79, 2), (Cell{179, 0x13}));
    EXPECT_EQ(CellAt(S(), 1, 1), (Cell{213, 0x13}));
    EXPECT_EQ(CellAt(S(), 79, 3), (Cell{190, 0x13}));
    // Shadow: column 80 of rows 2 and 3, row 4 from column 3 to 80.
    EXPECT_EQ(CellAt(S(), 80, 1), (Cell{' ', 0x47}));
    ExpectAttrBlock(S(), 80, 2, 80, 3, 0x08);
    ExpectAttrBlock(S(), 3, 4, 80, 4, 0x08);
    EXPECT_EQ(platform::RowAttrs(S(), 4, 1, 2), platform::AttrRun(0x47, 2));
    EXPECT_EQ(RowChars(S(), 4), std::string(80, ' '));
  }
}

TEST_F(ScreenTest, StatusBoxGeometry) {
  StartScreen();
  ScreenModel before = S();
  OpenStatusBox(s_, "Reading Cost Control File", 0, 0);
  EXPECT_EQ(platform::RegionPicture(S(), 26, 9, 53, 11),
            "╒══════════════════════════╕\n"
            "│Reading Cost Control File │\n"
            "╘══════════════════════════╛\n");
  ExpectAttrBlock(S(), 27, 10, 52, 10, 0x1E);
  ExpectAttrBlock(S(), 54, 10, 55, 11, 0x08);
  ExpectAttrBlock(S(), 28, 12, 55, 12, 0x08);
  EXPECT_EQ(CellAt(S(), 56, 10).attr, 0x47);
  EXPECT_EQ(CellAt(S(), 54, 9).attr, 0x47);
  EXPECT_EQ(CellAt(S(), 27, 12).attr, 0x47);
  CloseStatusBox(s_);
  EXPECT_EQ(S().cells, before.cells);

  // Rows outside 2 to 23 become 10; a given column is used as it stands.
  for (uint8_t row : {1, 24, 0, 200}) {
    OpenStatusBox(s_, "abc", row, 0);
    EXPECT_EQ(RowChars(S(), 10, 37, 42), "\xB3" "abc \xB3") << int(row);
    CloseStatusBox(s_);
  }
  OpenStatusBox(s_, "abc", 5, 10);
  EXPECT_EQ(RowChars(S(), 5, 9, 14), "\xB3" "abc \xB3");
  CloseStatusBox(s_);
  EXPECT_EQ(S().cells, before.cells);
}

TEST_F(ScreenTest, ErrorBoxShowsForTwoSecondsAndLeavesTheScreenAsBefore) {
  StartScreen();
  ScreenModel before = S();
  std::string message(30, 'm');
  message[0] = 'M';
  message[29] = 'Z';
  ShowErrorBox(s_, message);
  ASSERT_EQ(waits_, std::vector<int>{2000});
  const ScreenModel& shown = during_wait_[0];
  // Interior (25,10)-(57,12), message in 26-55 of row 11, frame (24,9)-(58,13).
  EXPECT_EQ(platform::RegionPicture(shown, 24, 9, 58, 13),
            "╒═════════════════════════════════╕\n"
            "│                                 │\n"
            "│ MmmmmmmmmmmmmmmmmmmmmmmmmmmmmZ  │\n"
            "│                                 │\n"
            "╘═════════════════════════════════╛\n");
  ExpectAttrBlock(shown, 25, 10, 57, 12, 0x1E);
  ExpectAttrBlock(shown, 59, 10, 60, 13, 0x08);
  ExpectAttrBlock(shown, 26, 14, 60, 14, 0x08);
  EXPECT_EQ(CellAt(shown, 25, 14).attr, 0x47);
  EXPECT_EQ(CellAt(shown, 61, 12).attr, 0x47);
  EXPECT_FALSE(shown.cursor_visible);
  EXPECT_EQ(S().cells, before.cells);
}

TEST_F(ScreenTest, OverlongErrorMessageIsShortenedInTheMiddle) {
  StartScreen();
  ScreenModel before = S();
  std::string path = "C:\\FIDO\\" + std::string(90, 'D') + "\\NODELIST.123";
  std::string message = "Nodelist \"" + path + "\" not found.";
  ShowErrorBox(s_, message);
  ASSERT_EQ(waits_, std::vector<int>{2000});
  const ScreenModel& shown = during_wait_[0];
  std::string fitted = FitErrorMessage(message);
  ASSERT_EQ(fitted.size(), 74u);
  // A = 40 - 37 = 3: message in 4-77 of row 11, frame 2 to 80 with no shadow cut but the edge.
  EXPECT_EQ(RowChars(shown, 11, 2, 80), "\xB3 " + fitted + "  \xB3");
  EXPECT_EQ(CellAt(shown, 2, 9).ch, 213);
  EXPECT_EQ(CellAt(shown, 80, 13).ch, 190);
  EXPECT_EQ(S().cells, before.cells);
}

TEST(FitErrorMessage, KeepsTheStartAndTheFileName) {
  EXPECT_EQ(FitErrorMessage(""), "");
  std::string fits(74, 'x');
  EXPECT_EQ(FitErrorMessage(fits), fits);

  std::string message = "Nodelist \"/home/sysop/" + std::string(80, 'd') + "/NODELIST.001\" not found.";
  std::string fitted = FitErrorMessage(message);
  EXPECT_EQ(fitted.size(), 74u);
  EXPECT_EQ(fitted.substr(0, 22), "Nodelist \"/home/sysop/");
  EXPECT_NE(fitted.find("..."), std::string::npos);
  EXPECT_EQ(fitted.substr(fitted.size() - 25), "/NODELIST.001\" not found.");

  // No separator, or a very long file name: start and end both kept.
  for (const std::string& m : {std::string(75, 'a') + "END", "x/" + std::string(200, 'n') + "END"}) {
    std::string f = FitErrorMessage(m);
    EXPECT_EQ(f.size(), 74u) << m;
    EXPECT_EQ(f.substr(0, 10), m.substr(0, 10));
    EXPECT_EQ(f.substr(f.size() - 3), "END");
    EXPECT_NE(f.find("..."), std::string::npos);
  }
}

TEST_F(ScreenTest, ProgressWindowHeadersAndScale) {
  StartScreen();
  ScreenModel before = S();
  OpenProgress(s_, "Sorting KELMORN.DAT");
  EXPECT_EQ(RowChars(S(), 19, 14, 65),
            "\xD5" + std::string(15, '\xCD') + "Sorting KELMORN.DAT" + std::string(16, '\xCD') + "\xB8");
  EXPECT_EQ(platform::RowAttrs(S(), 19, 30, 48), platform::AttrRun(0x3F, 19));
  EXPECT_EQ(RowChars(S(), 22, 32, 47), "Percent Complete");
  EXPECT_EQ(platform::RowAttrs(S(), 22, 31, 48), "13 " + platform::AttrRun(0x3F, 16) + "13 ");
  EXPECT_EQ(RowChars(S(), 20, 15, 64), "---10---20---30---40---50---60---70---80---90--100");
  ExpectAttrBlock(S(), 15, 20, 64, 21, 0x1E);
  EXPECT_EQ(RowChars(S(), 21, 15, 64), std::string(50, ' '));
  // Shadow: columns 66-67 of rows 20-22, row 23 from 16 to 67.
  ExpectAttrBlock(S(), 66, 20, 67, 22, 0x08);
  ExpectAttrBlock(S(), 16, 23, 67, 23, 0x08);
  CloseProgress(s_);
  EXPECT_EQ(S().cells, before.cells);

  OpenProgress(s_, "");
  EXPECT_EQ(RowChars(S(), 19, 15, 64), std::string(50, '\xCD'));
  EXPECT_EQ(RowChars(S(), 22, 32, 47), "Percent Complete");
  CloseProgress(s_);

  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += static_cast<char>('A' + i % 26);
  OpenProgress(s_, sixty);
  EXPECT_EQ(RowChars(S(), 19, 14, 65), "\xD5" + sixty.substr(0, 50) + "\xB8");
  CloseProgress(s_);
}

TEST_F(ScreenTest, ProgressBarCells) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> calls;
    int cells;
  };
  const Case cases[] = {
      {{{0, 100}}, 0},
      {{{99, 100}}, 49},
      {{{100, 100}}, 50},
      {{{250, 100}}, 50},
      {{{5, 0}}, 50},
      {{{0, 0}}, 50},
      {{{7, -3}}, 50},
      {{{1, 3}}, 16},
      {{{10, 20}, {2, 20}}, 25},  // the bar never shrinks
      {{{1, 100}, {3, 100}, {60, 100}}, 30},
      {{{-40, 100}}, 0},
      // count x 50 passes 2^31 here: it must not wrap.
      {{{50'000'000, 100'000'000}}, 25},
      {{{40'000'000, 100'000'000}}, 20},
      {{{INT32_MAX, INT32_MAX}}, 50},
      {{{INT32_MAX - 1, INT32_MAX}}, 49},
  };
  StartScreen();
  OpenWorkWindow(s_, 29, 12, 52, 12);
  for (const Case& c : cases) {
    OpenProgress(s_, "Reading X");
    ScreenModel opened = S();
    for (auto [count, total] : c.calls) UpdateProgress(s_, count, total);
    std::string want = std::string(c.cells, '\xDB') + std::string(50 - c.cells, ' ');
    EXPECT_EQ(RowChars(S(), 21, 15, 64), want) << c.calls[0].first << "/" << c.calls[0].second;
    EXPECT_EQ(platform::RowAttrs(S(), 21, 15, 14 + c.cells), platform::AttrRun(0x04, c.cells));
    // Nothing else on the screen changed.
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        if (row == 21 && col >= 15 && col <= 64) continue;
        ASSERT_EQ(CellAt(S(), col, row), CellAt(opened, col, row)) << col << "," << row;
      }
    }
    CloseProgress(s_);
  }
}

// The count the bar gives back is the first that grows it: one before it
// changes nothing, it does; past the last cell there is none.
TEST_F(ScreenTest, ProgressTellsTheCountThatGrowsTheBar) {
  StartScreen();
  OpenWorkWindow(s_, 29, 12, 52, 12);
  const Progress p = ScreenProgress(s_);
  constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
  for (int64_t total : {int64_t{1}, int64_t{7}, int64_t{49}, int64_t{50}, int64_t{51}, int64_t{1000},
                        int64_t{123'457}, int64_t{INT32_MAX}, int64_t{5'000'000'003}}) {
    SCOPED_TRACE(total);
    OpenProgress(s_, "Reading X");
    int64_t next = ReportAdvance(p, 0, total);
    while (next != kNone) {
      ASSERT_FALSE(s_.display.pending);
      const int drawn = s_.bar_drawn;
      EXPECT_EQ(ReportAdvance(p, next - 1, total), next);
      EXPECT_EQ(s_.bar_drawn, drawn);
      next = ReportAdvance(p, next, total);
      ASSERT_GT(s_.bar_drawn, drawn);
    }
    EXPECT_EQ(s_.bar_drawn, 50);
    CloseProgress(s_);
  }
}

TEST_F(ScreenTest, ZoneAndNetLine) {
  StartScreen();
  OpenWorkWindow(s_, 29, 12, 52, 12);
  ShowZoneNet(s_, 1, 250);
  EXPECT_EQ(RowChars(S(), 12, 29, 52), " Zone: 1     Net: 250   ");
  EXPECT_EQ(platform::RowAttrs(S(), 12, 30, 51),
            platform::AttrRun(0x1F, 6) + platform::AttrRun(0x1E, 2) + platform::AttrRun(0x1F, 9) + platform::AttrRun(0x1E, 5));
  ShowZoneNet(s_, 12, 65535);
  EXPECT_EQ(RowChars(S(), 12, 30, 51), "Zone: 12    Net: 65535");
  // Wider numbers are not cut, and nothing clears the line first.
  ShowZoneNet(s_, 255, 7);
  EXPECT_EQ(RowChars(S(), 12, 30, 53), "Zone: 255    Net: 7    \xB3");
  ShowZoneNet(s_, 3, 4);
  EXPECT_EQ(RowChars(S(), 12, 30, 53), "Zone: 3     Net: 4     \xB3");
  EXPECT_EQ(CellAt(S(), 52, 12).attr, 0x1E);
}

TEST_F(ScreenTest, UsageScreenLinesAndColors) {
  // Colour codes: 0-3 are the switch text colours 0x1F, 0x1E, 0x17, 0x14.
  struct Line {
    int row, col;
    std::string text, colors;
  };
  auto c = [](std::initializer_list<std::pair<char, int>> runs) {
    std::string out;
    for (auto [code, n] : runs) out.append(n, code);
    return out;
  };
  const Line lines[] = {
      {7, 36, "SYNTAX", c({{'3', 6}})},
      {9, 11, "KELMORN  [Cost File] </ZONE=zonelist> </NET=netlist>",
       c({{'0', 9}, {'1', 11}, {'2', 32}})},
      {11, 11, "         [Cost File]    ... ParseLst compatible cost file.",
       c({{'0', 9}, {'1', 14}, {'0', 35}})},
      {12, 11, "         /ZONE=zonelist ... Only compile specified zones.",
       c({{'0', 9}, {'2', 14}, {'0', 34}})},
      {13, 11, "         /NET=netlist   ... Only compile specified nets.",
       c({{'0', 9}, {'2', 14}, {'0', 33}})},
      {15, 11, "Example: KELMORN Parselst.Cfg /ZONE=1 /NET=120,2201",
       c({{'3', 7}, {'1', 1}, {'0', 9}, {'1', 12}, {'0', 1}, {'2', 21}})},
      {21, 27, "Press RETURN to continue", c({{'2', 6}, {'3', 6}, {'2', 12}})},
  };
  const uint8_t kCode[] = {0x1F, 0x1E, 0x17, 0x14};
  ScreenModel user = UserScreen();
  user.cursor_col = 12;
  user.cursor_row = 20;
  user.cursor_shape = 0x0007;
  platform::PutCell(user, 12, 20, Cell{'q', 0x9C});
  s_.display.model = user;
  StartScreen();
  ShowUsage(s_);
  ScreenModel want_interior;  // what the interior should hold: blanks in 0x1E, then the lines
  for (int row = 7; row <= 21; ++row) {
    for (int col = 10; col <= 69; ++col) platform::PutCell(want_interior, col, row, Cell{' ', 0x1E});
  }
  for (const Line& line : lines) {
    ASSERT_EQ(line.text.size(), line.colors.size()) << line.text;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      platform::PutCell(want_interior, line.col + static_cast<int>(i), line.row,
                        Cell{static_cast<uint8_t>(line.text[i]), kCode[line.colors[i] - '0']});
    }
  }
  for (int row = 7; row <= 21; ++row) {
    EXPECT_EQ(RowChars(S(), row, 10, 69), RowChars(want_interior, row, 10, 69)) << "row " << row;
    EXPECT_EQ(platform::RowAttrs(S(), row, 10, 69), platform::RowAttrs(want_interior, row, 10, 69)) << "row " << row;
  }
  // Frame (9,6)-(70,22).
  EXPECT_EQ(RowChars(S(), 6, 9, 70), "\xD5" + std::string(60, '\xCD') + "\xB8");
  EXPECT_EQ(RowChars(S(), 22, 9, 70), "\xD4" + std::string(60, '\xCD') + "\xBE");
  ExpectAttrBlock(S(), 71, 7, 72, 22, 0x08);
  ExpectAttrBlock(S(), 11, 23, 72, 23, 0x08);

  // The driver's error line in the first alternate colour.
  WriteWorkText(s_, "\x01" "ERROR - Unable to locate Cost File", 11, 12);
  EXPECT_EQ(RowChars(S(), 17, 21, 54), "ERROR - Unable to locate Cost File");
  EXPECT_EQ(platform::RowAttrs(S(), 17, 21, 54), platform::AttrRun(0x1E, 34));

  CloseWorkWindow(s_);
  CloseTitleBar(s_);
  EXPECT_TRUE(S().cursor_visible);
  EXPECT_EQ(S().cursor_col, 1);
  EXPECT_EQ(S().cursor_row, 1);
  EXPECT_EQ(S().text_attr, 0x4C);  // 0x40 plus the foreground under the user's cursor
  CloseScreen(s_);
  EXPECT_EQ(S().cells, user.cells);
  EXPECT_EQ(S().cursor_col, 12);
  EXPECT_EQ(S().cursor_row, 20);
  EXPECT_EQ(S().cursor_shape, 0x0007);
  EXPECT_TRUE(S().cursor_visible);
}

TEST_F(ScreenTest, AWholeRunGivesTheScreenAndCursorBack) {
  ScreenModel user = UserScreen();
  user.cursor_col = 80;
  user.cursor_row = 25;
  s_.display.model = user;
  StartScreen();
  ScreenModel with_title = S();
  OpenStatusBox(s_, "Reading Cost Control File", 0, 0);
  CloseStatusBox(s_);
  OpenWorkWindow(s_, 29, 12, 52, 12);
  OpenProgress(s_, "Reading C:\\FIDO\\NODELIST.001");
  for (int i = 0; i <= 1000; ++i) {
    UpdateProgress(s_, i, 1000);
    if (i % 100 == 0) ShowZoneNet(s_, 1, static_cast<uint16_t>(i));
  }
  EXPECT_EQ(RowChars(S(), 21, 15, 64), std::string(50, '\xDB'));
  CloseProgress(s_);
  CloseWorkWindow(s_);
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

TEST_F(ScreenTest, MonochromeDisplayUsesThePartnerColors) {
  platform::RenderOptions options;
  options.color = platform::ColorMode::kMono;
  s_.display.output.kind = platform::DisplayOutput::Kind::kFd;  // a monochrome terminal on no file
  s_.display.output.options = options;
  s_.display.output.monochrome = true;
  StartScreen();
  OpenProgress(s_, "Cap");
  EXPECT_EQ(CellAt(S(), 15, 20).attr, 0x07);
  EXPECT_EQ(CellAt(S(), 14, 20).attr, 0x07);
  EXPECT_EQ(CellAt(S(), 39, 19).attr, 0x70);
  EXPECT_EQ(CellAt(S(), 66, 21).attr, 0x0F);
  EXPECT_EQ(CellAt(S(), 2, 2).attr, 0x1F);  // the title keeps its own attribute
}

// Keys through a pipe: the wait ends at CR or LF, or at the end of input.
TEST_F(ScreenTest, WaitForEnterReadsUpToEnterOrTheEndOfInput) {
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
    ASSERT_EQ(write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    if (c.close) close(fds[1]);
    s_.display.output.in_fd = fds[0];
    WaitForEnter(s_);
    if (!c.close) close(fds[1]);
    char buf[64];
    ssize_t n = read(fds[0], buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), c.left) << c.input;
    close(fds[0]);
  }
  s_.display.output.in_fd = -1;  // a read error counts as the end of input
  WaitForEnter(s_);
}

// Everything in the file from its start.
std::string FileText(std::FILE* file) {
  std::string out;
  std::rewind(file);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) out.append(buf, n);
  return out;
}

// The screen's error stream, a file for as long as it lives.
struct ErrorStream {
  std::FILE* file = std::tmpfile();
  explicit ErrorStream(Screen& s) { s.display.output.err_fd = fileno(file); }
  ~ErrorStream() { std::fclose(file); }
  std::string Text() { return FileText(file); }
};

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
  s_.display.output.in_fd = -1;
  StartScreen();
  ShowUsage(s_);
  WriteErrorText(s_, "\x01" "ERROR - Invalid zone list \"/ZONE=...\"", 11, 12, "ERROR - Invalid zone list \"/ZONE=ABC\"");
  EXPECT_EQ(err.Text(), std::string(kUsagePlain) + "ERROR - Invalid zone list \"/ZONE=ABC\"\n");
  WaitForEnter(s_);
  CloseWorkWindow(s_);
  ShowErrorBox(s_, "Nodelist \"X\" not found.");
  CloseTitleBar(s_);
  CloseScreen(s_);
  EXPECT_EQ(err.Text(), std::string(kUsagePlain) +
                            "ERROR - Invalid zone list \"/ZONE=ABC\"\n"
                            "Press RETURN to continue\n"
                            "Nodelist \"X\" not found.\n");
}

TEST(ProgressValuesTest, ScalesPastTwoGigabytes) {
  int32_t count, total;
  ProgressValues(50, 100, &count, &total);
  EXPECT_EQ(count, 50);
  EXPECT_EQ(total, 100);
  ProgressValues(3000000000LL, 6000000000LL, &count, &total);
  EXPECT_EQ(total, 6000000000LL >> 2);
  EXPECT_EQ(count, 3000000000LL >> 2);
  ProgressValues(9000000000LL, 6000000000LL, &count, &total);  // grew while read
  EXPECT_GT(count, total);
  ProgressValues(5, 0, &count, &total);
  EXPECT_EQ(total, 0);
}

TEST(UsageText, TheUsageWindowAsPlainLines) {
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
  void SetUp() override {
    ScreenTest::SetUp();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    s_.display.output.kind = platform::DisplayOutput::Kind::kFd;
    s_.display.output.fd = fileno(file_);
  }
  void TearDown() override {
    ScreenTest::TearDown();
    std::fclose(file_);
  }
  std::string Written() { return FileText(file_); }
  std::FILE* file_ = nullptr;
};

TEST_F(TerminalOutput, TextCannotDriveTheTerminal) {
  StartScreen();
  ShowErrorBox(s_, "Nodelist \"\x1b]2;owned\x07\x1b[2J\x9b" "31m\x0d\x0a\x08\x7f\" not found.");
  std::string out = Written();
  ASSERT_FALSE(out.empty());
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {
      ASSERT_LT(i + 1, out.size());
      EXPECT_EQ(out[i + 1], '[') << "at " << i;
    } else {
      EXPECT_TRUE(c >= 0x20 && c != 0x7f) << "control byte " << int(c) << " at " << i;
    }
  }
  EXPECT_EQ(out.find("\x1b[2J", out.find("owned")), std::string::npos);
  // The escape and the bell show as their glyphs, ← and •.
  EXPECT_NE(out.find("\xe2\x86\x90"), std::string::npos);
  EXPECT_NE(out.find("]2;owned\xe2\x80\xa2"), std::string::npos);
}

TEST_F(TerminalOutput, OnlyChangesAreSent) {
  StartScreen();
  OpenWorkWindow(s_, 29, 12, 52, 12);
  OpenProgress(s_, "Reading X");
  UpdateProgress(s_, 50, 100);
  s_.display.output.in_fd = -1;  // every wait ends at once, after its refresh
  WaitForEnter(s_);
  std::size_t after_refresh = s_.display.bytes_written;
  EXPECT_EQ(after_refresh, Written().size());
  for (int i = 0; i < 1000; ++i) UpdateProgress(s_, 50, 100);
  ShowZoneNet(s_, 0, 0);
  ShowZoneNet(s_, 0, 0);
  WaitForEnter(s_);
  std::size_t after_zone = s_.display.bytes_written;
  // The bar changed nothing; the zone and net line went out once.
  EXPECT_LT(after_zone - after_refresh, 120u);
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
  ErrorStream err(s_);
  s_.display.output.in_fd = -1;
  StartScreen();
  ShowUsage(s_);
  WriteErrorText(s_, "\x01" "ERROR - short...", 11, 12, "ERROR - shortened in the window");
  WaitForEnter(s_);
  CloseWorkWindow(s_);
  ShowErrorBox(s_, "Error reading cost file \"C.CTL\": access denied");
  CloseTitleBar(s_);
  EXPECT_EQ(err.Text(), "");
  CloseScreen(s_);
  EXPECT_EQ(err.Text(), "ERROR - shortened in the window\nError reading cost file \"C.CTL\": access denied\n");
}

}  // namespace
}  // namespace kelmorn
