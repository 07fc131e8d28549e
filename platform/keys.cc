#include "platform/keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// How long the rest of an escape sequence may lag behind its Esc.
constexpr int kEscapeWaitMs = 40;

Key Of(KeyKind kind) { return Key{kind, 0}; }

// The key of a final byte after "ESC [" or "ESC O" with no number.
Key FinalKey(char c) {
  switch (c) {
    case 'A': return Of(KeyKind::kUp);
    case 'B': return Of(KeyKind::kDown);
    case 'C': return Of(KeyKind::kRight);
    case 'D': return Of(KeyKind::kLeft);
    case 'H': return Of(KeyKind::kHome);
    case 'F': return Of(KeyKind::kEnd);
    case 'P': return Of(KeyKind::kF1);
    default: return Of(KeyKind::kNone);
  }
}

// The key of "ESC [ n ~".
Key TildeKey(int n) {
  switch (n) {
    case 1: case 7: return Of(KeyKind::kHome);
    case 4: case 8: return Of(KeyKind::kEnd);
    case 5: return Of(KeyKind::kPageUp);
    case 6: return Of(KeyKind::kPageDown);
    case 11: return Of(KeyKind::kF1);
    default: return Of(KeyKind::kNone);
  }
}

}  // namespace

Key DecodeKey(std::string_view b, std::size_t* used) {
  *used = 0;
  if (b.empty()) return Of(KeyKind::kNone);
  const unsigned char c = static_cast<unsigned char>(b[0]);
  if (c != 0x1b) {
    *used = 1;
    if (c == 13 || c == 10) return Of(KeyKind::kEnter);
    if (c == 127 || c == 8) return Of(KeyKind::kBackspace);
    return Key{KeyKind::kChar, c};
  }
  if (b.size() < 2) return Of(KeyKind::kNone);  // Esc, or a sequence begun
  if (b[1] == 'O') {
    if (b.size() < 3) return Of(KeyKind::kNone);
    *used = 3;
    return FinalKey(b[2]);
  }
  if (b[1] != '[') {  // Esc followed by a key of its own
    *used = 1;
    return Of(KeyKind::kEsc);
  }
  // ESC [ then parameters (digits and ';'), then a final byte; the Linux
  // console's F1 is ESC [ [ A.
  if (b.size() >= 3 && b[2] == '[') {
    if (b.size() < 4) return Of(KeyKind::kNone);
    *used = 4;
    return b[3] == 'A' ? Of(KeyKind::kF1) : Of(KeyKind::kNone);
  }
  int first = -1;
  bool in_first = true;
  for (std::size_t i = 2; i < b.size(); ++i) {
    const char d = b[i];
    if (d >= '0' && d <= '9') {
      if (in_first) first = (first < 0 ? 0 : first * 10) + (d - '0');
      if (first > 1000) first = 1000;
      continue;
    }
    if (d == ';') {
      in_first = false;
      continue;
    }
    *used = i + 1;
    if (d == '~') return TildeKey(first);
    return FinalKey(d);
  }
  return Of(KeyKind::kNone);  // the sequence goes on
}

Key NextKey(KeyReader& r, int wait_ms) {
  for (;;) {
    std::size_t used = 0;
    if (!r.pending.empty()) {
      Key k = DecodeKey(r.pending, &used);
      if (used > 0) {
        r.pending.erase(0, used);
        if (k.kind == KeyKind::kNone) continue;  // an unknown sequence
        return k;
      }
    }
    if (r.ended) {
      if (!r.pending.empty()) {
        r.pending.clear();
        return Of(KeyKind::kEsc);
      }
      return Of(KeyKind::kEndOfInput);
    }
    // A sequence begun waits only a little for its rest; then it was Esc.
    const bool begun = !r.pending.empty();
    struct pollfd p {r.fd, POLLIN, 0};
    const int ready = poll(&p, 1, begun ? kEscapeWaitMs : wait_ms);
    if (ready < 0) {
      if (errno == EINTR) return Of(KeyKind::kResize);
      r.ended = true;
      continue;
    }
    if (ready == 0) {
      if (!begun) return Of(KeyKind::kNone);
      r.pending.erase(0, 1);
      return Of(KeyKind::kEsc);
    }
    char buf[64];
    const ssize_t n = ::read(r.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return Of(KeyKind::kResize);
    if (n <= 0) {
      r.ended = true;
      continue;
    }
    r.pending.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace platform
