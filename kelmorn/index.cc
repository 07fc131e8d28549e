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
  if (out.buf.empty()) out.buf.resize(IndexWriter::kBufferRecords * kIndexRecordSize);
  EncodeRecord(rec, out.buf.data() + out.used);
  out.used += kIndexRecordSize;
  ++out.written;
  if (out.used == out.buf.size()) FlushIndex(out);
}

void FlushIndex(IndexWriter& out) {
  if (out.used == 0) return;
  platform::WriteOrDie(*out.file, out.buf.data(), out.used);
  out.used = 0;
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

namespace {

std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

void AssignUpper(std::string* out, std::string_view s) {
  out->assign(s);
  for (char& c : *out) c = platform::UpperChar(c);
}

}  // namespace

void SplitFieldsInto(const std::string& line, LineFields* f) {
  f->keyword.clear();
  f->number.clear();
  f->phone.clear();
  const char* p = line.data();
  const std::size_t n = line.size();
  std::size_t start = 0;
  int k = 1;
  for (std::size_t i = 0; i < n && k <= 6; ++i) {
    if (p[i] != ',') continue;
    std::string_view field(p + start, i - start);
    if (k == 1) AssignUpper(&f->keyword, TrimView(field));
    if (k == 2) AssignUpper(&f->number, TrimView(field));
    if (k == 6) f->phone.assign(TrimView(field));
    start = i + 1;
    ++k;
  }
}

LineFields SplitFields(const std::string& line) {
  LineFields f;
  SplitFieldsInto(line, &f);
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

enum class Keyword { kNode, kHub, kHold, kPvt, kDown, kHost, kRegion, kZone, kOther };

Keyword ClassifyKeyword(const std::string& k) {
  switch (k.size()) {
    case 0:
      return Keyword::kNode;
    case 3:
      if (k == "HUB") return Keyword::kHub;
      if (k == "PVT") return Keyword::kPvt;
      break;
    case 4:
      if (k == "HOLD") return Keyword::kHold;
      if (k == "DOWN") return Keyword::kDown;
      if (k == "HOST") return Keyword::kHost;
      if (k == "ZONE") return Keyword::kZone;
      break;
    case 6:
      if (k == "REGION") return Keyword::kRegion;
      break;
    default:
      break;
  }
  return Keyword::kOther;
}

EntryType NodeEntryType(Keyword k) {
  switch (k) {
    case Keyword::kDown:
      return kDownEntry;
    case Keyword::kPvt:
      return kPvtEntry;
    case Keyword::kHold:
      return kHoldEntry;
    case Keyword::kHub:
      return kHubEntry;
    default:
      return kNodeEntry;
  }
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
  if (Selected(ctx)) WriteEntry(ctx, NodeEntryType(ClassifyKeyword(f.keyword)), f.phone);
}

void HandleLine(ScanContext& ctx, const std::string& line, LineFields* fields) {
  if (line.empty() || line[0] == ';') return;
  SplitFieldsInto(line, fields);
  const LineFields& f = *fields;
  switch (ClassifyKeyword(f.keyword)) {
    case Keyword::kNode:
    case Keyword::kHub:
    case Keyword::kHold:
    case Keyword::kPvt:
    case Keyword::kDown:
      HandleNodeLine(ctx, f);
      return;
    case Keyword::kHost:
    case Keyword::kRegion:
      HandleNetLine(ctx, f);
      break;
    case Keyword::kZone:
      HandleZoneLine(ctx, f);
      break;
    case Keyword::kOther:
      break;
  }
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
  std::string line;
  LineFields fields;
  while (!platform::TextEof(nodelist)) {
    int64_t advance = 0;
    platform::ReadTextLineInto(nodelist, &line, &advance);
    int32_t count, total;
    ProgressValues(ctx.state.offset + advance, nodelist_size, &count, &total);
    UpdateProgress(count, total);
    HandleLine(ctx, line, &fields);
    ctx.state.offset += advance;
  }
}

}  // namespace kelmorn
