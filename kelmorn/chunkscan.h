// The nodelist scan split among threads. The nodelist is cut into chunks
// that start just after a line end; the threads take the chunks in nodelist
// order, one after another while any is left, and scan each by the same line
// handling as the whole-file scan, into memory, with no selection and from a
// zero scan state. What carries over a chunk's start is stitched on
// afterwards: the zone (the ZONE lines before the chunk, held at 255, added
// to the chunk's own count), and the net of the last ZONE, REGION or HOST
// line before the chunk for the records before the chunk's first such line;
// then the selection is applied. Line offsets count from the file's start
// in every chunk. The records come out exactly as the whole-file scan
// writes them, in nodelist order.
#ifndef KELMORN_CHUNKSCAN_H_
#define KELMORN_CHUNKSCAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/cost_table.h"
#include "kelmorn/index.h"
#include "kelmorn/progress.h"
#include "kelmorn/select.h"
#include "platform/failure.h"
#include "platform/pagemem.h"
#include "platform/radixsort.h"

namespace kelmorn {

// The threads KELMORN works with: the number in the environment variable
// KELMORN_THREADS when it holds one from 1 up, otherwise the machine's
// hardware threads (at least 1), no more than the processors the process
// may run on.
int WorkThreads();

struct NodelistChunk {
  int64_t begin = 0;
  int64_t end = 0;  // the next chunk's begin, or the file's size
};

// Cuts the first size bytes of the open nodelist into at most parts chunks
// of about equal size, each but the first starting just after a line end (a
// line feed, or a carriage return that no line feed follows). Every chunk
// holds at least one byte; an empty file gives none.
std::vector<NodelistChunk> SplitNodelist(const platform::DosFile& nodelist, int64_t size, int parts);

// The chunks worth scanning apart for a nodelist of size bytes with threads
// to spare: a few per thread, so that a thread done early takes another
// while a slower chunk is still scanned, none smaller than min_bytes; one
// for one thread.
inline constexpr int64_t kMinChunkBytes = int64_t{1} << 20;
inline constexpr int kChunksPerThread = 4;
int ChunkCount(int64_t size, int threads, int64_t min_bytes = kMinChunkBytes);

// With /ZONE= or /NET=, each chunk's records are cut down to the selection
// as soon as the chunks before it are scanned, so that the records held at
// once stay few: the nodelist is cut into chunks of about this size (at
// least ChunkCount's, at most kMaxSelectingChunks).
inline constexpr int64_t kSelectingChunkBytes = int64_t{1} << 20;
inline constexpr int kMaxSelectingChunks = 4096;
int SelectingChunkCount(int64_t size, int threads, int64_t min_bytes, int64_t selecting_bytes);

// What ScanNodelistChunks is given.
struct ChunkScanSetup {
  // The name it was found by; each scanning thread opens it by the real
  // path of the caller's opening (opened->path), or by this name without one.
  std::string nodelist;
  // The nodelist as the caller opened it: the chunks are cut by reading it
  // in place (its position stays), and size is its size_at_open, the
  // progress total and the end of the last chunk.
  const platform::DosFile* opened = nullptr;
  int64_t size = 0;
  int threads = 1;
  int64_t min_chunk_bytes = kMinChunkBytes;
  int64_t selecting_chunk_bytes = kSelectingChunkBytes;
  const ZoneList* zones = nullptr;
  const NetList* nets = nullptr;
  const formats::CostTable* costs = nullptr;
  formats::IndexRecord header;            // comes first, before every chunk's records
  std::size_t max_records = 0;   // records held at most before giving up
  Progress progress;             // called from the calling thread only
};

// The scanned records: spans into the chunks' memory, header first.
struct ScannedIndex {
  std::vector<platform::RecordSpan> spans;
  std::size_t count = 0;  // records in all spans
  std::vector<platform::PageBlock> blocks;
  // The block that holds each span's records, -1 for the header's.
  std::vector<int> span_block;
  unsigned char header[formats::kIndexRecordSize] = {};
  platform::Failure failure;  // with kFailed: what ends the run
  void Release();  // frees the chunks' memory; the spans are gone with it
};

enum class ChunkScanResult {
  kDone,
  kOverBudget,  // more than max_records records: nothing is kept
  kNoMemory,    // the chunks' memory could not be had: nothing is kept
  kFailed,      // a file operation on a scanning thread failed: out->failure
};

// Scans the nodelist as the whole-file scan does, into *out. Reports the
// contiguous part of the nodelist scanned so far, growing only, and the zone
// and net shown after the last line of that part that shows them; at the
// end the same last values as the whole-file scan.
ChunkScanResult ScanNodelistChunks(const ChunkScanSetup& setup, ScannedIndex* out);

}  // namespace kelmorn

#endif  // KELMORN_CHUNKSCAN_H_
