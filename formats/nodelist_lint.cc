#include "formats/nodelist_lint.h"

#include <map>
#include <tuple>

#include "formats/nodelist.h"
#include "formats/nodelist_crc.h"
#include "platform/text.h"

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

bool AllDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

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
  std::map<std::tuple<uint16_t, uint16_t, uint16_t, uint16_t>, int64_t> seen;  // address: its first line
  bool has_node = false;
  uint16_t point_of = 0;  // the node a Point line belongs to

  void Add(int64_t line, std::string message) { problems.push_back({line, std::move(message)}); }

  void Entry(int64_t n, std::string_view text) {
    if (text.size() > kLintLineMax)
      Add(n, "line of " + std::to_string(text.size()) + " characters, over " + std::to_string(kLintLineMax));
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
      const std::size_t comma = text.find(',', at);
      fields.push_back(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
      if (comma == std::string_view::npos) break;
      at = comma + 1;
    }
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
    const bool point = platform::UpperCase(keyword) == "POINT";
    if (type == kNotAnEntry && !point)
      Add(n, "unknown keyword " + Shown(keyword) +
                 (keyword.size() > kLintKeywordMax ? ", over " + std::to_string(kLintKeywordMax) + " characters" : ""));
    const bool good_number = AllDigits(number) && number.size() <= 5 && std::stol(std::string(number)) != 0 &&
                             std::stol(std::string(number)) <= kLintHighestNumber;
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
    auto [it, fresh] = seen.try_emplace({zone, net, node, point}, n);
    if (fresh) return;
    std::string a = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    if (point != 0) a += "." + std::to_string(point);
    Add(n, "address " + a + " again (first on line " + std::to_string(it->second) + ")");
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
    std::size_t end = list.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = list.size();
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
