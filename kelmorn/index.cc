#include "kelmorn/index.h"

#include <climits>

#include "kelmorn/screen.h"
#include "platform/endian.h"
#include "platform/text.h"

namespace kelmorn {

namespace {

constexpr std::size_t kWriteBuffer = 64 * 1024;

}  // namespace

void EncodeRecord(const IndexRecord& rec, unsigned char out[kIndexRecordSize]) {
  out[0] = rec.Zone;
  platform::Put16(out + 1, rec.Net);
  platform::Put16(out + 3, rec.Node);
  out[5] = rec.Type;
  platform::Put32(out + 6, rec.LineOffset);
  platform::Put16(out + 10, rec.Cost);
}

IndexRecord DecodeRecord(const unsigned char in[kIndexRecordSize]) {
  IndexRecord rec;
  rec.Zone = in[0];
  rec.Net = platform::Get16(in + 1);
  rec.Node = platform::Get16(in + 3);
  rec.Type = in[5];
  rec.LineOffset = platform::Get32(in + 6);
  rec.Cost = platform::Get16(in + 10);
  return rec;
}

void AppendRecord(IndexWriter& out, const IndexRecord& rec) {
  unsigned char bytes[kIndexRecordSize];
  EncodeRecord(rec, bytes);
  out.buf.insert(out.buf.end(), bytes, bytes + kIndexRecordSize);
  ++out.written;
  if (out.buf.size() >= kWriteBuffer) FlushIndex(out);
}

void FlushIndex(IndexWriter& out) {
  if (out.buf.empty()) return;
  platform::WriteOrDie(*out.file, out.buf.data(), out.buf.size());
  out.buf.clear();
}

uint16_t HeaderDayNumber(const std::string& nodelist_path) {
  std::string ext;
  std::size_t dot = nodelist_path.rfind('.');
  if (dot != std::string::npos &&
      nodelist_path.find_first_of("/\\", dot) == std::string::npos)
    ext = nodelist_path.substr(dot + 1, 3);
  std::size_t zeros = 0;
  while (zeros < ext.size() && ext[zeros] == '0') ++zeros;
  platform::ParsedNumber n = platform::ParseNumber(ext.substr(zeros));
  return n.fault == 0 ? static_cast<uint16_t>(n.value) : 0;
}

void WriteIndexHeader(IndexWriter& out, const std::string& nodelist_path) {
  IndexRecord header;
  header.Cost = HeaderDayNumber(nodelist_path);
  AppendRecord(out, header);
}

LineFields SplitFields(const std::string& line) {
  LineFields f;
  std::size_t start = 0;
  for (int k = 1; k <= 6; ++k) {
    std::size_t comma = line.find(',', start);
    if (comma == std::string::npos) break;
    std::string_view field(line.data() + start, comma - start);
    if (k == 1) f.keyword = platform::UpperCase(platform::Trim(field));
    if (k == 2) f.number = platform::UpperCase(platform::Trim(field));
    if (k == 6) f.phone = platform::Trim(field);
    start = comma + 1;
  }
  return f;
}

void WriteEntry(ScanContext& ctx, EntryType type, const std::string& phone) {
  IndexRecord rec;
  rec.Zone = ctx.state.zone;
  rec.Net = ctx.state.net;
  rec.Node = ctx.state.node;
  rec.Type = type;
  rec.LineOffset = static_cast<uint32_t>(ctx.state.offset);
  rec.Cost = LookupCost(ctx.costs, phone);
  AppendRecord(ctx.out, rec);
}

namespace {

bool Selected(const ScanContext& ctx) {
  return ZoneSelected(ctx.zones, ctx.state.zone) && NetSelected(ctx.nets, ctx.state.net);
}

}  // namespace

void HandleZoneLine(ScanContext& ctx, const LineFields& f) {
  // Held at 255 so that a zone count never wraps back to the header's 0.
  if (ctx.state.zone < 255) ++ctx.state.zone;
  platform::ParsedNumber n = platform::ParseNumber(f.number);
  if (n.fault != 0) return;
  ctx.state.net = static_cast<uint16_t>(n.value);
  ctx.state.node = 0;
  if (Selected(ctx)) WriteEntry(ctx, kZoneEntry, f.phone);
}

void HandleNetLine(ScanContext& ctx, const LineFields& f) {
  platform::ParsedNumber n = platform::ParseNumber(f.number);
  if (n.fault != 0) return;
  ctx.state.net = static_cast<uint16_t>(n.value);
  ctx.state.node = 0;
  if (Selected(ctx)) WriteEntry(ctx, f.keyword == "HOST" ? kHostEntry : kRegionEntry, f.phone);
}

void HandleNodeLine(ScanContext& ctx, const LineFields& f) {
  platform::ParsedNumber n = platform::ParseNumber(f.number);
  if (n.fault != 0) return;
  ctx.state.node = static_cast<uint16_t>(n.value);
  if (!Selected(ctx)) return;
  EntryType type = kNodeEntry;
  if (f.keyword == "DOWN") type = kDownEntry;
  else if (f.keyword == "PVT") type = kPvtEntry;
  else if (f.keyword == "HOLD") type = kHoldEntry;
  else if (f.keyword == "HUB") type = kHubEntry;
  WriteEntry(ctx, type, f.phone);
}

void HandleLine(ScanContext& ctx, const std::string& line) {
  if (line.empty() || line[0] == ';') return;
  LineFields f = SplitFields(line);
  const std::string& k = f.keyword;
  if (k.empty() || k == "DOWN" || k == "PVT" || k == "HUB" || k == "HOLD") {
    HandleNodeLine(ctx, f);
    return;
  }
  if (k == "HOST" || k == "REGION")
    HandleNetLine(ctx, f);
  else if (k == "ZONE")
    HandleZoneLine(ctx, f);
  ShowZoneNet(ctx.state.zone, ctx.state.net);
}

void ProgressValues(int64_t count, int64_t size, int32_t* count32, int32_t* total32) {
  int shift = 0;
  while ((size >> shift) > INT32_MAX) ++shift;
  int64_t c = count >> shift;
  *count32 = c > INT32_MAX ? INT32_MAX : static_cast<int32_t>(c);
  *total32 = static_cast<int32_t>(size >> shift);
}

void ScanNodelist(ScanContext& ctx, platform::TextFile& nodelist, int64_t nodelist_size) {
  while (!platform::TextEof(nodelist)) {
    int64_t advance = 0;
    std::string line = platform::ReadTextLine(nodelist, &advance);
    int32_t count, total;
    ProgressValues(ctx.state.offset + advance, nodelist_size, &count, &total);
    UpdateProgress(count, total);
    HandleLine(ctx, line);
    ctx.state.offset += advance;
  }
}

}  // namespace kelmorn
