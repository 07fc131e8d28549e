#include "platform/tty_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

TEST(TerminalProfile, FromTheEnvironment) {
  struct Case {
    bool tty;
    const char* term;
    const char* no_color;
    bool utf8;
    bool usable, alternate;
    ColorMode color;
    GlyphSet glyphs;
  };
  const Case cases[] = {
      {true, "xterm-256color", nullptr, true, true, true, ColorMode::kColor16, GlyphSet::kUtf8},
      {true, "screen", nullptr, false, true, true, ColorMode::kColor16, GlyphSet::kAscii},
      {true, "tmux-256color", "", true, true, true, ColorMode::kMono, GlyphSet::kUtf8},
      {true, "linux", nullptr, true, true, false, ColorMode::kColor8, GlyphSet::kUtf8},
      {true, "vt100", nullptr, false, true, true, ColorMode::kMono, GlyphSet::kAscii},
      {true, "xterm-mono", nullptr, true, true, true, ColorMode::kMono, GlyphSet::kUtf8},
      {true, "dumb", nullptr, true, false, true, ColorMode::kColor16, GlyphSet::kUtf8},
      {true, "", nullptr, true, false, true, ColorMode::kColor16, GlyphSet::kUtf8},
      {true, nullptr, nullptr, true, false, true, ColorMode::kColor16, GlyphSet::kUtf8},
      {false, "xterm", nullptr, true, false, true, ColorMode::kColor16, GlyphSet::kUtf8},
  };
  for (const Case& c : cases) {
    TerminalProfile p = ProfileTerminal(c.tty, c.term, c.no_color, c.utf8);
    const char* name = c.term ? c.term : "(unset)";
    EXPECT_EQ(p.usable, c.usable) << name;
    EXPECT_EQ(p.alternate_screen, c.alternate) << name;
    EXPECT_EQ(p.color, c.color) << name;
    EXPECT_EQ(p.glyphs, c.glyphs) << name;
  }
}

TEST(ReadKey, BytesThenTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_TRUE(WriteAll(fds[1], "\r\xff"));
  close(fds[1]);
  EXPECT_EQ(ReadKey(fds[0]), 13);
  EXPECT_EQ(ReadKey(fds[0]), 255);
  EXPECT_EQ(ReadKey(fds[0]), kKeyEnd);
  close(fds[0]);
  EXPECT_EQ(ReadKey(fds[0]), kKeyEnd);  // a closed descriptor: an error is the end too
}

TEST(GiveBackTerminal, HarmlessWhenNotTaken) {
  GiveBackTerminal();
  GiveBackTerminal();
  EXPECT_FALSE(TakeResizeFlag());
}

}  // namespace
}  // namespace platform
