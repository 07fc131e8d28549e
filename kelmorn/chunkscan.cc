#include "kelmorn/chunkscan.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/endian.h"
#include "platform/failure.h"
#include "platform/signals.h"
#include "platform/testhook.h"
#include "platform/textfile.h"
#include "platform/processors.h"

namespace kelmorn {

namespace {

// The fewest bytes a line giving a record takes: ",0," (the last line needs
// no line end); so a chunk of n bytes gives at most n / 3 + 1 records.
constexpr std::size_t kMinRecordLine = 3;
// A chunk tells how far it has come every so many bytes, and adds its
// records to the shared count every so many records.
constexpr int64_t kReportBytes = 256 * 1024;
constexpr std::size_t kCountRecords = 4096;
// How often the calling thread looks at the chunks while they are scanned.
constexpr auto kLookInterval = std::chrono::milliseconds(10);

uint8_t AddZones(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::min<int>(formats::kMaxZoneOrdinal, a + b)); }

bool SetsNet(uint8_t type) { return type == formats::kZoneEntry || type == formats::kRegionEntry || type == formats::kHostEntry; }

// The state a chunk hands on to the next one once it is stitched.
struct Carry {
  uint8_t zone = 0;
  uint16_t net = 0;
  bool shown = false;  // some line up to here showed the zone and net
  bool ended = false;  // the nodelist ended (Ctrl-Z) up to here
  int64_t end = 0;     // where the scan stands after this chunk
};

// What a chunk's scan has come to, packed to be told at once: the chunk's
// ZONE lines so far, the net of its last line that showed the zone and net,
// whether one did, and whether one of its lines set the net.
struct LiveZoneNet {
  uint8_t zone = 0;
  uint16_t net = 0;
  bool shows = false;
  bool net_set = false;
};

uint32_t PackLive(const LiveZoneNet& l) {
  return l.zone | uint32_t{l.net} << 8 | uint32_t{l.shows} << 24 | uint32_t{l.net_set} << 25;
}

LiveZoneNet UnpackLive(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint16_t>(v >> 8), (v >> 24 & 1) != 0, (v >> 25 & 1) != 0};
}

struct ChunkWork {
  NodelistChunk chunk;
  platform::PageBlock block;
  std::size_t count = 0;  // records kept
  std::size_t scanned_records = 0;  // records the scan wrote, before any were dropped
  std::atomic<int64_t> done{0};  // bytes scanned so far
  std::atomic<uint32_t> live{0};  // PackLive, told before done
  std::atomic<bool> scanned{false};
  std::atomic<bool> stitched{false};
  // What the chunk's own scan found, for its stitching: the ZONE lines in
  // it (held at 255), the net it ended with, how far it came, whether the
  // nodelist ended in it, whether a line in it showed the zone and net, and
  // how many of its records come before its first ZONE, REGION or HOST one.
  uint8_t zones = 0;
  uint16_t last_net = 0;
  int64_t scanned_to = 0;
  bool ended = false;
  bool shows = false;
  std::size_t before_net = 0;
  Carry in;   // what the chunks before hand on; valid once stitched
  Carry out;  // valid once stitched
  platform::Failure failure;  // the chunk's first failed file operation
};

// What the progress was last told.
struct Shown {
  int64_t bytes = 0;
  int carry = 0;           // chunks stitched
  int64_t zone_net = -1;   // zone << 16 | net, -1 before any
};

// The chunks are taken in nodelist order by the scanning threads, as many
// chunks as there are to take; a thread done with a chunk stitches what
// carries over onto the chunks scanned in a row before it, and once all are
// stitched the threads fix up the chunks' records (with a selection, each
// chunk as soon as it is stitched). The calling thread only reports; with
// one thread it scans as well, and reports as the scan goes.
struct Shared {
  const ChunkScanSetup* setup = nullptr;
  std::vector<std::unique_ptr<ChunkWork>> chunks;
  std::atomic<std::size_t> next_scan{0};   // the next chunk to scan
  std::size_t frontier = 0;                // the first chunk not stitched (under mutex)
  std::atomic<std::size_t> stitched_upto{0};  // frontier, to be read without the mutex
  std::atomic<std::size_t> next_fix{0};    // the next chunk to fix up
  int scanning = 0;                        // threads still taking chunks to scan (under mutex)
  std::size_t ahead = 0;                   // with a selection: about the most chunks taken past the frontier
  bool carried = false;                    // no thread scans: every chunk stitched, or given up (under mutex)
  std::atomic<std::size_t> records{0};
  std::atomic<bool> over_budget{false};
  std::atomic<bool> failed{false};  // some chunk's file operation failed: all stop
  bool scan_here = false;           // one thread: the calling one, which reports
  Shown shown;                      // used by the calling thread only
  std::mutex mutex;
  std::condition_variable changed;
};

// Whether /ZONE= or /NET= restricts the index.
bool Selecting(const ChunkScanSetup& s) { return s.zones->count != 0 || s.nets->count != 0; }

// The zone and net a chunk's lines were scanned with, made whole, and the
// selection applied; records left out are squeezed out in place. Only the
// two fields change, in place.
void StitchRecords(const ChunkScanSetup& s, ChunkWork& w, const Carry& in, std::size_t before_net) {
  const bool select = Selecting(s);
  if (!select && in.zone == 0 && (before_net == 0 || in.net == 0)) return;  // nothing to change
  unsigned char* base = w.block.data();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < w.count; ++i) {
    unsigned char* rec = base + i * formats::kIndexRecordSize;
    const uint8_t zone = AddZones(in.zone, rec[formats::kZoneAt]);
    rec[formats::kZoneAt] = zone;
    if (i < before_net) platform::Put16(rec + formats::kNetAt, in.net);
    if (select && !(ZoneSelected(*s.zones, zone) && NetSelected(*s.nets, platform::Get16(rec + formats::kNetAt))))
      continue;
    if (kept != i) std::memcpy(base + kept * formats::kIndexRecordSize, rec, formats::kIndexRecordSize);
    ++kept;
  }
  w.count = kept;
}

// A scanning thread's nodelist: opened by name when the thread starts and
// kept for all the chunks it takes, so that they are read from one open
// file (and a run makes as many file operations whatever thread takes which
// chunk). A failed open is the failure of each chunk the thread takes.
struct ThreadNodelist {
  platform::TextFile text;
  bool opened = false;
  platform::Failure open_failure;
  ChunkWork* last = nullptr;  // the chunk read last, which a failed close is told with
};

void OpenThreadNodelist(const ChunkScanSetup& s, ThreadNodelist& nodelist) {
  // By the real path the caller's opening found: no directory is listed again.
  const std::string& name = s.opened != nullptr && !s.opened->path.empty() ? s.opened->path : s.nodelist;
  if (platform::Failure f = platform::OpenText(name, &nodelist.text, /*lf_ends_line=*/true))
    nodelist.open_failure = std::move(f);
  else
    nodelist.opened = true;
}

// Tells the progress how far the scan has come, on the scanning thread
// when it is the calling one.
void ReportHere(Shared& sh);

void ScanChunk(Shared& sh, std::size_t k, ThreadNodelist& nodelist) {
  const ChunkScanSetup& s = *sh.setup;
  ChunkWork& w = *sh.chunks[k];
  const ZoneList all_zones;
  const NetList all_nets;
  IndexWriter writer;
  writer.memory = w.block.data();
  ScanState state;
  state.offset = w.chunk.begin;
  // After each line that shows the zone and net: a ZONE, REGION or HOST
  // line that set the net wrote its record just before.
  struct Showing {
    LiveZoneNet live;
    const IndexWriter* writer;
  } showing{{}, &writer};
  ScanContext ctx{all_zones, all_nets, *s.costs, writer, state};
  ctx.progress.context = &showing;
  ctx.progress.zone_net = [](void* c, uint8_t zone, uint16_t net) {
    auto& seen = *static_cast<Showing*>(c);
    const IndexWriter& w = *seen.writer;
    if (w.written > 0 && SetsNet(w.memory[(w.written - 1) * formats::kIndexRecordSize + formats::kTypeAt]))
      seen.live.net_set = true;
    seen.live = {zone, net, true, seen.live.net_set};
  };

  bool ended = false;
  platform::TextFile& t = nodelist.text;
  nodelist.last = &w;
  if (!nodelist.opened) w.failure = nodelist.open_failure;
  t.failure = {};
  if (!w.failure) w.failure = platform::SeekText(t, w.chunk.begin);
  std::string scratch;
  int64_t next_report = w.chunk.begin + kReportBytes;
  std::size_t counted = 0;
  while (!w.failure && !t.failure && state.offset < w.chunk.end) {
    // The lines that lie whole in the read buffer in one go, up to the
    // chunk's end or the next report; then one line the general way.
    platform::PassLinesWhile(t, [&](std::string_view line, std::size_t used) {
      if (state.offset >= w.chunk.end || state.offset >= next_report) return false;
      HandleLine(ctx, line);
      state.offset += static_cast<int64_t>(used);
      return true;
    });
    if (state.offset < w.chunk.end && state.offset < next_report) {
      if (platform::TextEof(t)) {
        ended = !t.failure;
        break;
      }
      int64_t advance = 0;
      std::string_view line = platform::ReadTextLineView(t, &scratch, &advance);
      HandleLine(ctx, line);
      state.offset += advance;
    }
    if (state.offset >= next_report) {
      w.live.store(PackLive(showing.live));
      w.done.store(state.offset - w.chunk.begin);
      next_report = state.offset + kReportBytes;
      if (sh.scan_here) ReportHere(sh);
      const std::size_t fresh = static_cast<std::size_t>(writer.written) - counted;
      if (fresh >= kCountRecords) {
        counted += fresh;
        if (sh.records.fetch_add(fresh) + fresh > s.max_records) sh.over_budget = true;
        if (sh.over_budget) break;
      }
      if (sh.failed.load(std::memory_order_relaxed)) break;
    }
  }
  if (!w.failure && t.failure) w.failure = t.failure;
  if (w.failure) sh.failed = true;
  w.count = w.scanned_records = static_cast<std::size_t>(writer.written);
  if (sh.records.fetch_add(w.count - counted) + (w.count - counted) > s.max_records) sh.over_budget = true;
  w.live.store(PackLive(showing.live));
  w.done.store(state.offset - w.chunk.begin);
  // The records before the chunk's first ZONE, REGION or HOST record take
  // the net from the chunks before.
  std::size_t before_net = 0;
  while (before_net < w.count && !SetsNet(w.block.data()[before_net * formats::kIndexRecordSize + formats::kTypeAt])) ++before_net;
  w.zones = state.walk.zone;
  w.last_net = state.walk.net;
  w.scanned_to = state.offset;
  w.ended = ended;
  w.shows = showing.live.shows;
  w.before_net = before_net;
  w.scanned = true;
}

// Stitches chunk k, scanned, onto the chunks before it (all stitched).
void StitchCarry(Shared& sh, std::size_t k) {
  ChunkWork& w = *sh.chunks[k];
  const Carry in = k > 0 ? sh.chunks[k - 1]->out : Carry{};
  w.in = in;
  w.out.ended = in.ended || w.ended;
  w.out.end = in.ended ? in.end : w.scanned_to;
  w.out.zone = AddZones(in.zone, w.zones);
  w.out.net = w.before_net < w.count ? w.last_net : in.net;
  w.out.shown = in.shown || w.shows;
  if (in.ended) {
    w.count = 0;  // past the nodelist's end
    w.out = in;
  }
  w.stitched = true;
}

// Makes chunk k's records whole and applies the selection, once it is
// stitched; the pages its dropped records took are given back. Each chunk
// is taken for this once, through next_fix.
void FixChunk(Shared& sh, std::size_t k) {
  ChunkWork& w = *sh.chunks[k];
  if (!w.in.ended) StitchRecords(*sh.setup, w, w.in, w.before_net);
  // Records left out, or all of a chunk past the nodelist's end.
  if (w.count < w.scanned_records) {
    w.block.ReleaseAfter(w.count * formats::kIndexRecordSize);
    sh.records -= w.scanned_records - w.count;
  }
}

// Closes a scanning thread's nodelist; a failed close is a read error of the
// chunk it read last (the file was only read).
void CloseThreadNodelist(ThreadNodelist& nodelist) {
  platform::TextFile& t = nodelist.text;
  if (!nodelist.opened || t.file.fd < 0) return;
  platform::Failure closed = platform::CloseText(t);
  if (closed && nodelist.last && !nodelist.last->failure) nodelist.last->failure = std::move(closed);
}

// Stitches the chunks scanned in a row after the last one stitched (under
// the mutex).
void StitchScanned(Shared& sh) {
  while (sh.frontier < sh.chunks.size() && sh.chunks[sh.frontier]->scanned.load()) StitchCarry(sh, sh.frontier++);
  sh.stitched_upto = sh.frontier;
}

// A stitched chunk whose fix-up no thread has taken, or the chunk count.
std::size_t TakeStitchedChunk(Shared& sh) {
  std::size_t k = sh.next_fix.load();
  while (k < sh.stitched_upto.load())
    if (sh.next_fix.compare_exchange_weak(k, k + 1)) return k;
  return sh.chunks.size();
}

// A scanning thread: scans chunks while there are any to take (and nothing
// failed), stitching after each; then, once no thread scans any more,
// fixes up chunks' records.
void ScanWorker(Shared& sh) {
  platform::UseSignalStackOnThisThread();
  const std::size_t n = sh.chunks.size();
  const bool selecting = Selecting(*sh.setup);
  ThreadNodelist nodelist;
  OpenThreadNodelist(*sh.setup, nodelist);
  for (std::size_t k; !sh.failed && !sh.over_budget;) {
    // With a selection no thread runs more than a few chunks ahead of the
    // last one stitched, so that a thread held up does not let the chunks
    // scanned after its own pile up.
    if (selecting) {
      std::unique_lock<std::mutex> lock(sh.mutex);
      sh.changed.wait(lock, [&sh] {
        return sh.failed || sh.over_budget || sh.next_scan.load() < sh.frontier + sh.ahead;
      });
      if (sh.failed || sh.over_budget) break;
    }
    if ((k = sh.next_scan++) >= n) break;
    ScanChunk(sh, k, nodelist);
    {
      std::lock_guard<std::mutex> lock(sh.mutex);
      StitchScanned(sh);
      sh.changed.notify_all();
    }
    // With a selection the stitched chunks are cut down at once, so that
    // few records are held more than are kept.
    if (selecting)
      for (std::size_t j; (j = TakeStitchedChunk(sh)) < n;) FixChunk(sh, j);
    if (sh.scan_here) ReportHere(sh);
  }
  CloseThreadNodelist(nodelist);
  {
    std::unique_lock<std::mutex> lock(sh.mutex);
    // The last to stop: every chunk is stitched, or the scan stopped short
    // (a failure or the budget passed, which the caller sees).
    if (--sh.scanning == 0) sh.carried = true;
    sh.changed.notify_all();
    sh.changed.wait(lock, [&sh] { return sh.carried; });
  }
  for (std::size_t k; !sh.failed && !sh.over_budget && (k = sh.next_fix++) < n;) FixChunk(sh, k);
}

// What the calling thread shows while the chunks are scanned: the bytes of
// the chunks scanned one after the other from the start, and the part of the
// one being scanned after them.
int64_t ContiguousBytes(const Shared& sh) {
  int64_t bytes = 0;
  for (const auto& w : sh.chunks) {
    const bool scanned = w->scanned.load();
    const int64_t done = w->done.load(std::memory_order_relaxed);
    bytes += done;
    if (!scanned || done < w->chunk.end - w->chunk.begin) break;  // being scanned, or the nodelist ended in it
  }
  return bytes;
}

void TellZoneNet(const Progress& p, Shown& shown, uint8_t zone, uint16_t net) {
  const int64_t zone_net = int64_t{zone} << 16 | net;
  if (zone_net == shown.zone_net) return;
  shown.zone_net = zone_net;
  ReportZoneNet(p, zone, net);
}

// The zone and net line: those after the last line of the chunks stitched
// that showed them, or, further on, those the chunk after them has come to,
// so that the line follows the scan however the chunks fall. Then the bar:
// the contiguous part scanned (the line is told first, so that a bar that
// moves finds the line of its own count).
void Report(const Shared& sh, Shown& shown) {
  const Progress& p = sh.setup->progress;
  const int64_t bytes = ContiguousBytes(sh);
  int stitched = 0;
  while (stitched < static_cast<int>(sh.chunks.size()) && sh.chunks[stitched]->stitched.load()) ++stitched;
  const Carry in = stitched > 0 ? sh.chunks[stitched - 1]->out : Carry{};
  if (stitched > shown.carry) {
    shown.carry = stitched;
    if (in.shown) TellZoneNet(p, shown, in.zone, in.net);
  }
  if (stitched < static_cast<int>(sh.chunks.size()) && !in.ended) {
    const LiveZoneNet live = UnpackLive(sh.chunks[stitched]->live.load());
    if (live.shows) TellZoneNet(p, shown, AddZones(in.zone, live.zone), live.net_set ? live.net : in.net);
  }
  if (bytes > shown.bytes) ReportAdvance(p, bytes, sh.setup->size);
  shown.bytes = std::max(bytes, shown.bytes);
}

void ReportHere(Shared& sh) {
  Report(sh, sh.shown);
  platform::TestStopPoint("scan");
}

}  // namespace

int WorkThreads() { return platform::WorkThreadsFrom("KELMORN_THREADS", 1024); }

int ChunkCount(int64_t size, int threads, int64_t min_bytes) {
  if (threads <= 1) return 1;
  int64_t by_size = std::max<int64_t>(1, size / std::max<int64_t>(min_bytes, 1));
  return static_cast<int>(std::min<int64_t>(int64_t{threads} * kChunksPerThread, by_size));
}

int SelectingChunkCount(int64_t size, int threads, int64_t min_bytes, int64_t selecting_bytes) {
  const int64_t by_size = std::min<int64_t>(kMaxSelectingChunks, size / std::max<int64_t>(selecting_bytes, 1));
  return static_cast<int>(std::max<int64_t>(ChunkCount(size, threads, min_bytes), by_size));
}

std::vector<NodelistChunk> SplitNodelist(const platform::DosFile& nodelist, int64_t size, int parts) {
  std::vector<NodelistChunk> chunks;
  if (size <= 0) return chunks;
  parts = std::max(parts, 1);
  std::vector<int64_t> starts{0};
  char window[4096];
  for (int k = 1; k < parts; ++k) {
    // The first position from here on that follows a line end.
    int64_t at = std::max(size * k / parts, starts.back() + 1);
    int64_t found = size;
    for (int64_t pos = at - 1; pos < size && found == size;) {
      ssize_t got = pread(nodelist.fd, window, sizeof window, pos);
      if (got <= 0) break;
      for (ssize_t i = 0; i < got; ++i) {
        if (window[i] == '\n') {
          found = pos + i + 1;
          break;
        }
        if (window[i] == '\r') {
          char next = 0;
          bool more = i + 1 < got ? (next = window[i + 1], true) : pread(nodelist.fd, &next, 1, pos + i + 1) == 1;
          found = pos + i + 1 + (more && next == '\n' ? 1 : 0);
          break;
        }
      }
      pos += got;
    }
    if (found >= size) break;
    if (found > starts.back()) starts.push_back(found);
  }
  for (std::size_t i = 0; i < starts.size(); ++i)
    chunks.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : size});
  return chunks;
}

void ScannedIndex::Release() {
  spans.clear();
  span_block.clear();
  blocks.clear();
  count = 0;
}

ChunkScanResult ScanNodelistChunks(const ChunkScanSetup& setup, ScannedIndex* out) {
  out->Release();
  out->failure = {};
  auto failed = [out](platform::Failure f) {
    out->failure = std::move(f);
    return ChunkScanResult::kFailed;
  };
  Shared sh;
  sh.setup = &setup;
  const int64_t size = setup.size;
  const int parts = Selecting(setup) ? SelectingChunkCount(size, setup.threads, setup.min_chunk_bytes, setup.selecting_chunk_bytes)
                              : ChunkCount(size, setup.threads, setup.min_chunk_bytes);
  std::vector<NodelistChunk> chunks = SplitNodelist(*setup.opened, size, parts);
  if (chunks.empty()) chunks.push_back({0, 0});
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    auto w = std::make_unique<ChunkWork>();
    w->chunk = chunks[k];
    std::size_t capacity = static_cast<std::size_t>(w->chunk.end - w->chunk.begin) / kMinRecordLine + 2;
    if (!platform::MapPages(capacity * formats::kIndexRecordSize, /*reserve_only=*/true, &w->block))
      return ChunkScanResult::kNoMemory;
    sh.chunks.push_back(std::move(w));
  }

  const int workers = std::min<int>(std::max(setup.threads, 1), static_cast<int>(sh.chunks.size()));
  sh.scanning = workers;
  sh.ahead = 2 * static_cast<std::size_t>(workers);
  std::vector<std::thread> threads;
  sh.scan_here = workers == 1;
  if (sh.scan_here) {
    ScanWorker(sh);
  } else {
    for (int t = 0; t < workers; ++t) threads.emplace_back([&sh] { ScanWorker(sh); });
    std::unique_lock<std::mutex> lock(sh.mutex);
    while (!sh.carried) {
      sh.changed.wait_for(lock, kLookInterval);
      lock.unlock();
      Report(sh, sh.shown);
      platform::TestStopPoint("scan");
      lock.lock();
    }
  }
  for (std::thread& t : threads) t.join();
  // The failure nearest the nodelist's start: the one a scan from the start
  // would have come to first.
  for (const auto& w : sh.chunks)
    if (w->failure) return failed(w->failure);
  if (sh.over_budget) return ChunkScanResult::kOverBudget;
  Report(sh, sh.shown);

  const Carry& last = sh.chunks.back()->out;
  const Progress& p = setup.progress;
  if (last.end > 0) ReportAdvance(p, last.end, setup.size);
  if (last.shown) ReportZoneNet(p, last.zone, last.net);
  platform::TestStopPoint("scan");  // on this thread, the one that draws

  formats::EncodeRecord(setup.header, out->header);
  out->spans.push_back({out->header, 1});
  out->span_block.push_back(-1);
  out->count = 1;
  for (auto& w : sh.chunks) {
    if (w->count > 0) {
      out->spans.push_back({w->block.data(), w->count});
      out->span_block.push_back(static_cast<int>(out->blocks.size()));
    }
    out->count += w->count;
    out->blocks.push_back(std::move(w->block));
  }
  return ChunkScanResult::kDone;
}

}  // namespace kelmorn
