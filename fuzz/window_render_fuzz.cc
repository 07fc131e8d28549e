// Fuzz target: the framed window layer and the frame renderer. The input is
// a program of operations on a screen model (open and close windows, write
// texts, switch texts, move the cursor, change the colour set) with render
// steps between them. Closing a window must give back exactly the cells it
// covered (and the last one the cursor), while no switch text has written
// past a window's edge. Every render step is played on a small model of a
// terminal, which must then show the model's visible cells, glyph and look,
// and its cursor, and must meet only the sequences the renderer is meant to
// send.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/window.h"
#include "platform/cells.h"
#include "platform/glyphs.h"
#include "platform/render.h"

namespace {

using platform::Cell;
using platform::ScreenModel;

constexpr int kMaxOpenWindows = 16;
constexpr std::size_t kMaxText = 100;
constexpr int kMaxRenders = 24;  // render steps played in one input

struct Reader {
  const uint8_t* p;
  std::size_t n;
  bool more() const { return n > 0; }
  uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::string Text(std::size_t max) {
    std::size_t len = Byte() % (max + 1);
    if (len > n) len = n;
    std::string s(reinterpret_cast<const char*>(p), len);
    p += len;
    n -= len;
    return s;
  }
};

// Glyphs as their bytes packed into a number, 0 for a cell never drawn.
uint32_t Pack(std::string_view bytes) {
  uint32_t code = 0;
  for (unsigned char c : bytes) code = (code << 8) | c;
  return code;
}

// An SGR sequence as a number: its parameter characters ("0;93;44"), four
// bits each.
uint64_t Look(std::string_view sgr) {
  FUZZ_CHECK(sgr.size() >= 3 && sgr.size() <= 19 && sgr.substr(0, 2) == "\x1b[" && sgr.back() == 'm');
  uint64_t code = 0;
  for (char c : sgr.substr(2, sgr.size() - 3)) {
    FUZZ_CHECK(c == ';' || (c >= '0' && c <= '9'));
    code = (code << 4) | static_cast<uint64_t>(c == ';' ? 10 : c - '0' + 1);
  }
  return code;
}

// What the renderer may send for each character and attribute, as numbers:
// the glyph of each character, whether it may take other than one column,
// and the SGR sequence of each attribute in each colour mode (look ids;
// the plain reset is one of them).
struct Vocabulary {
  std::array<std::array<uint32_t, 256>, 2> glyph{};  // [glyph set][character]
  std::array<std::unordered_map<uint32_t, bool>, 2> uncertain;  // [glyph set][glyph]
  std::set<uint64_t> looks;                                     // the SGR sequences
  std::array<std::array<uint64_t, 256>, 3> look{};              // [colour mode][attribute]

  Vocabulary() {
    for (int set = 0; set < 2; ++set)
      for (int ch = 0; ch < 256; ++ch) {
        auto c = static_cast<uint8_t>(ch);
        uint32_t g = set == 0 ? Pack(platform::GlyphUtf8(c)) : Pack(std::string(1, platform::GlyphAscii(c)));
        glyph[set][ch] = g;
        uncertain[set][g] = uncertain[set][g] || (set == 0 && platform::GlyphWidthUncertain(c));
      }
    looks.insert(Look("\x1b[0m"));
    for (int mode = 0; mode < 3; ++mode)
      for (int attr = 0; attr < 256; ++attr) {
        look[mode][attr] = Look(platform::AttributeSgr(static_cast<uint8_t>(attr), static_cast<platform::ColorMode>(mode)));
        looks.insert(look[mode][attr]);
      }
  }
};

const Vocabulary& Words() {
  static const Vocabulary v;
  return v;
}

int SetIndex(platform::GlyphSet set) { return set == platform::GlyphSet::kUtf8 ? 0 : 1; }

// A terminal as far as the renderer drives it: cells holding a glyph and
// the look in force when it was written, a cursor whose place may be
// unknown, autowrap off.
struct Terminal {
  std::array<uint32_t, platform::kScreenCells> glyph{};
  std::array<uint64_t, platform::kScreenCells> look{};
  uint64_t sgr = Look("\x1b[0m");
  int col = 0, row = 0;  // 0: unknown
  bool cursor_visible = true;
};

std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

int Number(std::string_view digits) {
  FUZZ_CHECK(!digits.empty() && digits.size() <= 3);
  int n = 0;
  for (char c : digits) {
    FUZZ_CHECK(c >= '0' && c <= '9');
    n = n * 10 + (c - '0');
  }
  return n;
}

void Play(Terminal& t, std::string_view out, const platform::RenderOptions& o, int cols, int rows) {
  const Vocabulary& words = Words();
  const int set = SetIndex(o.glyphs);
  std::size_t i = 0;
  while (i < out.size()) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {
      FUZZ_CHECK(i + 1 < out.size() && out[i + 1] == '[');
      std::size_t j = i + 2;
      while (j < out.size() && (out[j] == '?' || out[j] == ';' || (out[j] >= '0' && out[j] <= '9'))) ++j;
      FUZZ_CHECK(j < out.size());
      const std::string_view params = out.substr(i + 2, j - i - 2);
      switch (out[j]) {
        case 'H': {
          std::size_t semi = params.find(';');
          FUZZ_CHECK(semi != std::string_view::npos);
          t.row = Number(params.substr(0, semi));
          t.col = Number(params.substr(semi + 1));
          FUZZ_CHECK(t.row >= 1 && t.row <= rows && t.col >= 1 && t.col <= cols);
          break;
        }
        case 'm': {
          t.sgr = Look(out.substr(i, j - i + 1));
          FUZZ_CHECK(words.looks.count(t.sgr) == 1);
          break;
        }
        case 'J':
          FUZZ_CHECK(params == "2");
          t.glyph.fill(words.glyph[set][' ']);
          t.look.fill(t.sgr);
          break;
        case 'l':
        case 'h':
          FUZZ_CHECK(params == "?25");
          t.cursor_visible = out[j] == 'h';
          break;
        default:
          FUZZ_CHECK(!"an escape sequence the renderer does not send");
      }
      i = j + 1;
      continue;
    }
    FUZZ_CHECK(c >= 0x20 && c != 0x7f);  // no control byte reaches the terminal
    std::size_t len = set == 0 ? Utf8Length(c) : 1;
    FUZZ_CHECK(i + len <= out.size());
    const uint32_t g = Pack(out.substr(i, len));
    auto known = words.uncertain[set].find(g);
    FUZZ_CHECK(known != words.uncertain[set].end());
    FUZZ_CHECK(t.col >= 1 && t.row >= 1);  // drawn only where the cursor is known
    const int at = (t.row - 1) * platform::kScreenCols + (t.col - 1);
    t.glyph[at] = g;
    t.look[at] = t.sgr;
    if (known->second || t.col == cols) {
      t.col = t.row = 0;
    } else {
      ++t.col;
    }
    i += len;
  }
}

void CheckShows(const Terminal& t, const ScreenModel& next, const platform::RenderOptions& o, int cols, int rows) {
  const Vocabulary& words = Words();
  const int set = SetIndex(o.glyphs);
  const int mode = static_cast<int>(o.color);
  for (int row = 1; row <= rows; ++row)
    for (int col = 1; col <= cols; ++col) {
      const int at = (row - 1) * platform::kScreenCols + (col - 1);
      Cell cell = next.cells[at];
      FUZZ_CHECK(t.glyph[at] == words.glyph[set][cell.ch]);
      FUZZ_CHECK(t.look[at] == words.look[mode][cell.attr]);
    }
  const bool visible = next.cursor_visible && next.cursor_col <= cols && next.cursor_row <= rows;
  FUZZ_CHECK(t.cursor_visible == visible);
  if (visible) FUZZ_CHECK(t.col == next.cursor_col && t.row == next.cursor_row);
}

struct Session {
  ScreenModel model;
  platform::WindowStack stack;
  // The cells before each open window was opened, and the cursor and text
  // attribute before the first.
  std::vector<std::array<Cell, platform::kScreenCells>> before;
  ScreenModel before_first;
  bool tainted = false;  // a switch text may have written past a window's edge
  // The renderer's side.
  Terminal terminal;
  ScreenModel shown;
  bool shown_valid = false;
  platform::RenderOptions last{};
  int renders = 0;
};

void OpenWindow(Session& s, Reader& in) {
  // Corners on the screen or up to two cells past its edges, in order, as
  // every window of the program has them.
  auto x1 = static_cast<uint8_t>(in.Byte() % (platform::kScreenCols + 3));
  auto y1 = static_cast<uint8_t>(in.Byte() % (platform::kScreenRows + 3));
  auto x2 = static_cast<uint8_t>(in.Byte() % (platform::kScreenCols + 3));
  auto y2 = static_cast<uint8_t>(in.Byte() % (platform::kScreenRows + 3));
  std::string top = in.Text(40), bottom = in.Text(40);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (s.stack.windows.size() == kMaxOpenWindows) return;
  if (s.stack.windows.empty()) s.before_first = s.model;
  s.before.push_back(s.model.cells);
  platform::OpenFramedWindow(s.model, s.stack, x1, y1, x2, y2, top, bottom);
  FUZZ_CHECK(!s.model.cursor_visible);
}

void CloseWindow(Session& s) {
  if (s.stack.windows.empty()) {
    platform::CloseFramedWindow(s.model, s.stack);
    return;
  }
  platform::CloseFramedWindow(s.model, s.stack);
  if (!s.tainted) FUZZ_CHECK(s.model.cells == s.before.back());
  s.before.pop_back();
  if (s.stack.windows.empty()) {
    const ScreenModel& b = s.before_first;
    FUZZ_CHECK(s.model.cursor_col == b.cursor_col && s.model.cursor_row == b.cursor_row &&
               s.model.cursor_shape == b.cursor_shape && s.model.cursor_visible == b.cursor_visible &&
               s.model.text_attr == b.text_attr);
  }
}

void Render(Session& s, Reader& in) {
  uint8_t mode = in.Byte();
  platform::RenderOptions o;
  o.color = static_cast<platform::ColorMode>(mode % 3);
  o.glyphs = (mode & 4) ? platform::GlyphSet::kAscii : platform::GlyphSet::kUtf8;
  o.cols = 1 + in.Byte() % 90;
  o.rows = 1 + in.Byte() % 30;
  if (++s.renders > kMaxRenders) return;
  // Another size or kind of terminal is drawn afresh, as after a resize.
  bool same = s.shown_valid && o.color == s.last.color && o.glyphs == s.last.glyphs && o.cols == s.last.cols &&
              o.rows == s.last.rows;
  std::string out;
  platform::RenderFrame(same ? &s.shown : nullptr, s.model, o, out);
  const int cols = o.cols < platform::kScreenCols ? o.cols : platform::kScreenCols;
  const int rows = o.rows < platform::kScreenRows ? o.rows : platform::kScreenRows;
  Play(s.terminal, out, o, cols, rows);
  CheckShows(s.terminal, s.model, o, cols, rows);
  if (same && s.shown.cells == s.model.cells && s.shown.cursor_visible == s.model.cursor_visible &&
      s.shown.cursor_col == s.model.cursor_col && s.shown.cursor_row == s.model.cursor_row)
    FUZZ_CHECK(out.empty());  // nothing changed, nothing sent
  s.shown = s.model;
  s.shown_valid = true;
  s.last = o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  Session s;
  // A screen of varied cells beneath the windows.
  for (int i = 0; i < platform::kScreenCells; ++i)
    s.model.cells[i] = Cell{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13)};
  while (in.more()) {
    switch (in.Byte() % 8) {
      case 0:
        OpenWindow(s, in);
        break;
      case 1:
        CloseWindow(s);
        break;
      case 2: {
        uint8_t row = in.Byte(), col = in.Byte(), attr = in.Byte();
        platform::WriteWindowText(s.model, s.stack, in.Text(kMaxText), row, col, attr);
        break;
      }
      case 3: {
        uint8_t row = in.Byte(), col = in.Byte();
        platform::WriteWindowChars(s.model, s.stack, in.Text(kMaxText), row, col);
        break;
      }
      case 4: {
        uint8_t row = in.Byte(), col = in.Byte(), where = in.Byte();
        platform::WriteSwitchText(s.model, s.stack, in.Text(kMaxText), row, col,
                                 where & 1 ? platform::Placement::kOnScreen : platform::Placement::kInWindow);
        s.tainted = true;
        break;
      }
      case 5: {
        // Rows and columns of the model are 1-based.
        int col = 1 + in.Byte() % platform::kScreenCols, row = 1 + in.Byte() % platform::kScreenRows;
        uint8_t shape = in.Byte(), visible = in.Byte();
        platform::SetCursor(s.model, col, row, shape, visible & 1);
        break;
      }
      case 6:
        Render(s, in);
        break;
      case 7:
        s.stack.colors = (in.Byte() & 1) ? platform::kMonoWindowColors : platform::kWindowColors;
        break;
    }
  }
  while (!s.stack.windows.empty()) CloseWindow(s);
  s.renders = 0;
  Render(s, in);
  return 0;
}
