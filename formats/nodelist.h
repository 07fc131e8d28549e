// The raw nodelist (NODELIST.nnn and the lists of other networks in its
// form), line by line: the fields of an entry line, the keyword that gives
// its entry type, the walk that carries the zone ordinal, zone, region, net
// and hub from line to line, and the flags. KELMORN's scan, nodelookup's
// --verify and its lookup read nodelist lines through here alone; the parts
// the scan runs on every line are inline. Documented in docs/nodelist.md.
#ifndef FORMATS_NODELIST_H_
#define FORMATS_NODELIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/kelmorn_dat.h"
#include "platform/text.h"

namespace formats {

// The characters of a line the walk takes its fields from (a text file's
// line keeps no more).
inline constexpr std::size_t kNodelistLineKept = platform::kShortStringMax;

// The keyword of each entry type, upper-cased, by EntryType code: "ZONE",
// "REGION", "HOST", "HUB", "" (an ordinary node), "HOLD", "PVT", "DOWN".
inline constexpr std::string_view kEntryKeywords[kEntryTypeCount] = {"ZONE", "REGION", "HOST", "HUB",
                                                                     "",     "HOLD",   "PVT",  "DOWN"};
// What the keyword of a line that is no entry (a Point line, any unknown
// keyword) gives.
inline constexpr uint8_t kNotAnEntry = 0xFF;
// The zone ordinal stops here, so that it never wraps back to the header's 0.
inline constexpr uint8_t kMaxZoneOrdinal = 255;

// A comment (";" first) or an empty line: no fields are read.
inline bool IsCommentLine(std::string_view line) { return line.empty() || line[0] == ';'; }

// Zone, Region and Host lines set the net; the others are node-level.
inline bool IsNodeLevel(uint8_t type) { return type >= kHubEntry && type < kEntryTypeCount; }

// The fields the walk reads, as views into the line, trimmed (every
// character of code 32 or less at either end) but in the line's own letter
// case. Field k is the text between comma k - 1 (the line's start for field
// 1) and comma k: a field counts only when a comma follows it, so that with
// no comma left it and every later one are empty.
struct ScanFields {
  std::string_view keyword;  // field 1
  std::string_view number;   // field 2
  std::string_view phone;    // field 6
};
inline ScanFields SplitScanFields(std::string_view line);

// The entry type of a keyword field (trimmed, any letter case: bytes from
// 128 up through the national upper-case table), kNotAnEntry for none.
inline uint8_t KeywordEntryType(std::string_view keyword);

// The number field converted as ParseNumber does after upper-casing it.
inline platform::ParsedNumber ConvertEntryNumber(std::string_view number);

// What the lines so far give for the next one. Zero before the first line.
struct NodelistWalk {
  uint8_t zone = 0;          // the ordinal: ZONE lines seen, held at kMaxZoneOrdinal
  uint16_t zone_number = 0;  // written on the last ZONE line whose number converted
  uint16_t region = 0;       // the last REGION line's number (a ZONE line's own), 0 before
  uint16_t net = 0;          // the last ZONE, REGION or HOST line's number
  uint16_t hub = 0;          // the last HUB in this net, 0 before one
  uint16_t node = 0;         // 0 on a ZONE, REGION or HOST line, else the line's number
};

// Moves the walk over an entry line of that type (KeywordEntryType) and
// number field; true when the line is an entry, that is when its number
// converts (its low 16 bits count). Every ZONE line raises the ordinal, one
// whose number fails too; a line that is no entry changes nothing more.
inline bool WalkLine(NodelistWalk& walk, uint8_t type, std::string_view number);

// An entry line's eight fields as they are written, the system name,
// location and sysop with their underscores turned into blanks. A field
// ends at the next comma or at the line's end; the flags are all that
// follows the seventh comma.
struct NodelistLine {
  std::string keyword;
  std::string number;
  std::string system;
  std::string location;
  std::string sysop;
  std::string phone;
  std::string speed;
  std::string flags;
};
NodelistLine SplitNodelistLine(std::string_view line);

// A flag (FTS-5001): its name and the value after its first colon
// ("INA:host" is INA with host, "IBN:24555" IBN with 24555, "IBN" IBN
// alone). User flags are those after a "U" flag ("U,ENC") and, in older
// lists, one written "U" and its name together ("UENC"), which is ENC.
struct NodelistFlag {
  std::string name;
  std::string value;
  bool has_value = false;
  bool user = false;
};
// The flags text of a line (NodelistLine::flags) as a list; empty flags
// between commas are passed over.
std::vector<NodelistFlag> ParseFlags(std::string_view flags);

// The same flags as views into the text, one call of visit(name, value,
// has_value, user) a flag, in their order, with nothing allocated: the
// reading of ParseFlags, for the outputs that write a whole list.
template <typename Visit>
void VisitFlags(std::string_view flags, Visit&& visit);

// ---- Inline implementation, for the scan's every line.

namespace nodelist_detail {

// One bit for every comma among the n bytes at p (n at most 64).
inline uint64_t CommaBits(const char* p, std::size_t n) {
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
inline int FindCommas(std::string_view line, std::size_t* at, int want) {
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

// A keyword of up to eight characters as one number: its characters from
// the most significant byte down. Longer ones give 0. Codes of different
// lengths never meet: no keyword holds a NUL.
constexpr uint64_t WordCode(std::string_view s) {
  if (s.size() > 8) return 0;
  uint64_t code = 0;
  for (char c : s) code = (code << 8) | static_cast<unsigned char>(c);
  return code;
}

inline uint64_t UpperWordCode(std::string_view s) {
  uint64_t code = 0;
  for (char c : s) code = (code << 8) | static_cast<unsigned char>(Upper(c));
  return code;
}

constexpr std::size_t LongestKeyword() {
  std::size_t n = 0;
  for (std::string_view k : kEntryKeywords) n = k.size() > n ? k.size() : n;
  return n;
}
static_assert(LongestKeyword() <= 8, "a keyword code holds eight characters");

constexpr uint64_t KeywordCode(EntryType t) { return WordCode(kEntryKeywords[t]); }

}  // namespace nodelist_detail

inline ScanFields SplitScanFields(std::string_view line) {
  std::size_t comma[6];
  const int commas = nodelist_detail::FindCommas(line, comma, 6);
  auto field = [&](int k) {
    std::size_t begin = k == 1 ? 0 : comma[k - 2] + 1;
    return platform::TrimView(line.substr(begin, comma[k - 1] - begin));
  };
  ScanFields f;
  if (commas >= 1) f.keyword = field(1);
  if (commas >= 2) f.number = field(2);
  if (commas >= 6) f.phone = field(6);
  return f;
}

inline uint8_t KeywordEntryType(std::string_view k) {
  using nodelist_detail::KeywordCode;
  if (k.empty()) return kNodeEntry;
  if (k.size() > nodelist_detail::LongestKeyword()) return kNotAnEntry;
  switch (nodelist_detail::UpperWordCode(k)) {
    case KeywordCode(kHubEntry):
      return kHubEntry;
    case KeywordCode(kPvtEntry):
      return kPvtEntry;
    case KeywordCode(kHoldEntry):
      return kHoldEntry;
    case KeywordCode(kDownEntry):
      return kDownEntry;
    case KeywordCode(kHostEntry):
      return kHostEntry;
    case KeywordCode(kZoneEntry):
      return kZoneEntry;
    case KeywordCode(kRegionEntry):
      return kRegionEntry;
    default:
      return kNotAnEntry;
  }
}

// Upper-casing changes the conversion only through bytes from 128 up, some
// of which the national table turns into letters that are hexadecimal
// digits; a-z and A-Z convert alike.
inline platform::ParsedNumber ConvertEntryNumber(std::string_view number) {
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

inline bool WalkLine(NodelistWalk& walk, uint8_t type, std::string_view number) {
  if (type == kZoneEntry && walk.zone < kMaxZoneOrdinal) ++walk.zone;
  if (type == kNotAnEntry) return false;
  const platform::ParsedNumber n = ConvertEntryNumber(number);
  if (n.fault != 0) return false;
  const uint16_t value = static_cast<uint16_t>(n.value);
  switch (type) {
    case kZoneEntry:
      walk.zone_number = walk.region = walk.net = value;
      walk.hub = walk.node = 0;
      break;
    case kRegionEntry:
      walk.region = walk.net = value;
      walk.hub = walk.node = 0;
      break;
    case kHostEntry:
      walk.net = value;
      walk.hub = walk.node = 0;
      break;
    case kHubEntry:
      walk.hub = walk.node = value;
      break;
    default:
      walk.node = value;
      break;
  }
  return true;
}

template <typename Visit>
void VisitFlags(std::string_view flags, Visit&& visit) {
  bool user = false;
  const char* p = flags.data();
  const char* const end = p + flags.size();
  while (p < end) {
    // Flags are short: a plain loop finds their commas sooner than memchr.
    const char* stop = p;
    while (stop < end && *stop != ',') ++stop;
    std::string_view text(p, static_cast<std::size_t>(stop - p));
    p = stop + 1;
    if (text.empty()) continue;
    if (text == "U") {
      user = true;
      continue;
    }
    bool this_user = user;
    if (!user && text.size() > 1 && text[0] == 'U' && text.find(':') == std::string_view::npos) {
      this_user = true;
      text.remove_prefix(1);
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
      visit(text, std::string_view(), false, this_user);
    else
      visit(text.substr(0, colon), text.substr(colon + 1), true, this_user);
  }
}

}  // namespace formats

#endif  // FORMATS_NODELIST_H_
