// The 16 colours of the PC text palette (bit 0 blue, bit 1 green, bit 2 red,
// bit 3 bright) and their one map onto the ANSI colour numbers (bit 0 red,
// bit 2 blue), shared by the console colour and the screen renderer.
#ifndef PLATFORM_PC_COLOR_H_
#define PLATFORM_PC_COLOR_H_

namespace platform {

// PC palette numbers the programs name.
inline constexpr int kColorYellow = 14;

// The ANSI colour number 0 to 7 of a PC colour; the bright bit is dropped.
inline constexpr int AnsiColor(int pc_color) {
  return ((pc_color & 1) << 2) | (pc_color & 2) | ((pc_color & 4) >> 2);
}

// The SGR parameter that sets a PC foreground colour on a 16-colour
// terminal: 30 to 37, or 90 to 97 for the bright half.
inline constexpr int AnsiForegroundCode(int pc_color) { return (pc_color & 8 ? 90 : 30) + AnsiColor(pc_color); }

}  // namespace platform

#endif  // PLATFORM_PC_COLOR_H_
