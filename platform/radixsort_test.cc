// The radix sort against std::stable_sort on the same records: any split of
// the records into spans, any thread count, keys with constant bytes, and
// sequences already in order by the top key byte (sorted group by group) or
// nearly so.
#include "platform/radixsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

struct Case {
  const char* name;
  std::size_t n;
  std::size_t len;
  SortKeyBytes key;
  int value_range;  // key bytes drawn from 0..value_range-1
  int threads;
  // The top key byte of record i of n; none: drawn like the others.
  unsigned char (*top)(std::size_t i, std::size_t n) = nullptr;
  int steps = 0;  // the steps told, where the case fixes them
};

// The top byte in order, in 200 groups of equal size.
unsigned char ManyGroups(std::size_t i, std::size_t n) { return static_cast<unsigned char>(i * 200 / n); }
// Zones as a nodelist gives them: a few groups of very different sizes.
unsigned char Zones(std::size_t i, std::size_t n) {
  return static_cast<unsigned char>(i < n / 2 ? 1 : i < n / 2 + 5 ? 2 : i < n - 1000 ? 3 : 6);
}
unsigned char OneGroup(std::size_t, std::size_t) { return 9; }
// A record each for the first 100 values, then large groups.
unsigned char SingleRecordGroups(std::size_t i, std::size_t n) {
  return static_cast<unsigned char>(i < 100 ? i : 100 + (i - 100) * 100 / (n - 100));
}
// In order, but the top byte falls once: at a record inside the second
// third, or exactly where the second third starts (a thread range boundary
// with three threads).
unsigned char FallsInsideRange(std::size_t i, std::size_t n) {
  const std::size_t at = n / 2 + 123;
  return ManyGroups(i < at ? i : i - at, n);
}
unsigned char FallsAtRangeBoundary(std::size_t i, std::size_t n) {
  const std::size_t at = n / 3;
  return ManyGroups(i < at ? i : i - at, n);
}
unsigned char FallsAtLastRecord(std::size_t i, std::size_t n) { return i + 1 == n ? 0 : Zones(i, n); }

uint64_t KeyOf(const unsigned char* r, const SortKeyBytes& key) {
  uint64_t k = 0;
  for (int i = 0; i < key.count; ++i) k = (k << 8) | r[key.at[i]];
  return k;
}

// The records as texts, one per record, for a readable comparison.
std::vector<std::string> Texts(const unsigned char* p, std::size_t n, std::size_t len) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(reinterpret_cast<const char*>(p + i * len), len);
  return out;
}

TEST(RadixSortRecords, MatchesStableSort) {
  const SortKeyBytes index_key{5, {0, 2, 1, 4, 3}};
  const Case cases[] = {
      {"no records", 0, 12, index_key, 256, 4},
      {"one record", 1, 12, index_key, 256, 4},
      {"index records, one thread", 100000, 12, index_key, 256, 1},
      {"index records, two threads", 100000, 12, index_key, 256, 2},
      {"index records, many threads", 300000, 12, index_key, 256, 15},
      {"many equal keys", 200000, 12, index_key, 3, 7},
      {"all keys equal", 70000, 12, index_key, 1, 3},
      {"odd record length", 90000, 7, SortKeyBytes{3, {6, 0, 3}}, 256, 4},
      {"eight key bytes", 80000, 16, SortKeyBytes{8, {15, 14, 13, 12, 11, 10, 9, 8}}, 256, 5},
      // In order by the top byte: no step for it.
      {"many groups, one thread", 100000, 12, index_key, 256, 1, ManyGroups, 4},
      {"many groups, two threads", 200000, 12, index_key, 256, 2, ManyGroups, 4},
      {"many groups, three threads", 200000, 12, index_key, 256, 3, ManyGroups, 4},
      {"many groups, eight threads", 300000, 12, index_key, 256, 8, ManyGroups, 4},
      {"zones, eight threads", 300000, 12, index_key, 256, 8, Zones, 4},
      {"zones, equal keys in groups", 200000, 12, index_key, 3, 3, Zones, 4},
      {"zones, nothing else differs", 150000, 12, index_key, 1, 3, Zones, 1},
      {"one group", 150000, 12, index_key, 256, 3, OneGroup, 4},
      {"groups of one record only", 250, 12, index_key, 256, 2, SingleRecordGroups, 4},
      {"groups of one record, then large", 200000, 12, index_key, 256, 8, SingleRecordGroups, 4},
      {"groups, one key byte", 100000, 12, SortKeyBytes{1, {0}}, 256, 2, ManyGroups, 1},
      {"groups, odd record length", 90000, 7, SortKeyBytes{3, {6, 0, 3}}, 256, 3, ManyGroups, 2},
      // Not in order by the top byte: a step for it as for any byte.
      {"falls inside a range, three threads", 200000, 12, index_key, 256, 3, FallsInsideRange, 5},
      {"falls inside the range, one thread", 100000, 12, index_key, 256, 1, FallsInsideRange, 5},
      {"falls at a range boundary, three threads", 200000, 12, index_key, 256, 3, FallsAtRangeBoundary, 5},
      {"falls at the last record, eight threads", 300000, 12, index_key, 256, 8, FallsAtLastRecord, 5},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> records(c.n * c.len);
    for (std::size_t i = 0; i < c.n; ++i) {
      unsigned char* r = records.data() + i * c.len;
      for (std::size_t j = 0; j < c.len; ++j) r[j] = static_cast<unsigned char>(rng());
      for (int j = 0; j < c.key.count; ++j) r[c.key.at[j]] = static_cast<unsigned char>(rng() % c.value_range);
      if (c.top) r[c.key.at[0]] = c.top(i, c.n);
      // The record's number in its non-key bytes shows whether equal keys kept their order.
      if (c.len >= 12) std::memcpy(r + c.len - 4, &i, 4);
    }
    // Spans of random lengths, some empty.
    std::vector<RecordSpan> spans;
    for (std::size_t at = 0; at < c.n || spans.empty();) {
      std::size_t take = std::min<std::size_t>(c.n - at, rng() % 40000);
      spans.push_back({records.data() + at * c.len, take});
      at += take;
      if (c.n == 0) break;
    }
    std::vector<std::size_t> order(c.n);
    for (std::size_t i = 0; i < c.n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      return KeyOf(records.data() + x * c.len, c.key) < KeyOf(records.data() + y * c.len, c.key);
    });
    std::vector<unsigned char> expected(c.n * c.len);
    for (std::size_t i = 0; i < c.n; ++i)
      std::memcpy(expected.data() + i * c.len, records.data() + order[i] * c.len, c.len);

    std::vector<unsigned char> a(c.n * c.len + 1), b(c.n * c.len + 1);
    int steps = 0, last_total = 0, released_after = -1;
    struct Seen {
      int* steps;
      int* total;
      int* released_after;
    } seen{&steps, &last_total, &released_after};
    RadixProgress progress;
    progress.context = &seen;
    progress.step = [](void* ctx, int done, int total) {
      auto* s = static_cast<Seen*>(ctx);
      EXPECT_EQ(done, *s->steps + 1);
      *s->steps = done;
      *s->total = total;
    };
    progress.spans_read = [](void* ctx) {
      auto* s = static_cast<Seen*>(ctx);
      *s->released_after = *s->steps;
    };
    unsigned char* out = RadixSortRecords(spans, c.len, c.key, a.data(), b.data(), c.threads, progress);
    ASSERT_TRUE(out == a.data() || out == b.data());
    EXPECT_EQ(Texts(out, c.n, c.len), Texts(expected.data(), c.n, c.len));
    EXPECT_EQ(steps, last_total);
    EXPECT_GE(steps, 1);
    if (c.steps != 0) {
      EXPECT_EQ(steps, c.steps);
    }
    // Only the first step reads the spans: they can go before the second.
    EXPECT_EQ(released_after, 0);
    // The second buffer may be the records' own memory, given as one span
    // (as the sorter sorts a run in place).
    std::vector<unsigned char> own(records);
    own.resize(c.n * c.len + 1);
    const std::vector<RecordSpan> one{{own.data(), c.n}};
    unsigned char* in_own = RadixSortRecords(one, c.len, c.key, a.data(), own.data(), c.threads);
    EXPECT_EQ(Texts(in_own, c.n, c.len), Texts(expected.data(), c.n, c.len)) << "sorted into the records' memory";
  }
}

}  // namespace
}  // namespace platform
