#include "strcomp/line_ends.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace strcomp {
namespace {

// The places NextLineEnd gives one after another are those of the byte in
// [start, limit), in order, and then limit, whatever the spacing, wherever
// the 64-byte steps fall and whatever lies at and past limit.
TEST(LineEnds, GivesEveryPlaceOfTheByteBeforeTheLimit) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const std::size_t size = random() % 700;
    std::vector<char> bytes(size + 80);
    const int density = 1 + static_cast<int>(random() % 80);
    for (char& c : bytes) c = random() % density == 0 ? '\r' : (random() % 9 == 0 ? '\n' : 'x');
    const char byte = round % 2 ? '\r' : '\n';
    const std::size_t start = size ? random() % (size + 1) : 0;
    const char* const limit = bytes.data() + size;  // the bytes past it hold the byte too, now and then
    std::vector<const char*> want;
    for (const char* p = bytes.data() + start; p < limit; ++p)
      if (*p == byte) want.push_back(p);
    want.push_back(limit);
    LineEnds e;
    StartLineEnds(e, bytes.data() + start, limit, byte);
    std::vector<const char*> got;
    for (;;) {
      got.push_back(NextLineEnd(e));
      if (got.back() == limit || got.size() > want.size()) break;
    }
    ASSERT_EQ(got, want) << "size " << size << ", start " << start;
    EXPECT_EQ(NextLineEnd(e), limit);  // and stays there
  }
}

}  // namespace
}  // namespace strcomp
