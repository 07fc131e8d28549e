// The nodelist scan that fills the index file KELMORN.DAT (its records are
// in formats/kelmorn_dat.h): a header record holding the nodelist's day
// number, then one formats::IndexRecord for every selected zone, region, host, hub
// and node line, in nodelist order, each written as soon as its line has
// been handled.
#ifndef KELMORN_INDEX_H_
#define KELMORN_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cost_table.h"
#include "formats/kelmorn_dat.h"
#include "formats/nodelist.h"
#include "kelmorn/progress.h"
#include "kelmorn/select.h"
#include "platform/dosfile.h"
#include "platform/textfile.h"

namespace kelmorn {

// Appends records to the open index file through a small buffer. A failed
// write is kept in failure (at the latest at FlushIndex), and what follows
// it is dropped.
// With memory set instead, the records go one after the other into that
// block, which the caller has made large enough.
struct IndexWriter {
  static constexpr std::size_t kBufferRecords = 4096;
  platform::DosFile* file = nullptr;
  unsigned char* memory = nullptr;
  std::vector<unsigned char> buf;  // kBufferRecords records once in use
  std::size_t used = 0;            // bytes of buf filled
  int64_t written = 0;             // records appended so far
  platform::Failure failure;       // the first failed write
};

void AppendRecord(IndexWriter& out, const formats::IndexRecord& rec);
// Writes out what the buffer holds; call before anything else reads the file.
void FlushIndex(IndexWriter& out);

void WriteIndexHeader(IndexWriter& out, const std::string& nodelist_path);

// Kept across the whole scan; zero before it starts.
struct ScanState {
  formats::NodelistWalk walk;  // zone ordinal (held at 255), net and node of the line handled
  int64_t offset = 0;          // byte position of the line being handled
};

// Everything one scan works with.
struct ScanContext {
  const ZoneList& zones;
  const NetList& nets;
  const formats::CostTable& costs;
  IndexWriter& out;
  ScanState& state;
  formats::CostMemo cost_memo{};  // the cost of the last phone number looked up
  Progress progress{};             // none: the scan reports nothing
};

// Handles one line read from the nodelist, starting at ctx.state.offset.
void HandleLine(ScanContext& ctx, std::string_view line);

// Reads the open nodelist to its end, appending a record for every selected
// entry and reporting to ctx.progress the bytes read against nodelist_size
// and the zone and net after each line that is neither a comment nor a node
// line. A failed read (nodelist.failure) or write (ctx.out.failure) ends
// the scan there.
void ScanNodelist(ScanContext& ctx, platform::TextFile& nodelist, int64_t nodelist_size);

}  // namespace kelmorn

#endif  // KELMORN_INDEX_H_
