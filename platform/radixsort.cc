#include "platform/radixsort.h"

#include <algorithm>
#include <array>
#include <barrier>
#include <cstring>
#include <thread>
#include <utility>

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

// What the first count saw of the top key byte over a thread's range.
struct TopByteRun {
  bool any = false;       // the range holds records
  bool in_order = true;   // the top byte never decreases within it
  unsigned char first = 0, last = 0;
};

struct Sort {
  std::size_t n = 0;
  std::size_t len = 0;
  int threads = 1;
  SortKeyBytes key;
  std::vector<RecordSpan> first;                    // the spans, read in the first step
  std::vector<std::array<Histogram, 8>> all_counts;  // per thread: every key byte over its range
  std::vector<int> steps;                           // key byte numbers (0 least significant) to sort by
  std::vector<TopByteRun> top_runs;                 // per thread
  // The groups sorted each on its own: where the sequence is in order by
  // the top key byte and that byte differs, the records of each of its
  // values, and no step is done for the top byte; else all the records.
  std::vector<std::size_t> group_begin;              // sequence position of each group, then n
  std::vector<std::size_t> first_group;              // per thread: the first group its range reaches
  std::vector<std::vector<Histogram>> counts;        // per thread, per group it reaches: the step's byte
  std::vector<std::vector<Histogram>> next;          // the same: where its next record of each value goes
  unsigned char* buffers[2] = {nullptr, nullptr};
  RadixProgress progress;
};

std::size_t RangeBegin(const Sort& s, int t) { return s.n * static_cast<std::size_t>(t) / s.threads; }

std::size_t BytePosition(const Sort& s, int b) { return s.key.at[s.key.count - 1 - b]; }

// Whether the whole sequence is in order by the top key byte: each range
// is, and no range starts below where the one before it ended.
bool InOrderByTopByte(const Sort& s) {
  const TopByteRun* before = nullptr;
  for (const TopByteRun& r : s.top_runs) {
    if (!r.any) continue;
    if (!r.in_order || (before && r.first < before->last)) return false;
    before = &r;
  }
  return true;
}

// The groups from where each begins, and the groups each thread's range
// reaches.
void SetGroups(Sort& s, std::vector<std::size_t> begin) {
  s.group_begin = std::move(begin);
  s.group_begin.push_back(s.n);
  const std::size_t groups = s.group_begin.size() - 1;
  s.first_group.assign(s.threads, 0);
  for (int t = 0; t < s.threads; ++t) {
    const std::size_t lo = RangeBegin(s, t), hi = RangeBegin(s, t + 1);
    std::size_t g = 0;
    while (g < groups && s.group_begin[g + 1] <= lo) ++g;
    std::size_t last = g;
    while (last < groups && s.group_begin[last] < hi) ++last;
    s.first_group[t] = g;
    s.counts[t].assign(last - g, {});
    s.next[t].assign(last - g, {});
  }
}

// After the first count: the key bytes in which the records differ, less
// the top byte where the sequence is already in order by it.
void ChooseSteps(Sort& s) {
  const int top = s.key.count - 1;
  std::vector<std::size_t> begin{0};
  for (int b = 0; b < s.key.count; ++b) {
    Histogram total{};
    for (const auto& per_thread : s.all_counts)
      for (int d = 0; d < 256; ++d) total[d] += per_thread[b][d];
    if (std::any_of(total.begin(), total.end(), [&](std::size_t c) { return c == s.n; })) continue;
    if (b == top && InOrderByTopByte(s)) {
      // One group for each value, in the order of the values.
      begin.clear();
      std::size_t at = 0;
      for (int d = 0; d < 256; ++d)
        if (total[d] > 0) {
          begin.push_back(at);
          at += total[d];
        }
    } else {
      s.steps.push_back(b);
    }
  }
  SetGroups(s, std::move(begin));
}

// The place of each thread's first record of each value in each group:
// from the group's start, all smaller values first, then the same value's
// records of the earlier threads.
void PlaceRecords(Sort& s) {
  std::vector<std::pair<int, std::size_t>> reach;  // the threads that reach the group, and its number in theirs
  for (std::size_t g = 0; g + 1 < s.group_begin.size(); ++g) {
    reach.clear();
    for (int t = 0; t < s.threads; ++t) {
      const std::size_t j = g - s.first_group[t];
      if (g >= s.first_group[t] && j < s.counts[t].size()) reach.push_back({t, j});
    }
    std::size_t sum = s.group_begin[g];
    for (int d = 0; d < 256; ++d)
      for (const auto& [t, j] : reach) {
        s.next[t][j][d] = sum;
        sum += s.counts[t][j][d];
      }
  }
}

// The part of [lo, hi) in the thread's j-th group.
std::pair<std::size_t, std::size_t> GroupPart(const Sort& s, int t, std::size_t j, std::size_t lo, std::size_t hi) {
  const std::size_t g = s.first_group[t] + j;
  return {std::max(lo, s.group_begin[g]), std::min(hi, s.group_begin[g + 1])};
}

// Counts the byte at `at` of [lo, hi) into c.
void CountByte(const std::vector<RecordSpan>& from, std::size_t len, std::size_t lo, std::size_t hi,
               std::size_t at, Histogram& c) {
  VisitRange(from, len, lo, hi, [&](const unsigned char* p, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k, p += len) ++c[p[at]];
  });
}

// A thread's counts per group for the first step: the first count already
// holds the byte over the whole range, so the largest part is what the
// others leave of it.
void CountFirstStep(Sort& s, int t, std::size_t lo, std::size_t hi, std::size_t at, const Histogram& whole) {
  std::vector<Histogram>& gc = s.counts[t];
  std::size_t largest = 0;
  for (std::size_t j = 0; j < gc.size(); ++j) {
    const auto [a, b] = GroupPart(s, t, j, lo, hi);
    const auto [la, lb] = GroupPart(s, t, largest, lo, hi);
    if (b - a > lb - la) largest = j;
  }
  Histogram rest = whole;
  for (std::size_t j = 0; j < gc.size(); ++j) {
    if (j == largest) continue;
    const auto [a, b] = GroupPart(s, t, j, lo, hi);
    gc[j].fill(0);
    CountByte(s.first, s.len, a, b, at, gc[j]);
    for (int d = 0; d < 256; ++d) rest[d] -= gc[j][d];
  }
  if (!gc.empty()) gc[largest] = rest;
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
  // The top key byte is watched on the way: is the range in order by it?
  TopByteRun& run = s.top_runs[t];
  const std::size_t top_at = s.key.count > 0 ? BytePosition(s, s.key.count - 1) : 0;
  bool in_order = true;
  unsigned char last = 0;
  if (s.key.count > 0 && hi > lo)
    VisitRange(s.first, len, lo, lo + 1, [&](const unsigned char* p, std::size_t) { run.first = last = p[top_at]; });
  VisitRange(s.first, len, lo, hi, [&](const unsigned char* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, p += len) {
      for (int b = 0; b < s.key.count; ++b) ++mine[b][p[positions[b]]];
      in_order &= p[top_at] >= last;
      last = p[top_at];
    }
  });
  run.any = s.key.count > 0 && hi > lo;
  run.in_order = in_order;
  run.last = last;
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
      CountFirstStep(s, t, lo, hi, at, mine[s.steps[0]]);
    } else if (s.threads == 1 && s.counts[t].size() == 1) {
      // One thread, one group: its counts are the first count's, whatever
      // order the records stand in now.
      s.counts[t][0] = mine[s.steps[i]];
    } else {
      for (std::size_t j = 0; j < s.counts[t].size(); ++j) {
        const auto [a, b] = GroupPart(s, t, j, lo, hi);
        s.counts[t][j].fill(0);
        CountByte(from, len, a, b, at, s.counts[t][j]);
      }
    }
    sync.arrive_and_wait();
    if (t == 0) PlaceRecords(s);
    sync.arrive_and_wait();
    for (std::size_t j = 0; j < s.next[t].size(); ++j) {
      const auto [a, b] = GroupPart(s, t, j, lo, hi);
      ScatterAny(from, len, a, b, at, to, s.next[t][j]);
    }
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
  s.top_runs.assign(s.threads, {});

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
