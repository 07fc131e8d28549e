#include "platform/sortengine.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/dosfile.h"
#include "platform/pagemem.h"
#include "platform/radixsort.h"
#include "platform/tempfiles.h"

namespace platform {

namespace {

// Runs are merged at most this many at a time; more runs are first merged
// into longer ones.
constexpr std::size_t kMaxFanIn = 64;
// The largest read or write block of one run file during a merge.
constexpr std::size_t kMaxBlockBytes = 256 * 1024;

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

uint64_t KeyValue(const SortKeyBytes& key, const unsigned char* rec) {
  uint64_t k = 0;
  for (int i = 0; i < key.count; ++i) k = (k << 8) | rec[key.at[i]];
  return k;
}

// ---- merging runs ----------------------------------------------------------

struct RunFile {
  std::string path;
  int64_t records = 0;
};

struct RunReader {
  DosFile file;
  int64_t left = 0;  // records not yet read from the file
  PageBlock block;
  std::size_t pos = 0;
  std::size_t have = 0;
  uint64_t key = 0;  // key of the current record
};

enum class Step { kGot, kEnd, kFail };

struct Merger {
  std::size_t len = 0;
  std::size_t block_records = 1;
  SortKeyBytes key;
  std::vector<RunReader> readers;
  std::vector<std::size_t> heap;  // reader numbers; the least current record on top
  Failure failure;
};

const unsigned char* Current(const Merger& m, const RunReader& r) { return r.block.data() + r.pos * m.len; }

// True when reader b's record should come out before reader a's (the heap
// keeps the greatest on top, so this ordering puts the least there). Of
// equal records the one of the earlier run (the lower reader number) comes
// out first, so that the merge keeps the order in which they went in.
bool HeapAfter(const Merger& m, std::size_t a, std::size_t b) {
  const RunReader& x = m.readers[a];
  const RunReader& y = m.readers[b];
  return y.key < x.key || (y.key == x.key && b < a);
}

Step Advance(Merger& m, RunReader& r) {
  if (r.have > 0) ++r.pos;
  if (r.pos >= r.have) {
    if (r.left == 0) return Step::kEnd;
    std::size_t n = static_cast<std::size_t>(std::min<int64_t>(r.left, static_cast<int64_t>(m.block_records)));
    const int64_t got = ReadUpTo(r.file.fd, r.block.data(), n * m.len);
    if (got != static_cast<int64_t>(n * m.len)) {
      // A run file shorter than was written is a read failure all the same.
      m.failure = FailureFromErrno(got < 0 ? errno : EIO, IoOp::kRead, "cannot read", r.file.path);
      return Step::kFail;
    }
    r.left -= static_cast<int64_t>(n);
    r.have = n;
    r.pos = 0;
  }
  r.key = KeyValue(m.key, Current(m, r));
  return Step::kGot;
}

void CloseMerger(Merger& m) {
  for (RunReader& r : m.readers) CloseQuiet(r.file);
  m.readers.clear();
  m.heap.clear();
}

Failure OpenMerger(Merger& m, const std::vector<RunFile>& runs) {
  m.readers.resize(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    RunReader& r = m.readers[i];
    r.file.path = runs[i].path;
    r.file.fd = open(runs[i].path.c_str(), O_RDONLY | O_CLOEXEC);
    if (r.file.fd < 0) return FailureFromErrno(errno, IoOp::kOpen, "cannot open", runs[i].path);
    r.left = runs[i].records;
    if (!MapPages(m.block_records * m.len, false, &r.block))
      return FailureFromErrno(ENOMEM, IoOp::kRead, "cannot read", runs[i].path);
    Step s = Advance(m, r);
    if (s == Step::kFail) return m.failure;
    if (s == Step::kGot) m.heap.push_back(i);
  }
  auto after = [&m](std::size_t a, std::size_t b) { return HeapAfter(m, a, b); };
  std::make_heap(m.heap.begin(), m.heap.end(), after);
  return Ok();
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

}  // namespace

// ---- the sorter's state ------------------------------------------------------

struct SortState {
  SortSetup setup;
  std::size_t len = 0;
  int64_t count = 0;
  std::size_t fan_in = 2;
  std::size_t block_records = 1;

  enum class Phase { kNew, kAdding, kGiving, kDone } phase = Phase::kNew;
  Failure failure;
  int64_t added = 0;

  PageBlock buffer;              // records being gathered into a run
  PageBlock scratch;             // the radix sort's other buffer
  std::size_t capacity = 0;      // records the buffer holds
  std::size_t held = 0;          // records in the buffer

  std::vector<RunFile> runs;
  std::vector<std::string> files;  // temporary files not yet removed
  int next_run = 1;

  bool merging = false;
  const unsigned char* sorted = nullptr;  // in memory: the sorted records
  std::size_t given = 0;
  Merger merger;

  ~SortState() {
    CloseMerger(merger);
    for (const std::string& path : files) RemoveTempFile(path);
  }
};

namespace {

// Creates the next run file, a temporary of the program's own named after
// the run ("STEMP" and its number) in the work directory.
Failure CreateRun(SortState& s, DosFile* f) {
  std::string dir = s.setup.work_dir;
  if (!dir.empty() && !ResolvePath(dir, EntryKind::kDirectory, &dir))
    return FailureFromErrno(ENOENT, IoOp::kCreate, "cannot create a temporary file in", s.setup.work_dir);
  const int fd = CreateTempFile(dir, "STEMP" + std::to_string(s.next_run++) + "-", &f->path);
  if (fd < 0) {
    const int err = errno != 0 ? errno : EMFILE;
    return FailureFromErrno(err, IoOp::kCreate, "cannot create a temporary file in", dir.empty() ? "." : dir);
  }
  f->fd = fd;
  s.files.push_back(f->path);
  return Ok();
}

void DropRun(SortState& s, const std::string& path) {
  RemoveTempFile(path);
  s.files.erase(std::remove(s.files.begin(), s.files.end(), path), s.files.end());
}

Failure WriteRun(DosFile& f, const unsigned char* p, std::size_t n) {
  if (!WriteAll(f.fd, p, n)) return FailureFromErrno(errno, IoOp::kWrite, "cannot write", f.path);
  return Ok();
}

Failure CloseRun(DosFile& f) {
  const int fd = f.fd;
  f.fd = -1;
  if (close(fd) != 0 && errno != EINTR) return FailureFromErrno(errno, IoOp::kClose, "cannot close", f.path);
  return Ok();
}

// The held records sorted, in the scratch buffer or in the buffer itself
// (the radix sort's second buffer may be the records' own: it writes there
// only once it has read them for the last time).
const unsigned char* SortBuffer(SortState& s) {
  const std::vector<RecordSpan> spans{{s.buffer.data(), s.held}};
  return RadixSortRecords(spans, s.len, s.setup.key, s.scratch.data(), s.buffer.data(), s.setup.threads);
}

// Sorts the gathered records and writes them as the next run.
Failure SpillBuffer(SortState& s) {
  const unsigned char* sorted = SortBuffer(s);
  DosFile f;
  RunFile run;
  if (Failure fail = CreateRun(s, &f)) return fail;
  run.path = f.path;
  Failure written = WriteRun(f, sorted, s.held * s.len);
  Failure closed = CloseRun(f);
  if (written) return written;
  if (closed) return closed;
  run.records = static_cast<int64_t>(s.held);
  s.runs.push_back(run);
  s.held = 0;
  return Ok();
}

void ReadyMerger(const SortState& s, Merger& m) {
  m.len = s.len;
  m.block_records = s.block_records;
  m.key = s.setup.key;
}

// Merges the `group` runs from run `first` on into one new run that takes
// their place in the list.
Failure MergeGroup(SortState& s, std::size_t first, std::size_t group) {
  const auto from = s.runs.begin() + static_cast<std::ptrdiff_t>(first);
  std::vector<RunFile> inputs(from, from + static_cast<std::ptrdiff_t>(group));
  Merger m;
  ReadyMerger(s, m);
  DosFile f;
  RunFile out;
  Failure fail = OpenMerger(m, inputs);
  if (!fail) fail = CreateRun(s, &f);
  if (!fail) {
    out.path = f.path;
    PageBlock block;
    if (!MapPages(s.block_records * s.len, false, &block))
      fail = FailureFromErrno(ENOMEM, IoOp::kWrite, "cannot write", f.path);
    std::size_t in_block = 0;
    Step step = Step::kEnd;
    while (!fail && (step = Pop(m, block.data() + in_block * s.len)) == Step::kGot) {
      ++out.records;
      if (++in_block == s.block_records) {
        fail = WriteRun(f, block.data(), in_block * s.len);
        in_block = 0;
      }
    }
    if (!fail && step == Step::kFail) fail = m.failure;
    if (!fail) fail = WriteRun(f, block.data(), in_block * s.len);
    Failure closed = CloseRun(f);
    if (!fail) fail = closed;
  }
  CloseMerger(m);
  if (fail) return fail;
  for (const RunFile& run : inputs) DropRun(s, run.path);
  const auto at = s.runs.begin() + static_cast<std::ptrdiff_t>(first);
  s.runs.erase(at + 1, at + static_cast<std::ptrdiff_t>(group));
  *at = out;
  return Ok();
}

// One merge pass: consecutive groups of runs from the first on, each merged
// into one run in its group's place, so that the runs stay in the order of
// the records they hold. The pass stops as soon as no more runs stand than
// the final merge takes, and its last group merges no more runs than that
// needs.
Failure MergePass(SortState& s) {
  for (std::size_t first = 0; s.runs.size() > s.fan_in; ++first) {
    const std::size_t group = std::min({s.fan_in, s.runs.size() - first, s.runs.size() - s.fan_in + 1});
    if (group < 2) break;  // the last run alone: the next pass takes it
    if (Failure fail = MergeGroup(s, first, group)) return fail;
  }
  return Ok();
}

// Writes the last run, merges the runs down to one merge's worth and opens
// that final merge for Next.
Failure PrepareMerge(SortState& s) {
  if (s.held > 0)
    if (Failure fail = SpillBuffer(s)) return fail;
  s.buffer.Release();
  s.scratch.Release();
  while (s.runs.size() > s.fan_in)
    if (Failure fail = MergePass(s)) return fail;
  ReadyMerger(s, s.merger);
  s.merging = true;
  return OpenMerger(s.merger, s.runs);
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
uint64_t RunFileBytes(const SortState& s) {
  const uint64_t bytes = static_cast<uint64_t>(s.count) * s.len;
  const uint64_t runs = (static_cast<uint64_t>(s.count) + s.capacity - 1) / s.capacity;
  return runs > s.fan_in ? 2 * bytes : bytes;
}

bool KeyFits(const SortSetup& setup) {
  if (setup.key.count > 8) return false;
  for (int i = 0; i < setup.key.count; ++i)
    if (setup.key.at[i] >= setup.record_len) return false;
  return true;
}

}  // namespace

Sorter::Sorter(const SortSetup& setup) : state_(std::make_unique<SortState>()) {
  state_->setup = setup;
  state_->setup.threads = std::max(setup.threads, 1);
  state_->len = setup.record_len;
}

Sorter::Sorter(Sorter&&) noexcept = default;
Sorter& Sorter::operator=(Sorter&&) noexcept = default;
Sorter::~Sorter() = default;

SortStatus Sorter::Start(int64_t count) {
  SortState& s = *state_;
  if (s.phase != SortState::Phase::kNew || !KeyFits(s.setup)) return kSortNoMemory;
  s.count = std::max<int64_t>(count, 0);
  const std::size_t budget = s.setup.memory;
  // A record in memory takes its own room and the same again in the radix
  // sort's second buffer.
  const std::size_t per_record = std::max<std::size_t>(1, 2 * s.len);
  const std::size_t fits = budget / per_record;
  const bool in_memory = static_cast<uint64_t>(s.count) <= fits;
  s.capacity = in_memory ? static_cast<std::size_t>(s.count) : fits;
  if (!in_memory) {
    if (s.capacity == 0) return kSortNoMemory;
    const std::size_t len = std::max<std::size_t>(1, s.len);
    s.fan_in = std::clamp<std::size_t>(budget / len, 3, kMaxFanIn + 1) - 1;
    if (!EnoughSpace(s.setup.work_dir, RunFileBytes(s))) return kSortNoDiskSpace;
    s.block_records = std::max<std::size_t>(1, std::min(kMaxBlockBytes, budget / (s.fan_in + 1)) / len);
  }
  if (!MapPages(s.capacity * s.len, false, &s.buffer) || !MapPages(s.capacity * s.len, false, &s.scratch)) {
    s.buffer.Release();
    s.scratch.Release();
    return kSortNoMemory;
  }
  s.phase = SortState::Phase::kAdding;
  return kSortOk;
}

bool Sorter::Add(const void* record) {
  SortState& s = *state_;
  if (s.phase != SortState::Phase::kAdding || s.failure || s.added >= s.count) return false;
  if (s.held == s.capacity) {
    s.failure = SpillBuffer(s);
    if (s.failure) return false;
  }
  CopyRecord(s.buffer.data() + s.held * s.len, static_cast<const unsigned char*>(record), s.len);
  ++s.held;
  ++s.added;
  return true;
}

Failure Sorter::Finish() {
  SortState& s = *state_;
  if (s.phase != SortState::Phase::kAdding) return s.failure;
  s.phase = SortState::Phase::kGiving;
  if (s.failure) return s.failure;
  if (s.runs.empty()) {
    if (s.held > 0) s.sorted = SortBuffer(s);
    return Ok();
  }
  s.failure = PrepareMerge(s);
  return s.failure;
}

bool Sorter::Next(void* record) {
  SortState& s = *state_;
  if (s.phase != SortState::Phase::kGiving || s.failure) return false;
  auto* out = static_cast<unsigned char*>(record);
  if (!s.merging) {
    if (s.given == s.held) return false;
    CopyRecord(out, s.sorted + s.given * s.len, s.len);
    ++s.given;
    return true;
  }
  Step step = Pop(s.merger, out);
  if (step == Step::kFail) s.failure = s.merger.failure;
  return step == Step::kGot;
}

bool Sorter::InMemory() const { return state_->phase == SortState::Phase::kGiving && !state_->merging; }

const Failure& Sorter::failure() const { return state_->failure; }

}  // namespace platform
