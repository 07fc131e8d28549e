/*
 * Cuts scanned records into runs of equal zone and net, then gives the means to order them with
 * little copying. FindNetRuns comes first and may refuse, leaving the caller to sort another way;
 * OrderNetRuns then brings the runs of a key together. For each key, KeyInNodeOrder tells whether
 * its runs can be used as they stand, and SortKeyRecords is the fallback. Runs point into the
 * spans' memory, so that must outlive them.
 */
#include "kelmorn/netruns.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/endian.h"
#include "platform/signals.h"

namespace kelmorn {

namespace {

constexpr std::size_t kLen = formats::kIndexRecordSize;
// Fewer records than this to a thread are not worth starting it.
constexpr std::size_t kRecordsPerThread = 256 * 1024;

// The zone takes the bits above the net's 16, so comparing keys compares zones first: zone 2, net
// 5020 gives 2 * 65536 + 5020 = 136092.
uint32_t KeyOf(const unsigned char* rec) {
  return uint32_t{rec[formats::kZoneAt]} << 16 | platform::Get16(rec + formats::kNetAt);
}

uint16_t NodeOf(const unsigned char* rec) { return platform::Get16(rec + formats::kNodeAt); }

// The runs of one span appended to *runs; false once *budget (the runs
// still allowed, shared) is used up.
bool SpanRuns(const platform::RecordSpan& span, uint16_t index, std::vector<NetRun>* runs,
              std::atomic<int64_t>* budget) {
  const unsigned char* p = span.data;
  const unsigned char* end = span.data + span.count * kLen;
  int64_t found = 0;
  while (p < end) {
    NetRun run;
    run.data = p;
    run.span = index;
    run.key = KeyOf(p);
    run.first_node = run.last_node = NodeOf(p);
    // A run ends with its span even if the next span goes on with the same key; the two runs meet
    // again once ordered by key.
    const unsigned char* q = p + kLen;
    for (; q < end && KeyOf(q) == run.key; q += kLen) {
      const uint16_t node = NodeOf(q);
      run.in_order &= node >= run.last_node;
      run.last_node = node;
    }
    run.count = static_cast<uint32_t>((q - p) / kLen);
    runs->push_back(run);
    p = q;
    // Runs are charged in batches of 1024, so threads seldom touch the shared counter, yet a list
    // in no order is given up early.
    if (++found == 1024) {
      if (budget->fetch_sub(found) - found < 0) return false;
      found = 0;
    }
  }
  return budget->fetch_sub(found) - found >= 0;
}

}  // namespace

bool FindNetRuns(const std::vector<platform::RecordSpan>& spans, int threads, std::vector<NetRun>* runs,
                 std::size_t min_per_run) {
  runs->clear();
  // A run keeps its span's index in 16 bits, so 65535 is the last that fits.
  if (spans.size() > 65536) return false;
  std::size_t n = 0;
  for (const platform::RecordSpan& s : spans) n += s.count;
  // With 80 records and 8 to a run the budget is 11: eleven runs leave 0 and pass, a twelfth makes
  // it negative.
  std::atomic<int64_t> budget{static_cast<int64_t>(n / std::max<std::size_t>(min_per_run, 1)) + 1};
  // The spans cut among the threads by their records, each thread's runs
  // kept apart and joined in sequence order.
  const int workers = static_cast<int>(
      std::clamp<std::size_t>(n / kRecordsPerThread, 1, static_cast<std::size_t>(std::max(threads, 1))));
  std::vector<std::vector<NetRun>> found(static_cast<std::size_t>(workers));
  std::vector<std::size_t> first_span(static_cast<std::size_t>(workers) + 1, spans.size());
  {
    std::size_t at = 0, s = 0;
    for (int w = 0; w < workers; ++w) {
      first_span[w] = s;
      // Spans are never split: a thread takes whole spans up to its share's end, and one too large
      // falls to a later thread.
      const std::size_t until = n * static_cast<std::size_t>(w + 1) / static_cast<std::size_t>(workers);
      while (s < spans.size() && at + spans[s].count <= until) at += spans[s++].count;
      if (w + 1 == workers) s = spans.size();
    }
    first_span[workers] = spans.size();
  }
  std::atomic<bool> over{false};
  auto work = [&](int w) {
    for (std::size_t s = first_span[w]; s < first_span[w + 1] && !over.load(std::memory_order_relaxed); ++s)
      if (!SpanRuns(spans[s], static_cast<uint16_t>(s), &found[w], &budget)) over = true;
  };
  std::vector<std::thread> others;
  for (int w = 1; w < workers; ++w) others.emplace_back([&work, w] {
    platform::UseSignalStackOnThisThread();
    work(w);
  });
  work(0);
  for (std::thread& t : others) t.join();
  // Read after the joins, so the relaxed loads above serve only to stop early.
  if (over) return false;
  std::size_t total = 0;
  for (const auto& f : found) total += f.size();
  runs->reserve(total);
  for (const auto& f : found) runs->insert(runs->end(), f.begin(), f.end());
  return true;
}

void OrderNetRuns(std::vector<NetRun>* runs) {
  std::stable_sort(runs->begin(), runs->end(), [](const NetRun& a, const NetRun& b) { return a.key < b.key; });
}

bool KeyInNodeOrder(const NetRun* first, const NetRun* last) {
  for (const NetRun* r = first; r < last; ++r) {
    if (!r->in_order) return false;
    // Equal nodes across a boundary are in order: 1 to 5 may be followed by 5, not by 4.
    if (r > first && r->first_node < (r - 1)->last_node) return false;
  }
  return true;
}

void SortKeyRecords(const NetRun* first, const NetRun* last, KeySortScratch* scratch) {
  // Each record by its node and then its place, which keeps equal nodes in
  // sequence order.
  std::vector<uint64_t>& order = scratch->order;
  std::vector<unsigned char>& in = scratch->in;
  order.clear();
  in.clear();
  for (const NetRun* r = first; r < last; ++r) in.insert(in.end(), r->data, r->data + r->count * kLen);
  const std::size_t n = in.size() / kLen;
  // The place in the low half makes each value unique, so a plain sort is stable: node 5 at places
  // 0 and 2 stays in that order.
  for (std::size_t i = 0; i < n; ++i) order.push_back(uint64_t{NodeOf(in.data() + i * kLen)} << 32 | i);
  std::sort(order.begin(), order.end());
  scratch->out.resize(in.size());
  for (std::size_t i = 0; i < n; ++i)
    std::memcpy(scratch->out.data() + i * kLen, in.data() + (order[i] & 0xFFFFFFFFu) * kLen, kLen);
}

}  // namespace kelmorn
