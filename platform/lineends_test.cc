#include "platform/lineends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

// The answers byte by byte, to hold the block-wise ones against.
std::size_t CountSlowly(std::string_view t) {
  std::size_t n = 0;
  for (char c : t) n += c == '\n';
  return n;
}
std::size_t PassSlowly(std::string_view t, std::size_t n) {
  std::size_t pos = 0;
  for (; n > 0; --n) {
    const std::size_t lf = t.find('\n', pos);
    if (lf == std::string_view::npos) return std::string_view::npos;
    pos = lf + 1;
  }
  return pos;
}
bool CrLfSlowly(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) return false;
    if (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n')) return false;
  }
  return t.empty() || t.back() == '\n';
}

// Texts are taken 64 bytes a block, the rest byte by byte: lines of every
// length around a block, every start within one, and a fault (a lone CR, a
// lone LF) at every place, the block edges among them.
TEST(LineEndsTest, BlockwiseAnswersAreTheBytewiseOnes) {
  for (std::size_t line : {1, 2, 3, 31, 62, 63, 64, 65, 127, 200}) {
    std::string text = "#";  // a start off the block edge for at == 1
    for (int i = 0; text.size() < 700; ++i) text += std::string(line - 1, static_cast<char>('a' + i % 26)) + "\r\n";
    for (std::size_t at : {0, 1}) {
      const std::string_view t = std::string_view(text).substr(at);
      for (std::size_t len = 0; len <= t.size(); len += (len < 200 ? 1 : 13)) {
        const std::string_view part = t.substr(0, len);
        ASSERT_EQ(CountLineFeeds(part), CountSlowly(part)) << line << " " << at << " " << len;
        for (std::size_t n = 0; n <= CountSlowly(part) + 1; ++n)
          ASSERT_EQ(PassLineFeeds(part, n), PassSlowly(part, n)) << line << " " << len << " " << n;
        ASSERT_EQ(EveryLineEndsCrLf(part), CrLfSlowly(part)) << line << " " << at << " " << len;
        bool crlf = false;
        ASSERT_EQ(CrLfLinesBefore(part, '#', &crlf), std::min(part.size(), part.find('#'))) << line << " " << len;
        ASSERT_EQ(crlf, CrLfSlowly(part.substr(0, part.find('#')))) << line << " " << at << " " << len;
      }
    }
    const std::string good = text.substr(1);
    ASSERT_TRUE(EveryLineEndsCrLf(good)) << line;
    for (std::size_t k = 0; k < good.size(); ++k) {
      for (char c : {'\r', '\n', 'x'}) {
        std::string bad = good;
        bad[k] = c;
        ASSERT_EQ(EveryLineEndsCrLf(bad), CrLfSlowly(bad)) << line << " " << k << " " << int{c};
        // A stop byte at every place, a fault before or after it or none.
        std::string stopped = bad;
        stopped[(k * 7) % stopped.size()] = '\x1a';
        bool crlf = false;
        const std::size_t size = CrLfLinesBefore(stopped, '\x1a', &crlf);
        ASSERT_EQ(size, stopped.find('\x1a')) << line << " " << k;
        ASSERT_EQ(crlf, CrLfSlowly(std::string_view(stopped).substr(0, size))) << line << " " << k << " " << int{c};
      }
    }
  }
  bool crlf = false;
  EXPECT_EQ(CrLfLinesBefore(std::string_view(), '\x1a', &crlf), 0u);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(CrLfLinesBefore("\x1a\n", '\x1a', &crlf), 0u);
  EXPECT_TRUE(crlf);
  EXPECT_TRUE(EveryLineEndsCrLf(""));
  EXPECT_FALSE(EveryLineEndsCrLf("\n"));
  EXPECT_FALSE(EveryLineEndsCrLf("\r"));
  EXPECT_EQ(PassLineFeeds("", 0), 0u);
  EXPECT_EQ(PassLineFeeds(std::string_view(), 0), 0u);
  EXPECT_EQ(PassLineFeeds("", 1), std::string_view::npos);
}

}  // namespace
}  // namespace platform
