/*
 * Checks the pure decoder on whole, cut and unknown sequences, then the reader over a pipe, where
 * waiting and end of input matter.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

TEST(DecodeKey, BytesAndSequences) {
  struct Case {
    std::string bytes;
    Key want;
    std::size_t used;
  } cases[] = {
      {"q", {KeyKind::kChar, 'q'}, 1},
      {"/x", {KeyKind::kChar, '/'}, 1},
      {"\r", {KeyKind::kEnter, 0}, 1},
      {"\n", {KeyKind::kEnter, 0}, 1},
      {"\x7f", {KeyKind::kBackspace, 0}, 1},
      {"\x08", {KeyKind::kBackspace, 0}, 1},
      {"\x1b[A", {KeyKind::kUp, 0}, 3},
      {"\x1bOB", {KeyKind::kDown, 0}, 3},
      {"\x1b[1;5C", {KeyKind::kRight, 0}, 6},  // a modifier is ignored
      {"\x1b[D", {KeyKind::kLeft, 0}, 3},
      {"\x1b[5~", {KeyKind::kPageUp, 0}, 4},
      {"\x1b[6~x", {KeyKind::kPageDown, 0}, 4},
      {"\x1b[H", {KeyKind::kHome, 0}, 3},
      {"\x1b[1~", {KeyKind::kHome, 0}, 4},
      {"\x1b[F", {KeyKind::kEnd, 0}, 3},
      {"\x1b[4~", {KeyKind::kEnd, 0}, 4},
      {"\x1bOP", {KeyKind::kF1, 0}, 3},
      {"\x1b[11~", {KeyKind::kF1, 0}, 5},
      {"\x1b[[A", {KeyKind::kF1, 0}, 4},
      {"\x1b[99~", {KeyKind::kNone, 0}, 5},  // unknown: taken whole
      {"\x1bq", {KeyKind::kEsc, 0}, 1},      // Esc, then a key of its own
      {"\x1b", {KeyKind::kNone, 0}, 0},      // not yet told
      {"\x1b[", {KeyKind::kNone, 0}, 0},
      {"\x1b[1;5", {KeyKind::kNone, 0}, 0},
  };
  for (const Case& c : cases) {
    // The trace drops the first byte, so a leading Esc is not printed raw. Each case has at least
    // one byte, which substr(1) needs.
    SCOPED_TRACE(c.bytes.substr(1));
    std::size_t used = 99;
    EXPECT_EQ(DecodeKey(c.bytes, &used), c.want);
    EXPECT_EQ(used, c.used);
  }
}

TEST(NextKey, LoneEscAfterItsWaitAndTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  KeyReader r;
  r.fd = fds[0];
  // One write brings Down, 'j' and a lone Esc; the first NextKey reads all five bytes and the next
  // calls work from pending.
  ASSERT_EQ(write(fds[1], "\x1b[Bj\x1b", 5), 5);
  EXPECT_EQ(NextKey(r, 0).kind, KeyKind::kDown);
  EXPECT_EQ(NextKey(r, 0), (Key{KeyKind::kChar, 'j'}));
  // The wait of 0 does not apply here: a begun sequence gets kEscapeWaitMs, then counts as Esc.
  EXPECT_EQ(NextKey(r, 0).kind, KeyKind::kEsc);  // nothing followed it
  EXPECT_EQ(NextKey(r, 0).kind, KeyKind::kNone);
  close(fds[1]);
  // With the write end closed, read returns 0, so even an endless wait comes back.
  EXPECT_EQ(NextKey(r, -1).kind, KeyKind::kEndOfInput);
  close(fds[0]);
}

}  // namespace
}  // namespace platform
