// Throughput and peak memory of the record sorter and of KELMORN's index
// sort pass on generated index records. Built and run by bench/sort_bench.sh.
//
//   sort_bench memory|runs|pass|scanned|mixed <records>
//
// memory:  the sorter in memory with the 40-bit key, on one thread
// runs:    the sorter with a 16 MiB budget, so through STEMP run files
// pass:    SortIndex on a KELMORN.DAT of that many records in the current
//          directory (written first, not counted in the time), on all
//          work threads as KELMORN sorts
// scanned: the in-memory radix sort on all work threads, records in zone
//          order as the nodelist scan gives them (six zones)
// mixed:   the same with the zones in no order
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formats/kelmorn_dat.h"
#include "kelmorn/chunkscan.h"
#include "kelmorn/sort.h"
#include "platform/dosfile.h"
#include "platform/pagemem.h"
#include "platform/radixsort.h"
#include "platform/sortengine.h"

namespace {

constexpr std::size_t kSize = formats::kIndexRecordSize;

void MakeRecord(std::mt19937& rng, unsigned char* r) {
  formats::IndexRecord rec;
  rec.Zone = static_cast<uint8_t>(1 + rng() % 6);
  rec.Net = static_cast<uint16_t>(rng());
  rec.Node = static_cast<uint16_t>(rng() % 2000);
  rec.Type = static_cast<uint8_t>(rng() % 8);
  rec.LineOffset = static_cast<uint32_t>(rng());
  rec.Cost = static_cast<uint16_t>(rng() % 100);
  formats::EncodeRecord(rec, r);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The sorter on one thread, as KELMORN's pass makes it on a machine of one
// processor; its records made on the way in, checked on the way out.
int Engine(const std::string& mode, int32_t n) {
  std::mt19937 rng(1);
  platform::SortSetup setup;
  setup.record_len = kSize;
  setup.key = formats::kRecordKeyBytes;
  if (mode == "runs") setup.memory = std::size_t{16} << 20;
  std::size_t out_of_order = 0;
  int64_t given = 0;
  auto start = std::chrono::steady_clock::now();
  platform::Sorter sorter(setup);
  int status = sorter.Start(n);
  if (status == platform::kSortOk) {
    unsigned char r[kSize];
    for (int32_t i = 0; i < n; ++i) {
      MakeRecord(rng, r);
      sorter.Add(r);
    }
    if (sorter.Finish()) status = platform::kSortTempFile;
    unsigned char prev[kSize] = {};
    while (sorter.Next(r)) {
      if (formats::RecordLess(r, prev)) ++out_of_order;
      std::memcpy(prev, r, kSize);
      ++given;
    }
    if (sorter.failure()) status = platform::kSortTempFile;
  }
  double s = Seconds(start);
  std::printf("%-8s %10d records  %6.3f s  %6.3f s per million  status %d%s\n", mode.c_str(), n, s,
              s * 1e6 / n, status, (out_of_order || given != n) ? "  WRONG ORDER OR COUNT" : "");
  return status == 0 && out_of_order == 0 && given == n ? 0 : 1;
}

int Pass(int32_t n) {
  platform::DosFile index;
  if (platform::CreateFile(formats::kIndexFileName, &index)) return 2;
  std::mt19937 rng(1);
  std::vector<unsigned char> block(kSize * 4096);
  for (int32_t done = 0; done < n;) {
    int32_t k = std::min<int32_t>(4096, n - done);
    for (int32_t i = 0; i < k; ++i) MakeRecord(rng, &block[kSize * i]);
    if (done == 0) std::memset(&block[0], 0, kSize);
    if (platform::WriteFile(index, block.data(), kSize * static_cast<std::size_t>(k))) return 2;
    done += k;
  }
  auto start = std::chrono::steady_clock::now();
  kelmorn::SortPassSetup setup;
  setup.threads = kelmorn::WorkThreads();  // as KELMORN gives them
  const kelmorn::SortPassResult result = kelmorn::SortIndex(index, n, setup);
  const int status = result.index ? result.index.code : result.status;
  double s = Seconds(start);
  if (platform::CloseFile(index)) return 2;
  std::printf("%-8s %10d records  %6.3f s  %6.3f s per million  status %d  (index %.1f MiB)\n", "pass", n, s,
              s * 1e6 / n, status, double{kSize} * n / (1 << 20));
  return status;
}

// The in-memory radix sort into fresh buffers, as the index sort does it:
// the median of five runs.
int Radix(const std::string& mode, int32_t n) {
  std::mt19937 rng(1);
  std::vector<unsigned char> records(kSize * static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    unsigned char* r = &records[kSize * i];
    MakeRecord(rng, r);
    if (mode == "scanned") r[formats::kRecordKeyBytes.at[0]] = static_cast<uint8_t>(1 + int64_t{i} * 6 / n);
  }
  const std::vector<platform::RecordSpan> spans{{records.data(), static_cast<std::size_t>(n)}};
  const int threads = kelmorn::WorkThreads();
  std::vector<double> times;
  int steps = 0;
  for (int k = 0; k < 5; ++k) {
    platform::PageBlock a, b;
    if (!platform::MapPages(records.size(), false, &a) || !platform::MapPages(records.size(), false, &b)) return 2;
    platform::RadixProgress progress;
    progress.context = &steps;
    progress.step = [](void* c, int, int total) { *static_cast<int*>(c) = total; };
    auto start = std::chrono::steady_clock::now();
    platform::RadixSortRecords(spans, kSize, formats::kRecordKeyBytes, a.data(), b.data(), threads, progress);
    times.push_back(Seconds(start));
  }
  std::sort(times.begin(), times.end());
  const double s = times[times.size() / 2];
  std::printf("%-8s %10d records  %6.1f ms  %6.2f ms per million  %d threads, %d steps\n", mode.c_str(), n,
              s * 1e3, s * 1e9 / n, threads, steps);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sort_bench memory|runs|pass|scanned|mixed <records>\n");
    return 2;
  }
  std::string mode = argv[1];
  int32_t n = static_cast<int32_t>(std::atol(argv[2]));
  if (mode == "pass") return Pass(n);
  if (mode == "scanned" || mode == "mixed") return Radix(mode, n);
  if (mode == "memory" || mode == "runs") return Engine(mode, n);
  std::fprintf(stderr, "sort_bench: no mode %s\n", mode.c_str());
  return 2;
}
