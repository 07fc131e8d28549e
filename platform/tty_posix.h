// The terminal beneath the full screen, on POSIX: telling a terminal from a
// batch job, its kind from TERM and NO_COLOR, keys read raw without echo,
// its size and the resize signal, and giving the terminal back (modes,
// cursor, main screen) however the program ends: normal exit, a
// "Runtime error " exit, and every signal that ends a process by default,
// the crash signals included (signals.h: the terminal is restored, then the
// signal takes its normal course).
#ifndef PLATFORM_TTY_POSIX_H_
#define PLATFORM_TTY_POSIX_H_

#include <cstdint>
#include <string_view>

#include "platform/render.h"

namespace platform {

// What a terminal can do, judged from its environment.
struct TerminalProfile {
  bool usable = false;            // a terminal to draw on at all
  bool alternate_screen = true;   // has a separate screen for full-screen programs
  ColorMode color = ColorMode::kColor16;
  GlyphSet glyphs = GlyphSet::kUtf8;
};

// Judges a terminal from the facts at hand: whether standard output is a
// terminal, TERM, NO_COLOR (set at all counts, as the convention has it)
// and whether the locale is UTF-8. Null pointers stand for unset variables.
TerminalProfile ProfileTerminal(bool output_is_tty, const char* term, const char* no_color,
                                bool utf8_locale);

// ProfileTerminal for this process (standard output and its environment).
TerminalProfile ProfileThisTerminal();

// Takes over the terminal: keys raw and without echo on in_fd (when it is a
// terminal), the enter sequence written to out_fd, the restoring handlers
// installed. Returns false (and changes nothing) when already taken.
bool TakeTerminal(int in_fd, int out_fd, bool alternate_screen);

// Gives the terminal back; harmless when it was not taken. Safe inside a
// signal handler.
void GiveBackTerminal();

// The terminal's size in columns and rows; false when it cannot be told.
bool TerminalSize(int fd, int* cols, int* rows);

// True once after each resize signal.
bool TakeResizeFlag();

inline constexpr int kKeyEnd = -1;          // end of input or a read error
inline constexpr int kKeyInterrupted = -2;  // a signal came first (resize)

// Reads one key byte (0-255) from fd, blocking.
int ReadKey(int fd);

// Sleeps ms milliseconds; returns early with false when a signal came, the
// milliseconds still left in *left.
bool SleepMs(int ms, int* left);

}  // namespace platform

#endif  // PLATFORM_TTY_POSIX_H_
