#include "kelmorn/screen.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "kelmorn/window.h"
#include "platform/dosfile.h"
#include "platform/glyphs.h"
#include "platform/tty_posix.h"

namespace kelmorn {

namespace {

using platform::Cell;

constexpr uint8_t kTitleAttr = 0x1F;
constexpr uint8_t kBarAttr = 0x04;
constexpr uint8_t kBarChar = 219;
constexpr int kBarCells = 50;
constexpr char kProgressScale[] = "---10---20---30---40---50---60---70---80---90--100";
constexpr int kErrorBoxWaitMs = 2000;
// During progress the terminal is brought up to date at most this often.
constexpr int64_t kRefreshIntervalNs = 33'000'000;

// The terminal the model is shown on, if any.
struct Display {
  bool on = false;           // drawing at all
  bool owns_terminal = false;  // took the tty (modes, signal handlers)
  bool failed = false;       // a write failed: stop drawing
  int out_fd = -1;
  platform::RenderOptions options;
  platform::ScreenModel shown;  // what the terminal shows
  bool shown_valid = false;
  int64_t last_refresh_ns = 0;
  // Changes held back by the refresh rule, and calls since they were.
  bool pending = false;
  uint32_t calls_while_pending = 0;
  uint64_t bytes_written = 0;
};

struct TestHooks {
  bool output_set = false;
  int out_fd = -1;
  platform::RenderOptions options;
  bool monochrome = false;
  int in_fd = STDIN_FILENO;
  void (*wait)(int ms) = nullptr;
};

struct ScreenState {
  platform::ScreenModel model;
  WindowStack stack;
  // What the screen showed at OpenScreen.
  bool copy_taken = false;
  std::array<Cell, platform::kScreenCells> copy{};
  uint8_t copy_cursor_col = 1;
  uint8_t copy_cursor_row = 1;
  uint16_t copy_cursor_shape = platform::kNormalCursorShape;
  bool copy_cursor_visible = true;
  uint8_t backdrop = 0x47;
  // Bar cells drawn since the percent-complete window opened.
  int bar_drawn = 0;
  // Without a terminal: the usage screen's last line, written when the wait
  // for Enter begins (after the driver's error lines).
  std::string batch_prompt;
  // On a terminal: the error lines and error-box messages shown, as plain
  // lines for standard error once the screen is given back.
  std::string kept_messages;
  Display display;
  TestHooks hooks;
};

ScreenState g;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void UpdateTerminalSize() {
  int cols = 0, rows = 0;
  if (g.display.owns_terminal && platform::TerminalSize(g.display.out_fd, &cols, &rows)) {
    g.display.options.cols = cols;
    g.display.options.rows = rows;
  }
}

// Brings the terminal up to date with the model.
void Refresh() {
  Display& d = g.display;
  if (!d.on || d.failed) return;
  if (platform::TakeResizeFlag()) {
    UpdateTerminalSize();
    d.shown_valid = false;
  }
  d.last_refresh_ns = NowNs();
  d.pending = false;
  if (d.shown_valid && d.shown.version == g.model.version) return;
  std::string out;
  platform::RenderFrame(d.shown_valid ? &d.shown : nullptr, g.model, d.options, out);
  if (!platform::WriteAll(d.out_fd, out)) {
    d.failed = true;
    return;
  }
  d.bytes_written += out.size();
  d.shown = g.model;
  d.shown_valid = true;
}

// Refresh, at most every kRefreshIntervalNs; for the many small changes of
// the progress display.
void RefreshSoon() {
  Display& d = g.display;
  if (!d.on) return;
  if (NowNs() - d.last_refresh_ns >= kRefreshIntervalNs) {
    Refresh();
  } else {
    d.pending = true;
    d.calls_while_pending = 0;
  }
}

// Held-back changes still reach the terminal while the calls that follow
// change nothing; the clock is looked at only every 1024 of those calls.
void FlushPendingNow() {
  Display& d = g.display;
  if ((++d.calls_while_pending & 1023) != 0) return;
  if (NowNs() - d.last_refresh_ns >= kRefreshIntervalNs) Refresh();
}

// A text as a plain line for standard error: switch bytes dropped, every
// character that is not printable ASCII shown as its glyph.
std::string PlainLine(std::string_view text) {
  bool utf8 = platform::LocaleIsUtf8(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG"));
  std::string out;
  for (unsigned char c : text) {
    if (c >= 1 && c <= 3) continue;
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else if (utf8) {
      out += platform::GlyphUtf8(c);
    } else {
      out += platform::GlyphAscii(c);
    }
  }
  return out;
}

// Without a terminal the lines meant for the user go to standard error.
void BatchLine(std::string_view text) {
  if (g.display.on) return;
  platform::WriteAll(STDERR_FILENO, PlainLine(text) + "\n");
}

// An error message shown on the terminal, to be written again afterwards.
void KeepMessage(std::string_view text) {
  if (g.display.on) g.kept_messages += PlainLine(text) + "\n";
}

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

void Wait(int ms) {
  if (g.hooks.wait != nullptr) {
    g.hooks.wait(ms);
    return;
  }
  if (!g.display.on) return;
  int left = ms;
  while (left > 0) {
    if (!platform::SleepMs(left, &left)) Refresh();
  }
}

void OpenWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string_view top = {},
                std::string_view bottom = {}) {
  OpenFramedWindow(g.model, g.stack, x1, y1, x2, y2, top, bottom);
}

void CloseWindow() {
  CloseFramedWindow(g.model, g.stack);
  Refresh();
}

std::string PadNumber(unsigned n, std::size_t width) {
  std::string text = std::to_string(n);
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

void OpenScreen() {
  Display& d = g.display;
  bool monochrome = false;
  if (g.hooks.output_set) {
    d = Display{};
    d.on = g.hooks.out_fd >= 0;
    d.out_fd = g.hooks.out_fd;
    d.options = g.hooks.options;
    monochrome = g.hooks.monochrome;
  } else {
    platform::TerminalProfile profile = platform::ProfileThisTerminal();
    d = Display{};
    if (profile.usable) {
      d.on = true;
      d.out_fd = STDOUT_FILENO;
      d.options.color = profile.color;
      d.options.glyphs = profile.glyphs;
      d.options.cols = platform::kScreenCols;
      d.options.rows = 24;
      d.owns_terminal = platform::TakeTerminal(STDIN_FILENO, STDOUT_FILENO, profile.alternate_screen);
      UpdateTerminalSize();
      monochrome = profile.color == platform::ColorMode::kMono;
    }
  }
  g.stack.colors = monochrome ? kMonoWindowColors : kWindowColors;

  platform::ScreenModel& m = g.model;
  g.copy = m.cells;
  g.copy_cursor_col = m.cursor_col;
  g.copy_cursor_row = m.cursor_row;
  g.copy_cursor_shape = m.cursor_shape;
  g.copy_cursor_visible = m.cursor_visible;
  g.copy_taken = true;

  uint8_t start_attr = platform::CellAt(m, m.cursor_col, m.cursor_row).attr & 0x7F;
  g.backdrop = static_cast<uint8_t>((start_attr & 0x8F) | 0x40);
  m.text_attr = g.backdrop;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      platform::PutCell(m, col, row, Cell{' ', g.backdrop});
    }
  }
  platform::SetCursor(m, 1, 1, m.cursor_shape, m.cursor_visible);
  Refresh();
}

void CloseScreen() {
  platform::ScreenModel& m = g.model;
  if (g.copy_taken) {
    m.cells = g.copy;
    ++m.version;
    platform::SetCursor(m, g.copy_cursor_col, g.copy_cursor_row, g.copy_cursor_shape,
                        g.copy_cursor_visible);
    g.copy_taken = false;
  } else {
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      for (int col = 1; col <= platform::kScreenCols; ++col) {
        platform::PutCell(m, col, row, Cell{' ', g.backdrop});
      }
    }
    platform::SetCursor(m, 1, 1, m.cursor_shape, m.cursor_visible);
  }
  // Leaving the full screen gives the user's own screen back.
  if (g.display.owns_terminal) platform::GiveBackTerminal();
  g.display.on = false;
  g.display.owns_terminal = false;
  if (!g.kept_messages.empty()) platform::WriteAll(STDERR_FILENO, g.kept_messages);
  g.kept_messages.clear();
}

void OpenTitleBar(const std::string& title, const std::string& version, const std::string& notice) {
  OpenWindow(2, 2, 78, 2);
  std::string line = title;
  if (!version.empty()) line += " v" + version;
  std::size_t width = notice.size() < 77 ? 77 - notice.size() : 0;
  if (line.size() < width) line.append(width - line.size(), ' ');
  line += notice;
  WriteWindowText(g.model, g.stack, line, 1, 1, kTitleAttr);
  Refresh();
}

void CloseTitleBar() { CloseWindow(); }

void OpenStatusBox(const std::string& text, uint8_t row, uint8_t col) {
  int len = static_cast<int>(text.size());
  int c = col == 0 ? (80 - len) / 2 : col;
  int r = (row < 2 || row > 23) ? 10 : row;
  OpenWindow(static_cast<uint8_t>(c), static_cast<uint8_t>(r), static_cast<uint8_t>(c + len),
             static_cast<uint8_t>(r));
  WriteWindowChars(g.model, g.stack, text, 1, 1);
  Refresh();
}

void CloseStatusBox() { CloseWindow(); }

void OpenWorkWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  OpenWindow(x1, y1, x2, y2);
  Refresh();
}

void WriteWorkText(const std::string& text, uint8_t row, uint8_t col) {
  WriteSwitchText(g.model, g.stack, text, row, col, Placement::kInWindow);
  BatchLine(text);
  RefreshSoon();
}

void WriteErrorText(const std::string& text, uint8_t row, uint8_t col, const std::string& whole) {
  WriteSwitchText(g.model, g.stack, text, row, col, Placement::kInWindow);
  BatchLine(whole.empty() ? text : whole);
  KeepMessage(whole.empty() ? text : whole);
  RefreshSoon();
}

void CloseWorkWindow() { CloseWindow(); }

void ShowUsage() {
  OpenWorkWindow(10, 7, 10 + kUsageWidth - 1, 21);
  const std::size_t last = std::size(kUsageLines) - 1;
  for (std::size_t i = 0; i < last; ++i) WriteWorkText(kUsageLines[i].text, kUsageLines[i].row, kUsageLines[i].col);
  const UsageLine& prompt = kUsageLines[last];
  WriteSwitchText(g.model, g.stack, prompt.text, prompt.row, prompt.col, Placement::kInWindow);
  if (!g.display.on) g.batch_prompt = PlainLine(prompt.text) + "\n";
  RefreshSoon();
}

std::string UsageText() {
  std::string out;
  uint8_t row = 1;
  for (std::size_t i = 0; i + 1 < std::size(kUsageLines); ++i) {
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
  std::size_t tail = sep == std::string::npos ? kKeep / 2 : message.size() - sep;
  if (tail > kKeep - kKeep / 4) tail = kKeep - kKeep / 4;
  std::size_t head = kKeep - tail;
  return message.substr(0, head) + "..." + message.substr(message.size() - tail);
}

void ShowErrorBox(const std::string& message) {
  std::string text = FitErrorMessage(message);
  int len = static_cast<int>(text.size());
  int a = 40 - len / 2;
  OpenWindow(static_cast<uint8_t>(a), 10, static_cast<uint8_t>(a + len + 2), 12);
  WriteWindowChars(g.model, g.stack, text, 2, 2);
  BatchLine(message);
  KeepMessage(message);
  Refresh();
  Wait(kErrorBoxWaitMs);
  CloseWindow();
}

void OpenProgress(const std::string& caption) {
  OpenWindow(15, 20, 64, 21, caption, "Percent Complete");
  WriteWindowChars(g.model, g.stack, kProgressScale, 1, 1);
  g.bar_drawn = 0;
  Refresh();
}

void UpdateProgress(int32_t count, int32_t total) {
  int n = kBarCells;
  if (total > 0) {
    // count x 50 is formed in 64 bits: in 32 bits it wraps for counts past
    // about 42.9 million (a nodelist over 42 MB) and the bar shows nonsense.
    int64_t product = static_cast<int64_t>(count) * 50;
    // The bar grows only when count x 50 reaches (cells drawn + 1) x total;
    // telling that without the division keeps the common call cheap.
    if (g.bar_drawn >= kBarCells || product < static_cast<int64_t>(g.bar_drawn + 1) * total) {
      if (g.display.pending) [[unlikely]] FlushPendingNow();
      return;
    }
    n = static_cast<int>(static_cast<double>(product) / static_cast<double>(total));
  }
  // The cells up to bar_drawn already hold the bar: nothing changes.
  if (n > kBarCells) n = kBarCells;
  if (n <= g.bar_drawn) {
    if (g.display.pending) [[unlikely]] FlushPendingNow();
    return;
  }
  static const std::string kBar(kBarCells, static_cast<char>(kBarChar));
  WriteWindowText(g.model, g.stack, std::string_view(kBar).substr(0, n - g.bar_drawn), 2,
                  static_cast<uint8_t>(g.bar_drawn + 1), kBarAttr);
  g.bar_drawn = n;
  RefreshSoon();
}

void CloseProgress() {
  g.bar_drawn = 0;
  CloseWindow();
}

void ShowZoneNet(uint8_t zone, uint16_t net) {
  std::string text = "Zone: \x01" + PadNumber(zone, 2) + "\x01    Net: \x01" + PadNumber(net, 5) + "\x01";
  uint64_t before = g.model.version;
  WriteSwitchText(g.model, g.stack, text, 12, 30, Placement::kOnScreen);
  if (g.model.version != before) {
    RefreshSoon();
  } else if (g.display.pending) {
    FlushPendingNow();
  }
}

void WaitForEnter() {
  if (!g.batch_prompt.empty()) platform::WriteAll(STDERR_FILENO, g.batch_prompt);
  g.batch_prompt.clear();
  Refresh();
  for (;;) {
    int key = platform::ReadKey(g.hooks.in_fd);
    if (key == 13 || key == 10 || key == platform::kKeyEnd) return;
    if (key == platform::kKeyInterrupted) Refresh();
  }
}

const platform::ScreenModel& ScreenCells() { return g.model; }

void SetScreenCellsForTest(const platform::ScreenModel& screen) {
  uint64_t version = g.model.version;
  g.model = screen;
  g.model.version = version + 1;
}

void ResetScreenForTest() {
  if (g.display.owns_terminal) platform::GiveBackTerminal();
  uint64_t version = g.model.version;
  g = ScreenState{};
  g.model.version = version + 1;
}

void SetScreenOutputForTest(int fd, const platform::RenderOptions& options, bool monochrome) {
  g.hooks.output_set = true;
  g.hooks.out_fd = fd;
  g.hooks.options = options;
  g.hooks.monochrome = monochrome;
}

uint64_t ScreenBytesWritten() { return g.display.bytes_written; }

void SetScreenInputForTest(int fd) { g.hooks.in_fd = fd; }

void SetScreenWaitForTest(void (*wait)(int ms)) { g.hooks.wait = wait; }

}  // namespace kelmorn
