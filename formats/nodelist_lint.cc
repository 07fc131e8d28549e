#include "formats/nodelist_lint.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "formats/nodelist.h"
#include "formats/nodelist_crc.h"
#include "platform/text.h"
#include "platform/textfile.h"

namespace formats {

namespace {

std::string Shown(std::string_view s) { return "\"" + platform::EscapeInput(s) + "\""; }

bool DigitsAndDashes(std::string_view phone) {
  if (phone.empty() || phone.front() == '-' || phone.back() == '-') return false;
  char before = '-';
  for (char c : phone) {
    if (c == '-' && before == '-') return false;
    if (c != '-' && (c < '0' || c > '9')) return false;
    before = c;
  }
  return true;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first line of every address seen, net by net: the nets in a hash
// table small enough to stay in the caches; of each net the nodes and
// points that came in order (in a list most do) appended and found by
// halves, the others in a hash table of their own.
struct SeenAddresses {
  struct Seen {
    uint32_t node_point;
    int64_t line;
  };
  struct Net {
    std::vector<Seen> in_order;
    std::unordered_map<uint32_t, int64_t> others;
  };
  std::unordered_map<uint32_t, Net> nets;

  // The first line of the address; line, and the address kept, when it is
  // new.
  int64_t FirstLine(uint16_t zone, uint16_t net, uint16_t node, uint16_t point, int64_t line) {
    Net& seen = nets[(uint32_t{zone} << 16) | net];
    const uint32_t key = (uint32_t{node} << 16) | point;
    std::vector<Seen>& order = seen.in_order;
    // The others all came below the last in order: a key above it is new.
    if (order.empty() || order.back().node_point < key) {
      order.push_back({key, line});
      return line;
    }
    auto at = std::lower_bound(order.begin(), order.end(), key,
                               [](const Seen& s, uint32_t k) { return s.node_point < k; });
    if (at != order.end() && at->node_point == key) return at->line;
    return seen.others.try_emplace(key, line).first->second;
  }
};

// The day a header gives: the digits right before its last colon.
std::string HeaderDayText(std::string_view header) {
  const std::size_t colon = header.rfind(':');
  if (colon == std::string_view::npos) return "";
  std::string_view before = platform::TrimView(header.substr(0, colon));
  std::size_t start = before.size();
  while (start > 0 && before[start - 1] >= '0' && before[start - 1] <= '9') --start;
  return std::string(before.substr(start));
}

// The three digits of name's extension, or "".
std::string NameDay(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return "";
  const std::string_view ext = name.substr(dot + 1);
  return ext.size() == 3 && AllDigits(ext) ? std::string(ext) : "";
}

struct Linter {
  std::vector<LintProblem> problems;
  NodelistWalk walk;
  SeenAddresses seen;  // address: its first line
  std::vector<std::string_view> fields;        // of the line at hand, kept for its room
  bool has_node = false;
  uint16_t point_of = 0;  // the node a Point line belongs to

  void Add(int64_t line, std::string message) { problems.push_back({line, std::move(message)}); }

  void Entry(int64_t n, std::string_view text) {
    if (text.size() > kLintLineMax)
      Add(n, "line of " + std::to_string(text.size()) + " characters, over " + std::to_string(kLintLineMax));
    // The fields between the commas, the commas found 64 bytes at a time.
    fields.clear();
    std::size_t at = 0;
    for (std::size_t base = 0; base < text.size(); base += 64) {
      const std::size_t n = std::min<std::size_t>(text.size() - base, 64);
      for (uint64_t bits = nodelist_detail::CommaBits(text.data() + base, n); bits != 0; bits &= bits - 1) {
        const std::size_t comma = base + static_cast<std::size_t>(__builtin_ctzll(bits));
        fields.push_back(text.substr(at, comma - at));
        at = comma + 1;
      }
    }
    fields.push_back(text.substr(at));
    // A trailing comma after field 7 ends the fields.
    if (fields.size() == 8 && fields.back().empty()) fields.pop_back();
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].size() > kLintFieldMax)
        Add(n, "field " + std::to_string(i + 1) + " of " + std::to_string(fields[i].size()) + " characters, over " +
                   std::to_string(kLintFieldMax));
    if (fields.size() < 7) {
      Add(n, std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") + ", fewer than seven");
      return;
    }
    const std::string_view keyword = fields[0], number = fields[1];
    const uint8_t type = KeywordEntryType(keyword);
    const bool point = keyword.size() == 5 && std::equal(keyword.begin(), keyword.end(), "POINT", [](char c, char p) {
                         return platform::UpperChar(c) == p;
                       });
    if (type == kNotAnEntry && !point)
      Add(n, "unknown keyword " + Shown(keyword) +
                 (keyword.size() > kLintKeywordMax ? ", over " + std::to_string(kLintKeywordMax) + " characters" : ""));
    long value = 0;
    if (AllDigits(number) && number.size() <= 5)
      for (char c : number) value = value * 10 + (c - '0');
    const bool good_number = value != 0 && value <= kLintHighestNumber;
    if (!good_number)
      Add(n, "number " + Shown(number) + " is not one from 1 to " + std::to_string(kLintHighestNumber));
    if (fields[4].size() > kLintSysopMax)
      Add(n, "sysop name of " + std::to_string(fields[4].size()) + " characters, over " + std::to_string(kLintSysopMax));
    const std::string_view phone = fields[5];
    if (phone != "-Unpublished-" && phone != "Unpublished" && !DigitsAndDashes(phone))
      Add(n, "phone " + Shown(phone) + " is neither -Unpublished- nor digits joined by dashes");
    if (!AllDigits(fields[6])) Add(n, "speed " + Shown(fields[6]) + " is no number");

    // The address, for duplicates (a number out of range has none).
    if (!good_number) {
      WalkLine(walk, type, platform::TrimView(number));
      return;
    }
    if (point) {
      const platform::ParsedNumber p = ConvertEntryNumber(platform::TrimView(number));
      if (has_node && p.fault == 0) Address(n, walk.zone_number, walk.net, walk.node, static_cast<uint16_t>(p.value));
      return;
    }
    if (!WalkLine(walk, type, platform::TrimView(number))) return;
    has_node = true;
    Address(n, walk.zone_number, walk.net, walk.node, 0);
  }

  void Address(int64_t n, uint16_t zone, uint16_t net, uint16_t node, uint16_t point) {
    const int64_t first = seen.FirstLine(zone, net, node, point, n);
    if (first == n) return;
    std::string a = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    if (point != 0) a += "." + std::to_string(point);
    Add(n, "address " + a + " again (first on line " + std::to_string(first) + ")");
  }
};

}  // namespace

std::vector<LintProblem> LintNodelist(std::string_view name, std::string_view list) {
  if (const std::size_t eof = list.find('\x1a'); eof != std::string_view::npos) list = list.substr(0, eof);
  Linter l;
  const std::string_view header = FirstLine(list);
  const std::string day = HeaderDayText(header), named = NameDay(name);
  if (!named.empty() && day != named)
    l.Add(1, "the header's day is " + (day.empty() ? std::string("missing") : Shown(day)) + ", the file name gives " + named);
  if (const std::optional<uint16_t> crc = HeaderCrc(header); !crc) {
    l.Add(1, "the header ends with no CRC");
  } else if (const uint16_t body = NodelistBodyCrc(list); body != *crc) {
    l.Add(1, "the header's CRC is " + CrcText(*crc) + ", the list's is " + CrcText(body));
  }
  int64_t n = 0;
  for (std::size_t at = 0; at < list.size();) {
    // The list holds no Ctrl-Z: a line stops at a CR or an LF alone.
    const char* stop = platform::FindLineStop(list.data() + at, list.data() + list.size(), true);
    const std::size_t end = static_cast<std::size_t>(stop - list.data());
    const std::string_view text = list.substr(at, end - at);
    ++n;
    if (n > 1 && !IsCommentLine(text)) l.Entry(n, text);
    else if (text.size() > kLintLineMax)
      l.Add(n, "line of " + std::to_string(text.size()) + " characters, over " + std::to_string(kLintLineMax));
    at = end;
    if (at < list.size() && list[at] == '\r') {
      ++at;
      if (at < list.size() && list[at] == '\n') ++at;
    } else if (at < list.size()) {
      ++at;
    }
  }
  return l.problems;
}

}  // namespace formats
