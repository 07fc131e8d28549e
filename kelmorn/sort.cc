#include "kelmorn/sort.h"

#include <algorithm>
#include <utility>
#include <cstddef>
#include <vector>

#include "formats/kelmorn_dat.h"
#include "platform/failure.h"
#include "platform/pagemem.h"
#include "platform/radixsort.h"
#include "platform/sortengine.h"
#include "platform/testhook.h"

namespace kelmorn {

namespace {

constexpr std::size_t kRecordLen = formats::kIndexRecordSize;
// FeedRecords reads the index this many records at a time.
constexpr std::size_t kInputBlock = 1024;
// The sorted records are written back this many at a time.
constexpr std::size_t kOutputBlock = 16 * 1024;

// The sorted records go to the index this many bytes at a time.
constexpr std::size_t kWriteBlock = std::size_t{4} << 20;

struct SortPass {
  platform::DosFile* index = nullptr;  // the driver's opening
  const Progress* progress = nullptr;
  int32_t n = 0;
  int32_t fed = 0;
  int32_t collected = 0;
  int64_t next_report = 0;  // the count from which progress is told again
  std::vector<unsigned char> block;
  platform::Failure failure;  // the first failed file operation: the sort's records then stop
};

int64_t Total(const SortPass& p) { return 2 * static_cast<int64_t>(p.n); }

void FeedRecords(SortPass& p) {
  if (p.n <= 0) return;  // an index written through to a device: nothing to read back
  platform::DosFile in;
  if ((p.failure = platform::OpenForRead(p.index->path, &in))) return;
  p.block.resize(kInputBlock * kRecordLen);
  for (;;) {
    std::size_t got = 0;
    if ((p.failure = platform::ReadFile(in, p.block.data(), p.block.size(), &got))) return;
    got /= kRecordLen;
    for (std::size_t i = 0; i < got; ++i) {
      ++p.fed;
      if (p.fed >= p.next_report) p.next_report = ReportAdvance(*p.progress, p.fed, Total(p));
      if (!platform::AcceptRecord(p.block.data() + i * kRecordLen)) {
        p.failure = platform::CloseFile(in);
        return;
      }
    }
    if (got != kInputBlock) break;
  }
  p.failure = platform::CloseFile(in);
}

// Takes the sorted records back and writes them over the driver's opening
// from its start. The file is the new index under its temporary name: should
// the engine fail on the way (reading a run file), the driver drops it.
void CollectRecords(SortPass& p) {
  p.block.resize(kOutputBlock * kRecordLen);
  if (!p.failure) p.failure = platform::SeekFile(*p.index, 0);
  if (p.failure) {  // the records are taken back, and dropped
    while (platform::NextRecord(p.block.data())) {
    }
    return;
  }
  std::size_t in_block = 0;
  while (platform::NextRecord(p.block.data() + in_block * kRecordLen)) {
    ++p.collected;
    const int64_t done = static_cast<int64_t>(p.n) + p.collected;
    if (done >= p.next_report) p.next_report = ReportAdvance(*p.progress, done, Total(p));
    if (++in_block == kOutputBlock) {
      if ((p.failure = platform::WriteFile(*p.index, p.block.data(), in_block * kRecordLen))) {
        while (platform::NextRecord(p.block.data())) {
        }
        return;
      }
      in_block = 0;
      platform::TestStopPoint("collect");
    }
  }
  p.failure = platform::WriteFile(*p.index, p.block.data(), in_block * kRecordLen);
}

}  // namespace

platform::SortStatus SortIndex(platform::DosFile& index, int32_t n, const Progress& progress,
                               platform::Failure* failure) {
  SortPass p;
  p.index = &index;
  p.progress = &progress;
  p.n = n;
  const platform::SortStatus status = platform::RunSort(n, kRecordLen, "", [&p] { FeedRecords(p); }, formats::RecordLess,
                                                        [&p] { CollectRecords(p); }, formats::kRecordKeyBytes);
  if (failure != nullptr) *failure = std::move(p.failure);
  return status;
}

bool SortIndexInMemory(ScannedIndex& scanned, platform::DosFile& index, int threads, const Progress& progress,
                       platform::Failure* failure) {
  const std::size_t n = scanned.count;
  const std::size_t bytes = n * kRecordLen;
  platform::PageBlock a, b;
  if (!platform::MapPages(bytes, false, &a) || !platform::MapPages(bytes, false, &b)) return false;
  // The first half of the count goes by the sort's steps, the second by the
  // records written.
  const int64_t total = 2 * static_cast<int64_t>(n);
  struct Steps {
    ScannedIndex* scanned;
    const Progress* progress;
    int64_t n;
  } steps{&scanned, &progress, static_cast<int64_t>(n)};
  platform::RadixProgress radix;
  radix.context = &steps;
  radix.step = [](void* c, int done, int all) {
    auto* s = static_cast<Steps*>(c);
    ReportAdvance(*s->progress, s->n * done / all, 2 * s->n);
  };
  radix.spans_read = [](void* c) { static_cast<Steps*>(c)->scanned->Release(); };
  const std::vector<platform::RecordSpan> spans = scanned.spans;
  const unsigned char* sorted =
      platform::RadixSortRecords(spans, kRecordLen, formats::kRecordKeyBytes, a.data(), b.data(), threads, radix);
  (sorted == a.data() ? b : a).Release();
  for (std::size_t at = 0; at < bytes;) {
    const std::size_t piece = std::min(kWriteBlock, bytes - at);
    if (platform::Failure f = platform::WriteFile(index, sorted + at, piece)) {
      if (failure != nullptr) *failure = std::move(f);
      return true;
    }
    at += piece;
    platform::TestStopPoint("collect");
    ReportAdvance(progress, static_cast<int64_t>(n + at / kRecordLen), total);
  }
  return true;
}

platform::Failure WriteScannedIndex(const ScannedIndex& scanned, platform::DosFile& index) {
  for (const platform::RecordSpan& s : scanned.spans)
    if (platform::Failure f = platform::WriteFile(index, s.data, s.count * kRecordLen)) return f;
  return platform::Ok();
}

}  // namespace kelmorn
