// Turns the screen model into terminal output: given the frame the terminal
// shows now and the frame it should show, the bytes (ECMA-48 / ANSI control
// sequences and glyphs) that take it there, sending only the cells that
// differ. Pure: no terminal is touched here, so the output can be checked as
// a string. Also the fixed sequences that enter and leave the full screen.
#ifndef PLATFORM_RENDER_H_
#define PLATFORM_RENDER_H_

#include <cstdint>
#include <string>

#include "platform/cells.h"
#include "platform/pc_color.h"

namespace platform {

enum class ColorMode {
  kColor16,  // bright foregrounds as SGR 90-97
  kColor8,   // bright foregrounds as bold (the Linux console)
  kMono,     // normal, bold and reverse only
};

enum class GlyphSet { kUtf8, kAscii };

struct RenderOptions {
  ColorMode color = ColorMode::kColor16;
  GlyphSet glyphs = GlyphSet::kUtf8;
  // The terminal's size; only the part of the 80 x 25 model that fits shows.
  int cols = kScreenCols;
  int rows = kScreenRows;
  // On a terminal larger than 80 x 25, the model drawn in its middle
  // rather than at its top left.
  bool centre = false;
};

// Appends to out what turns a terminal showing `shown` into one showing
// `next`. With shown == nullptr (unknown contents, first draw, after a
// resize) the terminal is cleared and every visible cell drawn.
void RenderFrame(const ScreenModel* shown, const ScreenModel& next, const RenderOptions& options,
                 std::string& out);

// The SGR sequence for a PC attribute in a colour mode, e.g. "\x1b[0;93;44m".
std::string AttributeSgr(uint8_t attr, ColorMode mode);

// Taking over the terminal: alternate screen (when the terminal has one),
// autowrap off, cursor hidden, screen cleared.
std::string EnterFullScreen(bool alternate_screen);
// Giving it back: normal colours, autowrap on, cursor visible, and the main
// screen back (or, without an alternate screen, the screen cleared).
std::string LeaveFullScreen(bool alternate_screen);

}  // namespace platform

#endif  // PLATFORM_RENDER_H_
