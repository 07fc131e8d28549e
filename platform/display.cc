/*
 * Keeps a terminal in step with a cell model. StartDisplay resets the state and picks the output;
 * callers then change d.model, and RefreshDisplay renders it against d.shown, the copy of what was
 * last written in full. RefreshSoon and FlushPendingSlow limit how often that happens, and the
 * waits redraw when interrupted. StopDisplay ends drawing and releases the messages held
 * meanwhile.
 */
#include "platform/display.h"

#include <chrono>
#include <cstdlib>

#include "platform/dosfile.h"
#include "platform/glyphs.h"
#include "platform/tty_posix.h"

namespace platform {

namespace {

// During progress the terminal is brought up to date at most this often.
constexpr int64_t kRefreshIntervalNs = 33'000'000;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void UpdateTerminalSize(Display& d) {
  int cols = 0, rows = 0;
  if (d.owns_terminal && TerminalSize(d.out_fd, &cols, &rows)) {
    d.options.cols = cols;
    d.options.rows = rows;
  }
}

// The state of a display that has not started, its model and output kept.
void ClearDisplayState(Display& d) {
  // Whatever is not moved across here is reset, so a batch_prompt or kept message set before
  // StartDisplay is lost.
  Display fresh;
  fresh.model = std::move(d.model);
  fresh.output = std::move(d.output);
  d = std::move(fresh);
}

}  // namespace

void StartDisplay(Display& d) {
  ClearDisplayState(d);
  const DisplayOutput& out = d.output;
  if (out.kind == DisplayOutput::Kind::kFd) {
    d.on = out.fd >= 0;
    d.out_fd = out.fd;
    d.options = out.options;
    d.monochrome = out.monochrome;
  } else if (out.kind == DisplayOutput::Kind::kThisTerminal) {
    TerminalProfile profile = ProfileThisTerminal();
    if (profile.usable) {
      d.on = true;
      d.out_fd = STDOUT_FILENO;
      d.options.color = profile.color;
      d.options.glyphs = profile.glyphs;
      d.options.cols = kScreenCols;
      d.options.rows = 24;
      d.options.centre = out.centre;
      d.owns_terminal = TakeTerminal(STDIN_FILENO, STDOUT_FILENO, profile.alternate_screen);
      // Must follow the setting of owns_terminal, which it tests; if the size cannot be read, the
      // defaults above stay.
      UpdateTerminalSize(d);
      d.monochrome = profile.color == ColorMode::kMono;
    }
  }
}

void StopDisplay(Display& d) {
  // Leaving the full screen gives the user's own screen back.
  if (d.owns_terminal) GiveBackTerminal();
  d.on = false;
  d.owns_terminal = false;
  // Cleared after writing, so a second StopDisplay writes nothing twice.
  if (!d.kept_messages.empty()) WriteAll(d.output.err_fd, d.kept_messages);
  d.kept_messages.clear();
}

void RefreshDisplay(Display& d) {
  if (!d.on || d.failed) return;
  if (TakeResizeFlag()) {
    UpdateTerminalSize(d);
    // After a resize the old frame is no basis for a partial update. This also gets past the
    // version check below, so an unchanged model is still redrawn.
    d.shown_valid = false;
  }
  d.last_refresh_ns = NowNs();
  d.pending = false;
  if (d.shown_valid && d.shown.version == d.model.version) return;
  std::string out;
  RenderFrame(d.shown_valid ? &d.shown : nullptr, d.model, d.options, out);
  if (!WriteAll(d.out_fd, out)) {
    // The display stays on but draws no more: BatchLine remains silent and KeepMessage goes on
    // collecting for StopDisplay.
    d.failed = true;
    return;
  }
  d.bytes_written += out.size();
  d.shown = d.model;
  d.shown_valid = true;
}

void RefreshSoon(Display& d) {
  if (!d.on) return;
  // A change 10 ms after the last refresh is only marked pending; one 40 ms after it is drawn at
  // once.
  if (NowNs() - d.last_refresh_ns >= kRefreshIntervalNs) {
    RefreshDisplay(d);
  } else {
    d.pending = true;
    d.calls_while_pending = 0;
  }
}

void FlushPendingSlow(Display& d) {
  // The low ten bits are zero at call 1024, 2048 and so on; if the interval has not passed by
  // then, the next look at the clock is 1024 calls later.
  if ((++d.calls_while_pending & 1023) != 0) return;
  if (NowNs() - d.last_refresh_ns >= kRefreshIntervalNs) RefreshDisplay(d);
}

void WaitMs(Display& d, int ms) {
  if (d.output.wait) {
    d.output.wait(ms);
    return;
  }
  if (!d.on) return;
  int left = ms;
  while (left > 0) {
    // An interrupted sleep is the chance to redraw after a resize; the loop then goes on with the
    // time still left.
    if (!SleepMs(left, &left)) RefreshDisplay(d);
  }
}

void WaitForEnterKey(Display& d) {
  if (!d.batch_prompt.empty()) WriteAll(d.output.err_fd, d.batch_prompt);
  d.batch_prompt.clear();
  RefreshDisplay(d);
  for (;;) {
    int key = ReadKey(d.output.in_fd);
    if (key == 13 || key == 10 || key == kKeyEnd) return;
    if (key == kKeyInterrupted) RefreshDisplay(d);
  }
}

std::string PlainText(std::string_view text) {
  bool utf8 = LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  std::string out;
  // Unsigned, so that bytes from 128 up do not turn negative in the comparison or the glyph
  // lookup.
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else if (utf8) {
      out += GlyphUtf8(c);
    } else {
      out += GlyphAscii(c);
    }
  }
  return out;
}

void BatchLine(Display& d, std::string_view plain) {
  if (d.on) return;
  std::string line(plain);
  line += '\n';
  WriteAll(d.output.err_fd, line);
}

void KeepMessage(Display& d, std::string_view plain) {
  if (!d.on) return;
  d.kept_messages += plain;
  d.kept_messages += '\n';
}

}  // namespace platform
