#include "kelmorn/index.h"

#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One bit for every comma among the n bytes at p (n at most 64).
uint64_t CommaBits(const char* p, std::size_t n) {
  uint64_t bits = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  auto chunk = [&](std::size_t at) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, comma))));
  };
  for (; i + 16 <= n; i += 16) bits |= chunk(i) << i;
  // The rest in one load that ends where the bytes end.
  if (i < n && n >= 16) {
    bits |= (chunk(n - 16) >> (16 - (n - i))) << i;
    return bits;
  }
#endif
  for (; i < n; ++i) bits |= static_cast<uint64_t>(p[i] == ',') << i;
  return bits;
}

// Puts the positions of the first `want` commas of line into at; gives how
// many it found. The line is looked at 64 bytes at a time.
int FindCommas(std::string_view line, std::size_t* at, int want) {
  int found = 0;
  for (std::size_t base = 0; base < line.size() && found < want; base += 64) {
    std::size_t n = line.size() - base < 64 ? line.size() - base : 64;
    for (uint64_t bits = CommaBits(line.data() + base, n); bits != 0 && found < want; bits &= bits - 1)
      at[found++] = base + static_cast<std::size_t>(__builtin_ctzll(bits));
  }
  return found;
}

// UpperChar with the plain letters done on the spot.
inline char Upper(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (static_cast<unsigned char>(c) >= 128) return platform::UpperChar(c);
  return c;
}

// A keyword of up to eight characters, upper-cased, as one number: its
// characters from the most significant byte down. Longer ones give 0.
constexpr uint64_t WordCode(std::string_view s) {
  if (s.size() > 8) return 0;
  uint64_t code = 0;
  for (char c : s) code = (code << 8) | static_cast<unsigned char>(c);
  return code;
}

uint64_t UpperWordCode(std::string_view s) {
  if (s.size() > 8) return 0;
  uint64_t code = 0;
  for (char c : s) code = (code << 8) | static_cast<unsigned char>(Upper(c));
  return code;
}

// The number field converted as if upper-cased first. Upper-casing changes
// the conversion only through bytes from 128 up, some of which the national
// table turns into letters that are hexadecimal digits; a-z and A-Z convert
// alike.
platform::ParsedNumber ConvertNumber(std::string_view number) {
  // The common case, one to nine decimal digits, needs no general conversion.
  if (!number.empty() && number.size() <= 9) {
    int32_t value = 0;
    std::size_t i = 0;
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) value = value * 10 + (number[i] - '0');
    if (i == number.size()) return platform::ParsedNumber{value, 0};
  }
  bool plain = true;
  for (char c : number) plain = plain && static_cast<unsigned char>(c) < 128;
  if (plain) return platform::ParseNumber(number);
  char upper[platform::kShortStringMax];
  std::size_t n = number.size() < sizeof upper ? number.size() : sizeof upper;
  for (std::size_t i = 0; i < n; ++i) upper[i] = platform::UpperChar(number[i]);
  return platform::ParseNumber(std::string_view(upper, n));
}

}  // namespace

FieldViews SplitFieldViews(std::string_view line) {
  std::size_t comma[6];
  int commas = FindCommas(line, comma, 6);
  // Field k runs from after comma k - 1 (the line's start for field 1) to
  // comma k.
  auto field = [&](int k) {
    std::size_t begin = k == 1 ? 0 : comma[k - 2] + 1;
    return platform::TrimView(line.substr(begin, comma[k - 1] - begin));
  };
  FieldViews f;
  if (commas >= 1) f.keyword = field(1);
  if (commas >= 2) f.number = field(2);
  if (commas >= 6) f.phone = field(6);
  return f;
}

namespace {

void WriteEntry(ScanContext& ctx, formats::EntryType type, std::string_view phone) {
  formats::IndexRecord rec;
  rec.Zone = ctx.state.zone;
  rec.Net = ctx.state.net;
  rec.Node = ctx.state.node;
  rec.Type = type;
  rec.LineOffset = static_cast<uint32_t>(ctx.state.offset);
  rec.Cost = formats::LookupCost(ctx.costs, phone, ctx.cost_memo);
  AppendRecord(ctx.out, rec);
}

bool Selected(const ScanContext& ctx) {
  return ZoneSelected(ctx.zones, ctx.state.zone) && NetSelected(ctx.nets, ctx.state.net);
}

enum class Keyword { kNode, kHub, kHold, kPvt, kDown, kHost, kRegion, kZone, kOther };

// The keyword field (trimmed, any letter case) as the dispatch sees it.
Keyword ClassifyKeyword(std::string_view k) {
  if (k.empty()) return Keyword::kNode;
  // Codes of different lengths never meet: no keyword has a leading NUL.
  switch (k.size() <= 6 ? UpperWordCode(k) : 0) {
    case WordCode("HUB"):
      return Keyword::kHub;
    case WordCode("PVT"):
      return Keyword::kPvt;
    case WordCode("HOLD"):
      return Keyword::kHold;
    case WordCode("DOWN"):
      return Keyword::kDown;
    case WordCode("HOST"):
      return Keyword::kHost;
    case WordCode("ZONE"):
      return Keyword::kZone;
    case WordCode("REGION"):
      return Keyword::kRegion;
    default:
      return Keyword::kOther;
  }
}

formats::EntryType NodeEntryType(Keyword k) {
  switch (k) {
    case Keyword::kDown:
      return formats::kDownEntry;
    case Keyword::kPvt:
      return formats::kPvtEntry;
    case Keyword::kHold:
      return formats::kHoldEntry;
    case Keyword::kHub:
      return formats::kHubEntry;
    default:
      return formats::kNodeEntry;
  }
}

void HandleZoneLine(ScanContext& ctx, const FieldViews& f) {
  // Held at 255 so that a zone count never wraps back to the header's 0.
  if (ctx.state.zone < 255) ++ctx.state.zone;
  platform::ParsedNumber n = ConvertNumber(f.number);
  if (n.fault != 0) return;
  ctx.state.net = static_cast<uint16_t>(n.value);
  ctx.state.node = 0;
  if (Selected(ctx)) WriteEntry(ctx, formats::kZoneEntry, f.phone);
}

void HandleNetLine(ScanContext& ctx, const FieldViews& f, Keyword k) {
  platform::ParsedNumber n = ConvertNumber(f.number);
  if (n.fault != 0) return;
  ctx.state.net = static_cast<uint16_t>(n.value);
  ctx.state.node = 0;
  if (Selected(ctx)) WriteEntry(ctx, k == Keyword::kHost ? formats::kHostEntry : formats::kRegionEntry, f.phone);
}

void HandleNodeLine(ScanContext& ctx, const FieldViews& f, Keyword k) {
  platform::ParsedNumber n = ConvertNumber(f.number);
  if (n.fault != 0) return;
  ctx.state.node = static_cast<uint16_t>(n.value);
  if (Selected(ctx)) WriteEntry(ctx, NodeEntryType(k), f.phone);
}

}  // namespace

void HandleLine(ScanContext& ctx, std::string_view line) {
  if (line.empty() || line[0] == ';') return;
  const FieldViews f = SplitFieldViews(line);
  const Keyword k = ClassifyKeyword(f.keyword);
  switch (k) {
    case Keyword::kNode:
    case Keyword::kHub:
    case Keyword::kHold:
    case Keyword::kPvt:
    case Keyword::kDown:
      HandleNodeLine(ctx, f, k);
      return;
    case Keyword::kHost:
    case Keyword::kRegion:
      HandleNetLine(ctx, f, k);
      break;
    case Keyword::kZone:
      HandleZoneLine(ctx, f);
      break;
    case Keyword::kOther:
      break;
  }
  ReportZoneNet(ctx.progress, ctx.state.zone, ctx.state.net);
}

void ScanNodelist(ScanContext& ctx, platform::TextFile& nodelist, int64_t nodelist_size) {
  std::string scratch;  // holds a line only when it does not lie whole in the read buffer
  int64_t next_report = 0;
  while (!ctx.out.failure && !platform::TextEof(nodelist)) {
    int64_t advance = 0;
    std::string_view line = platform::ReadTextLineView(nodelist, &scratch, &advance);
    const int64_t at = ctx.state.offset + advance;
    if (at >= next_report) next_report = ReportAdvance(ctx.progress, at, nodelist_size);
    const uint8_t zone = ctx.state.zone;
    const uint16_t net = ctx.state.net;
    HandleLine(ctx, line);
    // A zone and net shown anew may wait for a refresh that the next
    // report makes.
    if (ctx.state.zone != zone || ctx.state.net != net) next_report = 0;
    ctx.state.offset += advance;
    platform::TestStopPoint("scan");  // here, not in HandleLine: the chunked scan runs that on other threads
  }
}

}  // namespace kelmorn
