// The keys of a full-screen program read from a terminal: plain bytes and
// the escape sequences that terminals send for the cursor keys, PgUp and
// PgDn, Home and End and F1 (xterm, VT220 and the Linux console forms,
// modifiers ignored), turned into one key each. The decoding is pure, over
// the bytes read so far; the reader waits a little after a lone Esc to tell
// the Esc key from the start of a sequence.
#ifndef PLATFORM_KEYS_H_
#define PLATFORM_KEYS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class KeyKind {
  kNone,       // nothing yet (the wait ran out)
  kChar,       // a plain byte: Key::ch
  kEnter,
  kEsc,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kF1,
  kResize,     // a signal came (the terminal's size may have changed)
  kEndOfInput,
};

struct Key {
  KeyKind kind = KeyKind::kNone;
  unsigned char ch = 0;
  bool operator==(const Key&) const = default;
};

// The first key of bytes and how many bytes it takes; *used 0 when bytes
// only begin an escape sequence (more may follow). An escape sequence not
// known is taken whole and gives kNone.
Key DecodeKey(std::string_view bytes, std::size_t* used);

// Reads keys from a terminal descriptor.
struct KeyReader {
  int fd = 0;
  std::string pending;
  bool ended = false;
};

// The next key: waits up to wait_ms (-1 for ever) for one; kNone when
// none came, kResize when a signal cut the wait.
Key NextKey(KeyReader& reader, int wait_ms);

}  // namespace platform

#endif  // PLATFORM_KEYS_H_
