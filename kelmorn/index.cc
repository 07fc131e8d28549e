#include "kelmorn/index.h"

#include "platform/endian.h"
#include "platform/testhook.h"
#include "platform/text.h"

namespace kelmorn {

void AppendRecord(IndexWriter& out, const formats::IndexRecord& rec) {
  if (out.memory != nullptr) {
    formats::EncodeRecord(rec, out.memory + out.written++ * formats::kIndexRecordSize);
    return;
  }
  if (out.buf.empty()) out.buf.resize(IndexWriter::kBufferRecords * formats::kIndexRecordSize);
  formats::EncodeRecord(rec, out.buf.data() + out.used);
  out.used += formats::kIndexRecordSize;
  ++out.written;
  if (out.used == out.buf.size()) FlushIndex(out);
}

void FlushIndex(IndexWriter& out) {
  if (out.used == 0) return;
  if (!out.failure) out.failure = platform::WriteFile(*out.file, out.buf.data(), out.used);
  out.used = 0;
}

void WriteIndexHeader(IndexWriter& out, const std::string& nodelist_path) {
  AppendRecord(out, formats::HeaderRecord(formats::HeaderDayNumber(nodelist_path)));
}

namespace {

void WriteEntry(ScanContext& ctx, formats::EntryType type, std::string_view phone) {
  formats::IndexRecord rec;
  rec.Zone = ctx.state.walk.zone;
  rec.Net = ctx.state.walk.net;
  rec.Node = ctx.state.walk.node;
  rec.Type = type;
  rec.LineOffset = static_cast<uint32_t>(ctx.state.offset);
  rec.Cost = formats::LookupCost(ctx.costs, phone, ctx.cost_memo);
  AppendRecord(ctx.out, rec);
}

bool Selected(const ScanContext& ctx) {
  return ZoneSelected(ctx.zones, ctx.state.walk.zone) && NetSelected(ctx.nets, ctx.state.walk.net);
}

}  // namespace

void HandleLine(ScanContext& ctx, std::string_view line) {
  if (formats::IsCommentLine(line)) return;
  const formats::ScanFields f = formats::SplitScanFields(line);
  const uint8_t type = formats::KeywordEntryType(f.keyword);
  if (formats::WalkLine(ctx.state.walk, type, f.number) && Selected(ctx))
    WriteEntry(ctx, static_cast<formats::EntryType>(type), f.phone);
  // The zone and net line follows every line that is not node-level.
  if (!formats::IsNodeLevel(type)) ReportZoneNet(ctx.progress, ctx.state.walk.zone, ctx.state.walk.net);
}

void ScanNodelist(ScanContext& ctx, platform::TextFile& nodelist, int64_t nodelist_size) {
  std::string scratch;  // holds a line only when it does not lie whole in the read buffer
  int64_t next_report = 0;
  while (!ctx.out.failure && !platform::TextEof(nodelist)) {
    int64_t advance = 0;
    std::string_view line = platform::ReadTextLineView(nodelist, &scratch, &advance);
    const int64_t at = ctx.state.offset + advance;
    if (at >= next_report) next_report = ReportAdvance(ctx.progress, at, nodelist_size);
    const uint8_t zone = ctx.state.walk.zone;
    const uint16_t net = ctx.state.walk.net;
    HandleLine(ctx, line);
    // A zone and net shown anew may wait for a refresh that the next
    // report makes.
    if (ctx.state.walk.zone != zone || ctx.state.walk.net != net) next_report = 0;
    ctx.state.offset += advance;
    platform::TestStopPoint("scan");  // here, not in HandleLine: the chunked scan runs that on other threads
  }
}

}  // namespace kelmorn
