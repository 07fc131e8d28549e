#include "kelmorn/sort.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "formats/kelmorn_dat.h"
#include "kelmorn/netruns.h"
#include "platform/pagemem.h"
#include "platform/radixsort.h"
#include "platform/signals.h"
#include "platform/testhook.h"

namespace kelmorn {

namespace {

constexpr std::size_t kRecordLen = formats::kIndexRecordSize;
// FeedRecords reads the index this many records at a time.
constexpr std::size_t kInputBlock = 1024;
// The sorted records are written back this many at a time.
constexpr std::size_t kOutputBlock = 16 * 1024;

// The sorted records go to the index this many bytes at a time, in at most
// this many pieces.
constexpr std::size_t kWriteBlock = std::size_t{4} << 20;
constexpr std::size_t kGatherPieces = 1024;

// ---- the pass ---------------------------------------------------------------

struct SortPass {
  platform::DosFile* index = nullptr;  // the driver's opening
  const Progress* progress = nullptr;
  platform::Sorter* sorter = nullptr;
  int32_t n = 0;
  int32_t fed = 0;
  int32_t collected = 0;
  int64_t next_report = 0;  // the count from which progress is told again
  std::vector<unsigned char> block;
};

int64_t Total(const SortPass& p) { return 2 * static_cast<int64_t>(p.n); }

// Reads the index through a second opening and hands every record to the
// sorter, stopping at the first it refuses (its run file failed).
platform::Failure FeedRecords(SortPass& p) {
  if (p.n <= 0) return platform::Ok();  // an index written through to a device: nothing to read back
  platform::DosFile in;
  if (platform::Failure open = platform::OpenForRead(p.index->path, &in)) return open;
  p.block.resize(kInputBlock * kRecordLen);
  for (;;) {
    std::size_t got = 0;
    if (platform::Failure fail = platform::ReadFile(in, p.block.data(), p.block.size(), &got)) return fail;
    got /= kRecordLen;
    for (std::size_t i = 0; i < got; ++i) {
      ++p.fed;
      if (p.fed >= p.next_report) p.next_report = ReportAdvance(*p.progress, p.fed, Total(p));
      if (!p.sorter->Add(p.block.data() + i * kRecordLen)) return platform::CloseFile(in);
    }
    if (got != kInputBlock) break;
  }
  return platform::CloseFile(in);
}

// Takes the sorted records back and writes them over the driver's opening
// from its start. The file is the new index under its temporary name: should
// the sorter fail on the way (reading a run file), the driver drops it.
platform::Failure CollectRecords(SortPass& p) {
  if (platform::Failure fail = platform::SeekFile(*p.index, 0)) return fail;
  p.block.resize(kOutputBlock * kRecordLen);
  std::size_t in_block = 0;
  while (p.sorter->Next(p.block.data() + in_block * kRecordLen)) {
    ++p.collected;
    const int64_t done = static_cast<int64_t>(p.n) + p.collected;
    if (done >= p.next_report) p.next_report = ReportAdvance(*p.progress, done, Total(p));
    if (++in_block == kOutputBlock) {
      if (platform::Failure fail = platform::WriteFile(*p.index, p.block.data(), in_block * kRecordLen)) return fail;
      in_block = 0;
      platform::TestStopPoint("collect");
    }
  }
  return platform::WriteFile(*p.index, p.block.data(), in_block * kRecordLen);
}

SortPassResult RunFileFailure(const platform::Failure& failure) {
  SortPassResult r;
  r.status = platform::kSortTempFile;
  r.run_file = failure;
  return r;
}

SortPassResult IndexFailure(platform::Failure failure) {
  SortPassResult r;
  r.index = std::move(failure);
  return r;
}

}  // namespace

SortPassResult SortIndex(platform::DosFile& index, int32_t n, const SortPassSetup& setup, const Progress& progress) {
  platform::SortSetup sort;
  sort.record_len = kRecordLen;
  sort.key = formats::kRecordKeyBytes;
  sort.memory = setup.memory;
  sort.threads = setup.threads;
  platform::Sorter sorter(sort);
  SortPassResult result;
  result.status = sorter.Start(n);
  if (result.status != platform::kSortOk) return result;
  SortPass p;
  p.index = &index;
  p.progress = &progress;
  p.sorter = &sorter;
  p.n = n;
  if (platform::Failure fail = FeedRecords(p)) return IndexFailure(std::move(fail));
  if (platform::Failure fail = sorter.Finish()) return RunFileFailure(fail);
  if (p.fed == 0) return result;  // nothing went in: nothing to write back
  if (platform::Failure fail = CollectRecords(p)) return IndexFailure(std::move(fail));
  if (sorter.failure()) return RunFileFailure(sorter.failure());
  return result;
}

namespace {

// Gives the scan's blocks back on a thread of its own while the index is
// written, each once every run in it is written: freeing their pages takes
// about as long as the writing.
class BlockReleaser {
 public:
  BlockReleaser(ScannedIndex& scanned, const std::vector<NetRun>& ordered, bool on_thread) : scanned_(scanned) {
    // Spans told without their blocks (the scan tells them all) are left.
    if (!on_thread || scanned.span_block.size() != scanned.spans.size()) return;
    // The spans by the last run of theirs in the order written.
    std::vector<std::size_t> last(scanned.spans.size(), 0);
    for (std::size_t i = 0; i < ordered.size(); ++i) last[ordered[i].span] = i + 1;
    for (std::size_t s = 0; s < last.size(); ++s)
      if (scanned.span_block[s] >= 0) by_last_.push_back({last[s], scanned.span_block[s]});
    std::sort(by_last_.begin(), by_last_.end());
    thread_ = std::thread([this] { Work(); });
  }
  ~BlockReleaser() { Finish(); }
  // The first runs_done runs are written.
  void RunsWritten(std::size_t runs_done) {
    if (!thread_.joinable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    while (next_ < by_last_.size() && by_last_[next_].first <= runs_done) todo_.push_back(by_last_[next_++].second);
    changed_.notify_one();
  }
  void Finish() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }

 private:
  void Work() {
    platform::UseSignalStackOnThisThread();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return done_ || !todo_.empty(); });
      if (todo_.empty()) return;
      const int block = todo_.back();
      todo_.pop_back();
      lock.unlock();
      scanned_.blocks[static_cast<std::size_t>(block)].Release();
      lock.lock();
    }
  }
  ScannedIndex& scanned_;
  std::vector<std::pair<std::size_t, int>> by_last_;
  std::size_t next_ = 0;
  std::vector<int> todo_;
  bool done_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

// The scanned records written in order straight from the scan's memory, run
// by run, many runs to a write; false, with nothing written, when the runs
// are too short for it.
bool WriteByNetRuns(ScannedIndex& scanned, platform::DosFile& index, int threads, const Progress& progress,
                    SortPassResult* result) {
  std::vector<NetRun> runs;
  if (!FindNetRuns(scanned.spans, threads, &runs)) return false;
  OrderNetRuns(&runs);
  const std::size_t n = scanned.count;
  const int64_t total = 2 * static_cast<int64_t>(n);
  ReportAdvance(progress, static_cast<int64_t>(n), total);
  // A write takes up to kGatherPieces pieces or kWriteBlock bytes; the
  // pieces of keys sorted apart are copied into kept, which lasts until the
  // write.
  std::vector<struct iovec> pieces;
  std::vector<unsigned char> kept(std::min(kWriteBlock, n * kRecordLen));
  std::size_t kept_used = 0, batch = 0, written = 0, batch_runs = 0;
  platform::Failure failed;
  BlockReleaser releaser(scanned, runs, threads > 1);
  auto flush = [&] {
    if (failed || pieces.empty()) return;
    failed = platform::WriteFileGather(index, pieces.data(), static_cast<int>(pieces.size()));
    if (failed) return;
    written += batch / kRecordLen;
    pieces.clear();
    kept_used = batch = 0;
    releaser.RunsWritten(batch_runs);
    platform::TestStopPoint("collect");
    ReportAdvance(progress, static_cast<int64_t>(n + written), total);
  };
  PutSortedRuns(runs, [&](const unsigned char* data, std::size_t count, bool lasting, std::size_t runs_done) {
    const std::size_t bytes = count * kRecordLen;
    if (pieces.size() == kGatherPieces || batch + bytes > kWriteBlock || (!lasting && kept_used + bytes > kept.size()))
      flush();
    if (!lasting && bytes <= kept.size()) {
      std::memcpy(kept.data() + kept_used, data, bytes);
      data = kept.data() + kept_used;
      kept_used += bytes;
    }
    pieces.push_back({const_cast<unsigned char*>(data), bytes});
    batch += bytes;
    batch_runs = runs_done;
    if (!lasting && data != kept.data() + kept_used - bytes) flush();  // too large to keep: written at once
  });
  flush();
  releaser.Finish();
  scanned.Release();
  if (failed) *result = IndexFailure(std::move(failed));
  return true;
}

}  // namespace

SortPassResult SortIndexInMemory(ScannedIndex& scanned, platform::DosFile& index, int threads,
                                 const Progress& progress) {
  SortPassResult result;
  if (WriteByNetRuns(scanned, index, threads, progress, &result)) return result;
  const std::size_t n = scanned.count;
  const std::size_t bytes = n * kRecordLen;
  platform::PageBlock a, b;
  if (!platform::MapPages(bytes, false, &a) || !platform::MapPages(bytes, false, &b)) {
    result.status = platform::kSortNoMemory;
    return result;
  }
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
    if (platform::Failure fail = platform::WriteFile(index, sorted + at, piece)) return IndexFailure(std::move(fail));
    at += piece;
    platform::TestStopPoint("collect");
    ReportAdvance(progress, static_cast<int64_t>(n + at / kRecordLen), total);
  }
  return result;
}

platform::Failure WriteScannedIndex(const ScannedIndex& scanned, platform::DosFile& index) {
  for (const platform::RecordSpan& s : scanned.spans)
    if (platform::Failure fail = platform::WriteFile(index, s.data, s.count * kRecordLen)) return fail;
  return platform::Ok();
}

}  // namespace kelmorn
