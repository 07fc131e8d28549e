#include "platform/sortengine.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "platform/dosfile.h"
#include "platform/tempfiles.h"

namespace platform {

namespace {

std::size_t g_budget = kDefaultSortMemory;

// Runs are merged at most this many at a time; more runs are first merged
// into longer ones.
constexpr std::size_t kMaxFanIn = 64;
// The largest read or write block of one run file during a merge.
constexpr std::size_t kMaxBlockBytes = 256 * 1024;

// Blocks of many megabytes come straight from the system, asking for huge
// pages where it has them: filled in 4 KiB pages, the record buffers of a
// large sort would cost a page fault every 341 records.
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

struct FreeBlock {
  std::size_t mapped = 0;  // bytes mapped; 0 for a block from new
  void operator()(unsigned char* p) const {
    if (mapped != 0)
      munmap(p, mapped);
    else
      delete[] p;
  }
};

using Bytes = std::unique_ptr<unsigned char[], FreeBlock>;

Bytes Allocate(std::size_t n) {
  if (n >= kLargeBlock) {
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    madvise(p, n, MADV_HUGEPAGE);  // only a hint: without it the block works all the same
#endif
    return Bytes(static_cast<unsigned char*>(p), FreeBlock{n});
  }
  return Bytes(new unsigned char[n == 0 ? 1 : n], FreeBlock{});
}

// ---- plain file transfers that report failure instead of ending the run ---

// Reads exactly n bytes; a short file is a failure.
bool ReadAll(int fd, unsigned char* p, std::size_t n) { return ReadUpTo(fd, p, n) == static_cast<int64_t>(n); }

// ---- sorting one block in memory ------------------------------------------

// Records of 8 to 16 bytes, the common short ones, are copied as two
// overlapping 8-byte words rather than through a call of memcpy.
inline void CopyRecord(unsigned char* to, const unsigned char* from, std::size_t len) {
  if (len >= 8 && len <= 16) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + len - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + len - 8, &tail, 8);
  } else {
    std::memcpy(to, from, len);
  }
}

// Where the engine's key comes from: the record's own bytes, or nowhere (the
// order function alone).
struct KeySource {
  SortKeyBytes bytes;
  bool present() const { return bytes.count > 0; }
  uint64_t Value(const unsigned char* rec) const {
    uint64_t k = 0;
    for (int i = 0; i < bytes.count; ++i) k = (k << 8) | rec[bytes.at[i]];
    return k;
  }
};

// The counts of each key byte's values over the records being gathered.
using KeyCounts = std::array<std::array<std::size_t, 256>, 8>;

inline void CountKey(KeyCounts& counts, const KeySource& key, const unsigned char* rec) {
  for (int b = 0; b < key.bytes.count; ++b) ++counts[b][rec[key.bytes.at[key.bytes.count - 1 - b]]];
}

// Least significant byte first, one stable pass per key byte in which the
// records differ; counts holds the byte counts of the n records (a byte
// without counts is taken as the same in all). Gives where the sorted
// records ended up (src or dst).
unsigned char* RadixSort(unsigned char* src, unsigned char* dst, std::size_t n, std::size_t len,
                         const KeySource& key, const KeyCounts& counts) {
  const int bytes = key.bytes.count;
  for (int b = 0; b < bytes; ++b) {
    const std::array<std::size_t, 256>& count = counts[b];
    if (std::any_of(count.begin(), count.end(), [n](std::size_t c) { return c == n; })) continue;
    std::size_t offset[256];
    std::size_t sum = 0;
    for (int d = 0; d < 256; ++d) {
      offset[d] = sum;
      sum += count[d];
    }
    const std::size_t at = key.bytes.at[key.bytes.count - 1 - b];
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char* rec = src + i * len;
      CopyRecord(dst + offset[rec[at]]++ * len, rec, len);
    }
    std::swap(src, dst);
  }
  return src;
}

// Orders a table of record numbers by the order function, records that
// compare equal by their numbers (so in the order they were handed over),
// then moves the records into that order in place, one cycle of the
// permutation at a time. The ties are put right after the sort, in one look
// along the sorted numbers (equal records stand together by then): cheaper
// than a second call of less in every comparison, and without the buffer of
// std::stable_sort, for which the memory budget has no room.
void IndexSort(unsigned char* data, std::vector<uint32_t>& order, std::size_t n, std::size_t len,
               SortLess less) {
  const auto begin = order.begin();
  std::iota(begin, begin + static_cast<std::ptrdiff_t>(n), 0u);
  std::sort(begin, begin + static_cast<std::ptrdiff_t>(n),
            [=](uint32_t a, uint32_t b) { return less(data + a * len, data + b * len); });
  for (std::size_t i = 0, j = 1; i < n; i = j++) {
    while (j < n && !less(data + order[j - 1] * len, data + order[j] * len)) ++j;
    if (j - i > 1) std::sort(begin + static_cast<std::ptrdiff_t>(i), begin + static_cast<std::ptrdiff_t>(j));
  }
  std::vector<unsigned char> held(len);
  for (std::size_t i = 0; i < n; ++i) {
    if (order[i] == i) continue;
    std::memcpy(held.data(), data + i * len, len);
    std::size_t j = i;
    for (;;) {
      std::size_t from = order[j];
      order[j] = static_cast<uint32_t>(j);
      if (from == i) {
        std::memcpy(data + j * len, held.data(), len);
        break;
      }
      std::memcpy(data + j * len, data + from * len, len);
      j = from;
    }
  }
}

// ---- merging runs ----------------------------------------------------------

struct RunFile {
  std::string path;
  int64_t records = 0;
};

struct RunReader {
  int fd = -1;
  int64_t left = 0;  // records not yet read from the file
  Bytes block;
  std::size_t pos = 0;
  std::size_t have = 0;
  uint64_t key = 0;  // key of the current record, when a key is given
};

enum class Step { kGot, kEnd, kFail };

struct Merger {
  std::size_t len = 0;
  std::size_t block_records = 1;
  SortLess less = nullptr;
  KeySource key;
  std::vector<RunReader> readers;
  std::vector<std::size_t> heap;  // reader numbers; the least current record on top
};

const unsigned char* Current(const Merger& m, const RunReader& r) {
  return r.block.get() + r.pos * m.len;
}

// True when reader b's record should come out before reader a's (the heap
// keeps the greatest on top, so this ordering puts the least there). Of
// equal records the one of the earlier run (the lower reader number) comes
// out first, so that the merge keeps the order in which they were handed over.
bool HeapAfter(const Merger& m, std::size_t a, std::size_t b) {
  const RunReader& x = m.readers[a];
  const RunReader& y = m.readers[b];
  if (m.key.present()) return y.key < x.key || (y.key == x.key && b < a);
  const unsigned char* xr = Current(m, x);
  const unsigned char* yr = Current(m, y);
  if (m.less(yr, xr)) return true;
  return b < a && !m.less(xr, yr);
}

Step Advance(Merger& m, RunReader& r) {
  if (r.have > 0) ++r.pos;
  if (r.pos >= r.have) {
    if (r.left == 0) return Step::kEnd;
    std::size_t n = static_cast<std::size_t>(std::min<int64_t>(r.left, static_cast<int64_t>(m.block_records)));
    if (!ReadAll(r.fd, r.block.get(), n * m.len)) return Step::kFail;
    r.left -= static_cast<int64_t>(n);
    r.have = n;
    r.pos = 0;
  }
  if (m.key.present()) r.key = m.key.Value(Current(m, r));
  return Step::kGot;
}

void CloseMerger(Merger& m) {
  for (RunReader& r : m.readers)
    if (r.fd >= 0) close(r.fd);
  m.readers.clear();
  m.heap.clear();
}

bool OpenMerger(Merger& m, const std::vector<RunFile>& runs) {
  m.readers.resize(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    RunReader& r = m.readers[i];
    r.fd = open(runs[i].path.c_str(), O_RDONLY | O_CLOEXEC);
    if (r.fd < 0) return false;
    r.left = runs[i].records;
    r.block = Allocate(m.block_records * m.len);
    Step s = Advance(m, r);
    if (s == Step::kFail) return false;
    if (s == Step::kGot) m.heap.push_back(i);
  }
  auto after = [&m](std::size_t a, std::size_t b) { return HeapAfter(m, a, b); };
  std::make_heap(m.heap.begin(), m.heap.end(), after);
  return true;
}

Step Pop(Merger& m, unsigned char* out) {
  if (m.heap.empty()) return Step::kEnd;
  auto after = [&m](std::size_t a, std::size_t b) { return HeapAfter(m, a, b); };
  std::pop_heap(m.heap.begin(), m.heap.end(), after);
  std::size_t top = m.heap.back();
  RunReader& r = m.readers[top];
  CopyRecord(out, Current(m, r), m.len);
  Step s = Advance(m, r);
  if (s == Step::kFail) return Step::kFail;
  if (s == Step::kGot)
    std::push_heap(m.heap.begin(), m.heap.end(), after);
  else
    m.heap.pop_back();
  return Step::kGot;
}

// ---- the engine of one RunSort ---------------------------------------------

struct Engine {
  int64_t count = 0;
  std::size_t len = 0;
  std::string dir;
  SortLess less = nullptr;
  KeySource key;
  std::size_t fan_in = 2;
  std::size_t block_records = 1;

  bool in_input = false;
  bool in_output = false;
  bool failed = false;
  int64_t accepted = 0;

  Bytes buffer;                  // records being gathered into a run
  Bytes scratch;                 // second buffer of the radix sort
  std::vector<uint32_t> order;   // record numbers of the index sort
  std::size_t capacity = 0;      // records the buffer holds
  std::size_t held = 0;          // records in the buffer
  KeyCounts counts{};            // key byte counts of the held records

  std::vector<RunFile> runs;
  std::vector<std::string> files;  // temporary files not yet removed
  int next_run = 1;

  bool merging = false;
  const unsigned char* sorted = nullptr;  // in memory: the sorted records
  std::size_t given = 0;
  Merger merger;

  ~Engine() {
    CloseMerger(merger);
    for (const std::string& path : files) RemoveTempFile(path);
  }
};

Engine* g_engine = nullptr;

// Creates the next run file, a temporary of the program's own named after
// the run ("STEMP" and its number) in the work directory; gives its path.
bool CreateRun(Engine& e, DosFile* f, std::string* path) {
  std::string dir = e.dir;
  if (!dir.empty() && !ResolvePath(dir, EntryKind::kDirectory, &dir)) return false;
  int fd = CreateTempFile(dir, "STEMP" + std::to_string(e.next_run++) + "-", path);
  if (fd < 0) return false;
  f->fd = fd;
  f->path = *path;
  e.files.push_back(*path);
  return true;
}

void DropRun(Engine& e, const std::string& path) {
  RemoveTempFile(path);
  e.files.erase(std::remove(e.files.begin(), e.files.end(), path), e.files.end());
}

const unsigned char* SortBuffer(Engine& e) {
  if (e.key.present()) return RadixSort(e.buffer.get(), e.scratch.get(), e.held, e.len, e.key, e.counts);
  IndexSort(e.buffer.get(), e.order, e.held, e.len, e.less);
  return e.buffer.get();
}

// Sorts the gathered records and writes them as the next run.
bool SpillBuffer(Engine& e) {
  const unsigned char* sorted = SortBuffer(e);
  DosFile f;
  RunFile run;
  if (!CreateRun(e, &f, &run.path)) return false;
  bool ok = WriteAll(f.fd, sorted, e.held * e.len);
  ok = (close(f.fd) == 0) && ok;
  if (!ok) return false;
  run.records = static_cast<int64_t>(e.held);
  e.runs.push_back(run);
  e.held = 0;
  e.counts = KeyCounts{};
  return true;
}

// Merges the `group` runs from run `first` on into one new run that takes
// their place in the list.
bool MergeGroup(Engine& e, std::size_t first, std::size_t group) {
  const auto from = e.runs.begin() + static_cast<std::ptrdiff_t>(first);
  std::vector<RunFile> inputs(from, from + static_cast<std::ptrdiff_t>(group));
  Merger m;
  m.len = e.len;
  m.block_records = e.block_records;
  m.less = e.less;
  m.key = e.key;
  DosFile f;
  RunFile out;
  bool ok = OpenMerger(m, inputs) && CreateRun(e, &f, &out.path);
  if (ok) {
    Bytes block = Allocate(e.block_records * e.len);
    std::size_t in_block = 0;
    Step s = Step::kEnd;
    while (ok && (s = Pop(m, block.get() + in_block * e.len)) == Step::kGot) {
      ++out.records;
      if (++in_block == e.block_records) {
        ok = WriteAll(f.fd, block.get(), in_block * e.len);
        in_block = 0;
      }
    }
    ok = ok && s == Step::kEnd && WriteAll(f.fd, block.get(), in_block * e.len);
    ok = (close(f.fd) == 0) && ok;
  }
  CloseMerger(m);
  if (!ok) return false;
  for (const RunFile& run : inputs) DropRun(e, run.path);
  const auto at = e.runs.begin() + static_cast<std::ptrdiff_t>(first);
  e.runs.erase(at + 1, at + static_cast<std::ptrdiff_t>(group));
  *at = out;
  return true;
}

// One merge pass: consecutive groups of runs from the first on, each merged
// into one run in its group's place, so that the runs stay in the order of
// the records they hold. The pass stops as soon as no more runs stand than
// the final merge takes, and its last group merges no more runs than that
// needs.
bool MergePass(Engine& e) {
  for (std::size_t first = 0; e.runs.size() > e.fan_in; ++first) {
    const std::size_t group = std::min({e.fan_in, e.runs.size() - first, e.runs.size() - e.fan_in + 1});
    if (group < 2) break;  // the last run alone: the next pass takes it
    if (!MergeGroup(e, first, group)) return false;
  }
  return true;
}

// Writes the last run, merges the runs down to one merge's worth and opens
// that final merge for NextRecord.
bool PrepareMerge(Engine& e) {
  if (e.held > 0 && !SpillBuffer(e)) return false;
  e.buffer.reset();
  e.scratch.reset();
  std::vector<uint32_t>().swap(e.order);
  while (e.runs.size() > e.fan_in)
    if (!MergePass(e)) return false;
  e.merger.len = e.len;
  e.merger.block_records = e.block_records;
  e.merger.less = e.less;
  e.merger.key = e.key;
  e.merging = true;
  return OpenMerger(e.merger, e.runs);
}

// Free bytes on the drive of the work directory; unknown counts as enough
// (a directory that cannot be looked at fails when the first run is created).
bool EnoughSpace(const std::string& dir, uint64_t bytes) {
  std::string real = ".";
  if (!dir.empty() && !ResolvePath(dir, EntryKind::kDirectory, &real)) return true;
  struct statvfs fs;
  if (statvfs(real.c_str(), &fs) != 0) return true;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize >= bytes;
}

// Everything the run files take at once: the runs, and while more runs
// stand than one merge takes, a merged run beside the runs it is made of.
uint64_t RunFileBytes(const Engine& e) {
  const uint64_t bytes = static_cast<uint64_t>(e.count) * e.len;
  const uint64_t runs = (static_cast<uint64_t>(e.count) + e.capacity - 1) / e.capacity;
  return runs > e.fan_in ? 2 * bytes : bytes;
}

struct EngineScope {
  explicit EngineScope(Engine* e) { g_engine = e; }
  ~EngineScope() { g_engine = nullptr; }
};

}  // namespace

namespace {

SortStatus RunSortWith(int32_t count, uint16_t record_len, const std::string& work_dir,
                       const std::function<void()>& input, SortLess less,
                       const std::function<void()>& output, const KeySource& key) {
  if (g_engine != nullptr) return kSortNoMemory;  // one sort at a time
  Engine e;
  e.count = std::max<int32_t>(count, 0);
  e.len = record_len;
  e.dir = work_dir;
  e.less = less;
  e.key = key;

  const std::size_t budget = g_budget;
  const std::size_t per_record = std::max<std::size_t>(1, key.present() ? 2 * e.len : e.len + sizeof(uint32_t));
  const std::size_t fits = budget / per_record;
  const bool in_memory = static_cast<uint64_t>(e.count) <= fits;
  e.capacity = in_memory ? static_cast<std::size_t>(e.count) : fits;
  if (!in_memory) {
    if (e.capacity == 0) return kSortNoMemory;
    const std::size_t len = std::max<std::size_t>(1, e.len);
    e.fan_in = std::clamp<std::size_t>(budget / len, 3, kMaxFanIn + 1) - 1;
    if (!EnoughSpace(work_dir, RunFileBytes(e))) return kSortNoDiskSpace;
    e.block_records = std::max<std::size_t>(1, std::min(kMaxBlockBytes, budget / (e.fan_in + 1)) / len);
  }
  try {
    e.buffer = Allocate(e.capacity * e.len);
    if (key.present())
      e.scratch = Allocate(e.capacity * e.len);
    else
      e.order.resize(e.capacity);
  } catch (const std::bad_alloc&) {
    return kSortNoMemory;
  }

  EngineScope scope(&e);
  e.in_input = true;
  input();
  e.in_input = false;
  if (e.failed) return kSortTempFile;
  if (e.accepted == 0) return kSortOk;

  if (e.runs.empty()) {
    e.sorted = SortBuffer(e);
  } else if (!PrepareMerge(e)) {
    return kSortTempFile;
  }
  e.in_output = true;
  output();
  e.in_output = false;
  return e.failed ? kSortTempFile : kSortOk;
}

}  // namespace

SortStatus RunSort(int32_t count, uint16_t record_len, const std::string& work_dir,
                   const std::function<void()>& input, SortLess less,
                   const std::function<void()>& output, const SortKeyBytes& key_bytes) {
  KeySource source;
  source.bytes = key_bytes;
  if (source.bytes.count > 8) source.bytes.count = 8;
  for (int i = 0; i < source.bytes.count; ++i)
    if (source.bytes.at[i] >= record_len) source.bytes.count = 0;  // not a key: the order alone
  return RunSortWith(count, record_len, work_dir, input, less, output, source);
}

bool AcceptRecord(const void* record) {
  Engine* e = g_engine;
  if (e == nullptr || !e->in_input || e->failed || e->accepted >= e->count) return false;
  if (e->held == e->capacity && !SpillBuffer(*e)) {
    e->failed = true;
    return false;
  }
  CopyRecord(e->buffer.get() + e->held * e->len, static_cast<const unsigned char*>(record), e->len);
  if (e->key.present()) CountKey(e->counts, e->key, static_cast<const unsigned char*>(record));
  ++e->held;
  ++e->accepted;
  return true;
}

bool NextRecord(void* record) {
  Engine* e = g_engine;
  if (e == nullptr || !e->in_output || e->failed) return false;
  auto* out = static_cast<unsigned char*>(record);
  if (!e->merging) {
    if (e->given == e->held) return false;
    CopyRecord(out, e->sorted + e->given * e->len, e->len);
    ++e->given;
    return true;
  }
  Step s = Pop(e->merger, out);
  if (s == Step::kFail) e->failed = true;
  return s == Step::kGot;
}

bool SortInMemory() {
  const Engine* e = g_engine;
  return e != nullptr && e->in_output && !e->merging;
}

void SetSortMemoryBudget(std::size_t bytes) { g_budget = bytes; }

std::size_t SortMemoryBudget() { return g_budget; }

}  // namespace platform
