/*
 * Draws the program's text screen through one shared Screen: framed windows, work and error text,
 * and a progress bar over a coloured backdrop. Each call changes the cells of s.display.model,
 * then has them shown with RefreshDisplay or, for frequent updates, RefreshSoon. OpenScreen must
 * come first, since it picks the window colours and saves the screen that CloseScreen puts back.
 * The close calls name no window and all work on s.stack, so opens and closes must nest. Long
 * steps reach the bar and the zone line through the callbacks of ScreenProgress, which also tell
 * the step when its next report matters.
 */
#include "kelmorn/screen.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <iterator>
#include <string_view>

namespace kelmorn {

namespace {

using platform::Cell;

constexpr uint8_t kBarAttr = 0x04;
constexpr uint8_t kBarChar = 219;
constexpr int kBarCells = 50;
constexpr char kProgressScale[] = "---10---20---30---40---50---60---70---80---90--100";
constexpr int kErrorBoxWaitMs = 2000;

// A switch text as a plain line for standard error: switch bytes dropped,
// every character that is not printable ASCII shown as its glyph.
std::string PlainLine(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (c < 1 || c > 3) kept += c;
  return platform::PlainText(kept);
}

// Texts carry switch bytes 1 to 3, which PlainLine drops. Rows must ascend and columns be at least
// 2, because UsageText turns both into blank lines and indents.
struct UsageLine {
  const char* text;
  uint8_t row;
  uint8_t col;
};

// The usage window's lines, "Press RETURN to continue" last.
constexpr UsageLine kUsageLines[] = {
    {"\x03SYNTAX\x03", 1, 27},
    {"KELMORN  \x01[Cost File]\x01\x02 </ZONE=zonelist> </NET=netlist>", 3, 2},
    {"         \x01[Cost File]   \x01 ... ParseLst compatible cost file.", 5, 2},
    {"         \x02/ZONE=zonelist\x02 ... Only compile specified zones.", 6, 2},
    {"         \x02/NET=netlist  \x02 ... Only compile specified nets.", 7, 2},
    {"\x03" "Example\x03\x01:\x01 KELMORN \x01Parselst.Cfg\x01 \x02/ZONE=1 /NET=120,2201", 9, 2},
    {"\x02Press \x02\x03RETURN\x03\x02 to continue", 15, 18},
};

// Does not refresh, so that callers can write the contents first and show frame and text together;
// CloseWindow does refresh.
void OpenWindow(Screen& s, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string_view top = {},
                std::string_view bottom = {}) {
  OpenFramedWindow(s.display.model, s.stack, x1, y1, x2, y2, top, bottom);
}

void CloseWindow(Screen& s) {
  CloseFramedWindow(s.display.model, s.stack);
  platform::RefreshDisplay(s.display);
}

void FillBackdrop(Screen& s) {
  platform::ScreenModel& m = s.display.model;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      platform::PutCell(m, col, row, Cell{' ', s.backdrop});
    }
  }
  platform::SetCursor(m, 1, 1, m.cursor_shape, m.cursor_visible);
}

// Pads on the right, so a shorter number wipes the digits of a longer one before it: 5 at width 5
// becomes "5" and four blanks. A number wider than the width is not cut.
std::string PadNumber(unsigned n, std::size_t width) {
  std::string text = std::to_string(n);
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

void OpenScreen(Screen& s) {
  platform::StartDisplay(s.display);
  s.stack.colors = s.display.monochrome ? kMonoWindowColors : kWindowColors;

  platform::ScreenModel& m = s.display.model;
  // The copy has to be taken before FillBackdrop overwrites every cell and moves the cursor.
  s.copy = m.cells;
  s.copy_cursor_col = m.cursor_col;
  s.copy_cursor_row = m.cursor_row;
  s.copy_cursor_shape = m.cursor_shape;
  s.copy_cursor_visible = m.cursor_visible;
  s.copy_taken = true;

  uint8_t start_attr = platform::CellAt(m, m.cursor_col, m.cursor_row).attr & 0x7F;
  // Keeps the foreground of the cell under the cursor and sets the background bits to 4: 0x07
  // gives 0x47, 0x1F gives 0x4F. Bit 7 was already cleared above.
  s.backdrop = static_cast<uint8_t>((start_attr & 0x8F) | 0x40);
  m.text_attr = s.backdrop;
  FillBackdrop(s);
  platform::RefreshDisplay(s.display);
}

void CloseScreen(Screen& s) {
  platform::ScreenModel& m = s.display.model;
  if (s.copy_taken) {
    m.cells = s.copy;
    // The cells are replaced as a whole here, so the version is raised by hand; ShowZoneNet reads
    // an unchanged version as an unchanged screen.
    ++m.version;
    platform::SetCursor(m, s.copy_cursor_col, s.copy_cursor_row, s.copy_cursor_shape, s.copy_cursor_visible);
    s.copy_taken = false;
  } else {
    FillBackdrop(s);
  }
  platform::StopDisplay(s.display);
}

void OpenTitleBar(Screen& s, const std::string& title, const std::string& version, const std::string& notice) {
  platform::OpenTitleWindow(s.display.model, s.stack, title, version, notice);
  platform::RefreshDisplay(s.display);
}

void CloseTitleBar(Screen& s) { CloseWindow(s); }

void OpenStatusBox(Screen& s, const std::string& text, uint8_t row, uint8_t col) {
  int len = static_cast<int>(text.size());
  // Column 0 asks for centring: a text of 20 characters starts at column 30. A row outside 2 to 23
  // falls back to 10.
  int c = col == 0 ? (80 - len) / 2 : col;
  int r = (row < 2 || row > 23) ? 10 : row;
  OpenWindow(s, static_cast<uint8_t>(c), static_cast<uint8_t>(r), static_cast<uint8_t>(c + len),
             static_cast<uint8_t>(r));
  WriteWindowChars(s.display.model, s.stack, text, 1, 1);
  platform::RefreshDisplay(s.display);
}

void CloseStatusBox(Screen& s) { CloseWindow(s); }

void OpenWorkWindow(Screen& s, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  OpenWindow(s, x1, y1, x2, y2);
  platform::RefreshDisplay(s.display);
}

void WriteWorkText(Screen& s, const std::string& text, uint8_t row, uint8_t col) {
  WriteSwitchText(s.display.model, s.stack, text, row, col, Placement::kInWindow);
  platform::BatchLine(s.display, PlainLine(text));
  platform::RefreshSoon(s.display);
}

// The window gets text, while the batch line and the kept message get whole, so a message
// shortened for the window is still reported in full. An empty whole means text serves for both.
void WriteErrorText(Screen& s, const std::string& text, uint8_t row, uint8_t col, const std::string& whole) {
  WriteSwitchText(s.display.model, s.stack, text, row, col, Placement::kInWindow);
  const std::string line = PlainLine(whole.empty() ? text : whole);
  platform::BatchLine(s.display, line);
  platform::KeepMessage(s.display, line);
  platform::RefreshSoon(s.display);
}

void CloseWorkWindow(Screen& s) { CloseWindow(s); }

void ShowUsage(Screen& s) {
  OpenWorkWindow(s, 10, 7, 10 + kUsageWidth - 1, 21);
  const std::size_t last = std::size(kUsageLines) - 1;
  for (std::size_t i = 0; i < last; ++i) WriteWorkText(s, kUsageLines[i].text, kUsageLines[i].row, kUsageLines[i].col);
  const UsageLine& prompt = kUsageLines[last];
  // The prompt bypasses WriteWorkText so that it does not become a batch line; with the display
  // off it is kept in batch_prompt instead.
  WriteSwitchText(s.display.model, s.stack, prompt.text, prompt.row, prompt.col, Placement::kInWindow);
  if (!s.display.on) s.display.batch_prompt = PlainLine(prompt.text) + "\n";
  platform::RefreshSoon(s.display);
}

std::string UsageText() {
  std::string out;
  uint8_t row = 1;
  for (std::size_t i = 0; i + 1 < std::size(kUsageLines); ++i) {
    // Rows without a usage line become empty lines: after row 1 the next row wanted is 2, so the
    // line at row 3 is preceded by one.
    for (; row < kUsageLines[i].row; ++row) out += "\n";
    out += std::string(kUsageLines[i].col - 2, ' ') + PlainLine(kUsageLines[i].text) + "\n";
    row = static_cast<uint8_t>(kUsageLines[i].row + 1);
  }
  return out;
}

std::string FitErrorMessage(const std::string& message) {
  if (message.size() <= kErrorBoxMaxText) return message;
  constexpr std::size_t kKeep = kErrorBoxMaxText - 3;
  // Keep the end from the last path separator on (the file name and what
  // follows it), but leave at least a quarter of the room for the start.
  std::size_t sep = message.find_last_of("\\/");
  // The tail includes the separator itself; without one, the room is split in halves. With a kKeep
  // of 60, the tail is at most 45 and the head at least 15, and head, dots and tail together fill
  // exactly kErrorBoxMaxText.
  std::size_t tail = sep == std::string::npos ? kKeep / 2 : message.size() - sep;
  if (tail > kKeep - kKeep / 4) tail = kKeep - kKeep / 4;
  std::size_t head = kKeep - tail;
  return message.substr(0, head) + "..." + message.substr(message.size() - tail);
}

void ShowErrorBox(Screen& s, const std::string& message) {
  std::string text = FitErrorMessage(message);
  int len = static_cast<int>(text.size());
  int a = 40 - len / 2;
  OpenWindow(s, static_cast<uint8_t>(a), 10, static_cast<uint8_t>(a + len + 2), 12);
  WriteWindowChars(s.display.model, s.stack, text, 2, 2);
  // Only the box shows the shortened text; the batch line and the kept message take the full one.
  const std::string line = PlainLine(message);
  platform::BatchLine(s.display, line);
  platform::KeepMessage(s.display, line);
  // The refresh must precede the wait, or the box would not be up during the two seconds this call
  // blocks.
  platform::RefreshDisplay(s.display);
  platform::WaitMs(s.display, kErrorBoxWaitMs);
  CloseWindow(s);
}

void OpenProgress(Screen& s, const std::string& caption) {
  // Columns 15 to 64 are 50 wide, one for each bar cell and each character of the scale; the bar
  // goes in the row below the scale.
  OpenWindow(s, 15, 20, 64, 21, caption, "Percent Complete");
  WriteWindowChars(s.display.model, s.stack, kProgressScale, 1, 1);
  s.bar_drawn = 0;
  platform::RefreshDisplay(s.display);
}

// The bar only grows until it is opened or closed again. A total of zero or less fills it at once.
// With total 1000 and 5 cells drawn, count 130 gives 6500, which reaches 6 x 1000, so n becomes 6
// and one cell is added.
void UpdateProgress(Screen& s, int32_t count, int32_t total) {
  int n = kBarCells;
  if (total > 0) {
    // count x 50 is formed in 64 bits: in 32 bits it wraps for counts past
    // about 42.9 million (a nodelist over 42 MB) and the bar shows nonsense.
    int64_t product = static_cast<int64_t>(count) * 50;
    // The bar grows only when count x 50 reaches (cells drawn + 1) x total;
    // telling that without the division keeps the common call cheap.
    if (s.bar_drawn >= kBarCells || product < static_cast<int64_t>(s.bar_drawn + 1) * total) {
      // Even with nothing to draw, a refresh left waiting by an earlier RefreshSoon gets its
      // chance here.
      platform::FlushPending(s.display);
      return;
    }
    n = static_cast<int>(static_cast<double>(product) / static_cast<double>(total));
  }
  // The cells up to bar_drawn already hold the bar: nothing changes.
  if (n > kBarCells) n = kBarCells;
  // With a positive total the test above already ensures growth, so this catches a full bar
  // reported again with no total.
  if (n <= s.bar_drawn) {
    platform::FlushPending(s.display);
    return;
  }
  static const std::string kBar(kBarCells, static_cast<char>(kBarChar));
  // Writes just the new cells, starting right after those already drawn.
  WriteWindowText(s.display.model, s.stack, std::string_view(kBar).substr(0, n - s.bar_drawn), 2,
                  static_cast<uint8_t>(s.bar_drawn + 1), kBarAttr);
  s.bar_drawn = n;
  platform::RefreshSoon(s.display);
}

void CloseProgress(Screen& s) {
  s.bar_drawn = 0;
  CloseWindow(s);
}

void ShowZoneNet(Screen& s, uint8_t zone, uint16_t net) {
  std::string text = "Zone: \x01" + PadNumber(zone, 2) + "\x01    Net: \x01" + PadNumber(net, 5) + "\x01";
  uint64_t before = s.display.model.version;
  WriteSwitchText(s.display.model, s.stack, text, 12, 30, Placement::kOnScreen);
  if (s.display.model.version != before) {
    platform::RefreshSoon(s.display);
  } else {
    platform::FlushPending(s.display);
  }
}

namespace {

// The right shift that brings a total within 32 bits signed.
int ProgressShift(int64_t total) {
  // A total of 5,000,000,000 needs a shift of 2: halved once it is still above INT32_MAX, halved
  // twice it is 1,250,000,000.
  int shift = 0;
  while ((total >> shift) > INT32_MAX) ++shift;
  return shift;
}

}  // namespace

int64_t NextProgressCount(const Screen& s, int64_t count, int64_t total) {
  // A refresh waits: each call may be the one that makes it.
  if (s.display.pending) return count + 1;
  // A full bar or a missing total can't change any more, so the step need not report again.
  if (total <= 0 || s.bar_drawn >= kBarCells) return std::numeric_limits<int64_t>::max();
  const int shift = ProgressShift(total);
  // The first count whose count x 50 reaches (cells drawn + 1) x total.
  const int64_t cells = static_cast<int64_t>(s.bar_drawn + 1) * (total >> shift);
  // Rounds up to the count at which UpdateProgress draws the next cell, then undoes the shift.
  // With total 1000 and 5 cells drawn, 6000 / 50 gives 120. At least count + 1 is returned, so the
  // step always moves on.
  return std::max(count + 1, ((cells + kBarCells - 1) / kBarCells) << shift);
}

void ProgressValues(int64_t count, int64_t total, int32_t* count32, int32_t* total32) {
  // Count and total are shifted alike to keep their ratio; a count still too large is held at
  // INT32_MAX.
  const int shift = ProgressShift(total);
  *total32 = static_cast<int32_t>(total >> shift);
  int64_t c = count >> shift;
  *count32 = c > INT32_MAX ? INT32_MAX : static_cast<int32_t>(c);
}

Progress ScreenProgress(Screen& s) {
  Progress p;
  // The context is a bare pointer, so the Screen must outlive the returned Progress.
  p.context = &s;
  p.advanced = [](void* screen, int64_t count, int64_t total) {
    Screen& s = *static_cast<Screen*>(screen);
    int32_t count32, total32;
    ProgressValues(count, total, &count32, &total32);
    UpdateProgress(s, count32, total32);
    // Must follow UpdateProgress, because it reads the bar_drawn and pending state that call
    // leaves behind.
    return NextProgressCount(s, count, total);
  };
  p.zone_net = [](void* screen, uint8_t zone, uint16_t net) { ShowZoneNet(*static_cast<Screen*>(screen), zone, net); };
  return p;
}

void WaitForEnter(Screen& s) { platform::WaitForEnterKey(s.display); }

}  // namespace kelmorn
