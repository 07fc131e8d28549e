#include "platform/radixsort.h"

#include <algorithm>
#include <array>
#include <barrier>
#include <cstring>
#include <thread>

#include "platform/signals.h"

namespace platform {

namespace {

using Histogram = std::array<std::size_t, 256>;

// Fewer records than this to a thread are not worth starting it.
constexpr std::size_t kRecordsPerThread = 32 * 1024;

// The records [lo, hi) of the sequence, as pieces of contiguous records.
template <typename Visit>
void VisitRange(const std::vector<RecordSpan>& spans, std::size_t len, std::size_t lo, std::size_t hi,
                Visit visit) {
  std::size_t base = 0;
  for (const RecordSpan& s : spans) {
    const std::size_t end = base + s.count;
    if (end > lo && base < hi) {
      const std::size_t from = std::max(lo, base) - base;
      const std::size_t to = std::min(hi, end) - base;
      visit(s.data + from * len, to - from);
    }
    base = end;
    if (base >= hi) break;
  }
}

struct Sort {
  std::size_t n = 0;
  std::size_t len = 0;
  int threads = 1;
  SortKeyBytes key;
  std::vector<RecordSpan> first;                    // the spans, read in the first step
  std::vector<std::array<Histogram, 8>> all_counts;  // per thread: every key byte over its range
  std::vector<int> steps;                           // key byte numbers (0 least significant) that differ
  std::vector<Histogram> counts;                    // per thread: the step's byte
  std::vector<Histogram> next;                      // per thread: where its next record of each value goes
  unsigned char* buffers[2] = {nullptr, nullptr};
  RadixProgress progress;
};

std::size_t RangeBegin(const Sort& s, int t) { return s.n * static_cast<std::size_t>(t) / s.threads; }

std::size_t BytePosition(const Sort& s, int b) { return s.key.at[s.key.count - 1 - b]; }

// After the first count: the key bytes in which the records differ.
void ChooseSteps(Sort& s) {
  for (int b = 0; b < s.key.count; ++b) {
    Histogram total{};
    for (const auto& per_thread : s.all_counts)
      for (int d = 0; d < 256; ++d) total[d] += per_thread[b][d];
    if (std::none_of(total.begin(), total.end(), [&](std::size_t c) { return c == s.n; })) s.steps.push_back(b);
  }
}

// The place of each thread's first record of each value: all smaller values
// first, then the same value's records of the earlier threads.
void PlaceRecords(Sort& s) {
  std::size_t sum = 0;
  for (int d = 0; d < 256; ++d)
    for (int t = 0; t < s.threads; ++t) {
      s.next[t][d] = sum;
      sum += s.counts[t][d];
    }
}

// Moves the records of [lo, hi) to their places for the byte at `at`.
// Records of a length known here are copied by fixed-size copies the
// compiler does inline.
template <std::size_t kLen>
void Scatter(const std::vector<RecordSpan>& from, std::size_t len, std::size_t lo, std::size_t hi, std::size_t at,
             unsigned char* to, Histogram& place) {
  const std::size_t n = kLen != 0 ? kLen : len;
  VisitRange(from, n, lo, hi, [&](const unsigned char* p, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k, p += n) std::memcpy(to + place[p[at]]++ * n, p, n);
  });
}

void ScatterAny(const std::vector<RecordSpan>& from, std::size_t len, std::size_t lo, std::size_t hi,
                std::size_t at, unsigned char* to, Histogram& place) {
  switch (len) {
    case 4: return Scatter<4>(from, len, lo, hi, at, to, place);
    case 8: return Scatter<8>(from, len, lo, hi, at, to, place);
    case 12: return Scatter<12>(from, len, lo, hi, at, to, place);
    case 16: return Scatter<16>(from, len, lo, hi, at, to, place);
    case 24: return Scatter<24>(from, len, lo, hi, at, to, place);
    case 32: return Scatter<32>(from, len, lo, hi, at, to, place);
    default: return Scatter<0>(from, len, lo, hi, at, to, place);
  }
}

void Worker(Sort& s, int t, std::barrier<>& sync) {
  const std::size_t lo = RangeBegin(s, t), hi = RangeBegin(s, t + 1), len = s.len;
  std::array<Histogram, 8>& mine = s.all_counts[t];
  std::size_t positions[8];
  for (int b = 0; b < s.key.count; ++b) positions[b] = BytePosition(s, b);
  VisitRange(s.first, len, lo, hi, [&](const unsigned char* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, p += len)
      for (int b = 0; b < s.key.count; ++b) ++mine[b][p[positions[b]]];
  });
  sync.arrive_and_wait();
  if (t == 0) ChooseSteps(s);
  sync.arrive_and_wait();
  const int total = static_cast<int>(s.steps.size());
  for (int i = 0; i < total; ++i) {
    const std::size_t at = BytePosition(s, s.steps[i]);
    const std::vector<RecordSpan> single{{s.buffers[(i + 1) % 2], s.n}};
    const std::vector<RecordSpan>& from = i == 0 ? s.first : single;
    unsigned char* to = s.buffers[i % 2];
    if (i == 0) {
      s.counts[t] = mine[s.steps[0]];
    } else {
      Histogram& c = s.counts[t];
      c.fill(0);
      VisitRange(from, len, lo, hi, [&](const unsigned char* p, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k, p += len) ++c[p[at]];
      });
    }
    sync.arrive_and_wait();
    if (t == 0) PlaceRecords(s);
    sync.arrive_and_wait();
    ScatterAny(from, len, lo, hi, at, to, s.next[t]);
    sync.arrive_and_wait();
    if (t == 0) {
      if (i == 0 && s.progress.spans_read) s.progress.spans_read(s.progress.context);
      if (s.progress.step) s.progress.step(s.progress.context, i + 1, total);
    }
  }
}

}  // namespace

unsigned char* RadixSortRecords(const std::vector<RecordSpan>& in, std::size_t record_len,
                                const SortKeyBytes& key, unsigned char* a, unsigned char* b, int threads,
                                const RadixProgress& progress) {
  Sort s;
  for (const RecordSpan& span : in) s.n += span.count;
  s.len = record_len;
  s.key = key;
  s.key.count = std::min<uint8_t>(key.count, 8);
  s.first = in;
  s.progress = progress;
  s.buffers[0] = a;
  s.buffers[1] = b;
  const std::size_t useful = std::max<std::size_t>(1, s.n / kRecordsPerThread);
  s.threads = static_cast<int>(std::clamp<std::size_t>(useful, 1, static_cast<std::size_t>(std::max(threads, 1))));
  s.all_counts.assign(s.threads, {});
  s.counts.assign(s.threads, {});
  s.next.assign(s.threads, {});

  std::barrier<> sync(s.threads);
  std::vector<std::thread> others;
  for (int t = 1; t < s.threads; ++t) others.emplace_back([&s, &sync, t] {
    UseSignalStackOnThisThread();
    Worker(s, t, sync);
  });
  Worker(s, 0, sync);
  for (std::thread& th : others) th.join();

  if (s.steps.empty()) {
    // Already in order: the sequence itself is the result.
    unsigned char* to = a;
    for (const RecordSpan& span : in) {
      if (span.count > 0) std::memcpy(to, span.data, span.count * record_len);
      to += span.count * record_len;
    }
    if (progress.spans_read) progress.spans_read(progress.context);
    if (progress.step) progress.step(progress.context, 1, 1);
    return a;
  }
  return s.buffers[(s.steps.size() - 1) % 2];
}

}  // namespace platform
