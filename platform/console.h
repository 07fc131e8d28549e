// The console of a plain line-by-line program: lines written to standard
// output, and the text colour of the 16-colour PC palette. The colour is an
// ANSI escape sequence only when standard output is a terminal and the
// environment has no NO_COLOR; otherwise nothing but the text is written.
// Once a colour is set, the terminal's normal colour is given back whenever
// the program ends: through RunExitCleanup (normal end, "Runtime error "
// exits) and on the usual terminating signals.
#ifndef PLATFORM_CONSOLE_H_
#define PLATFORM_CONSOLE_H_

#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/pc_color.h"

namespace platform {

// The ANSI sequence that sets foreground colour 0 to 15 of the PC palette.
std::string AnsiForeground(int color);
// The ANSI sequence that gives back the terminal's normal foreground.
inline constexpr std::string_view kAnsiNormalForeground = "\x1b[39m";

// True when colour sequences go to the terminal at fd: it is a terminal and
// NO_COLOR is not set.
bool ConsoleUsesAnsi(int fd);

// Sets the foreground colour of standard output (the background stays) and,
// when a sequence was written, registers RestoreTextColor as the exit
// clean-up and gives the colour back on every ending signal.
void SetTextColor(int color);

// Gives back the normal colour if one was set; harmless otherwise.
void RestoreTextColor();

// Writes text and a line end to standard output. Text may hold any bytes.
void ConsoleLine(std::string_view text);

// Writes what is still pending on standard output; a failed write (now or
// earlier) gives "cannot write to standard output".
Failure FlushConsole();

}  // namespace platform

#endif  // PLATFORM_CONSOLE_H_
