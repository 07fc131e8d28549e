// The display driver beneath a full-screen program: the cell model that
// everything is drawn into, and the terminal (if any) it is shown on,
// brought up to date through the pure renderer. Plain state passed by
// reference, like the model itself: what the terminal shows, the rule that
// during progress sends at most about 30 refreshes a second (changes held
// back meanwhile still go out while later calls change nothing), the timed
// wait that redraws after a resize, and the keys read for Enter.
//
// Without a terminal nothing is drawn and no escape code is written; the
// lines meant for the user go to the error stream as plain text instead.
// On a terminal, messages kept while it is shown are written there once the
// terminal is given back, so that they stay to be read.
#ifndef PLATFORM_DISPLAY_H_
#define PLATFORM_DISPLAY_H_

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/cells.h"
#include "platform/render.h"

namespace platform {

// Where a display is shown; looked at when it starts.
struct DisplayOutput {
  enum class Kind {
    kNone,          // nowhere: nothing drawn
    kThisTerminal,  // standard output when it is a usable terminal (else as kNone); takes the tty
    kFd,            // fd, as a terminal of the given kind, without tty modes or signal handlers
  };
  Kind kind = Kind::kNone;
  int fd = -1;              // for kFd
  RenderOptions options;    // for kFd
  bool monochrome = false;  // for kFd
  // For kThisTerminal: the model drawn in the middle of a larger terminal.
  bool centre = false;
  int in_fd = STDIN_FILENO;    // the keys
  int err_fd = STDERR_FILENO;  // the plain lines
  // When set, called instead of every timed wait, with its milliseconds.
  std::function<void(int ms)> wait;
};

struct Display {
  ScreenModel model;  // what is drawn
  DisplayOutput output;
  // Set when the display starts.
  bool on = false;             // drawing at all
  bool owns_terminal = false;  // took the tty (modes, signal handlers)
  bool monochrome = false;     // the terminal shows no colours
  bool failed = false;         // a write failed: drawing stopped
  int out_fd = -1;
  RenderOptions options;
  ScreenModel shown;  // what the terminal shows
  bool shown_valid = false;
  int64_t last_refresh_ns = 0;
  // Changes held back by the refresh rule, and calls since they were.
  bool pending = false;
  uint32_t calls_while_pending = 0;
  uint64_t bytes_written = 0;
  // Without a terminal: a line written when the wait for Enter begins.
  std::string batch_prompt;
  // On a terminal: plain lines for the error stream once it is given back.
  std::string kept_messages;
};

// Chooses the terminal as d.output says (taking this process's terminal for
// kThisTerminal) and starts drawing on it; the model is left as it is.
void StartDisplay(Display& d);
// Gives the terminal back, stops drawing and writes the kept messages.
void StopDisplay(Display& d);

// Brings the terminal up to date with the model.
void RefreshDisplay(Display& d);
// RefreshDisplay at most every 33 ms; for the many small changes of a
// progress display.
void RefreshSoon(Display& d);
// For a call that changed nothing: held-back changes still reach the
// terminal (the clock is looked at only every 1024 such calls).
void FlushPendingSlow(Display& d);
inline void FlushPending(Display& d) {
  if (d.pending) [[unlikely]] FlushPendingSlow(d);
}

// Waits ms milliseconds on a terminal (redrawing after a resize); without
// one it returns at once.
void WaitMs(Display& d, int ms);
// Writes the batch prompt, refreshes, and reads keys until Enter (code 13 or
// 10); the end of input counts as Enter.
void WaitForEnterKey(Display& d);

// A text as a plain line: printable ASCII as it is, every other byte as its
// code page 437 glyph (in UTF-8 where the locale is, else its ASCII stand-in).
std::string PlainText(std::string_view text);
// Without a terminal: the plain line written to the error stream now.
void BatchLine(Display& d, std::string_view plain);
// On a terminal: the plain line kept for the error stream.
void KeepMessage(Display& d, std::string_view plain);

}  // namespace platform

#endif  // PLATFORM_DISPLAY_H_
