#include "formats/pointlist.h"

#include <algorithm>
#include <map>

#include "formats/endpoints.h"
#include "platform/cmdline.h"
#include "platform/text.h"
#include "platform/textfile.h"

namespace formats {

namespace {

// The highest point number.
constexpr int32_t kHighestPoint = 65535;

// The whole line an entry of these bytes stands on.
std::string_view LineAt(std::string_view bytes, int64_t offset) {
  const char* p = bytes.data() + offset;
  const char* end = bytes.data() + bytes.size();
  return std::string_view(p, static_cast<std::size_t>(platform::FindLineStop(p, end, true) - p));
}

bool SameWord(std::string_view field, std::string_view upper) {
  return platform::UpperCase(platform::TrimView(field)) == upper;
}

// A point's number from its line's number field: 1 to 65535, else 0.
uint16_t PointNumber(std::string_view number) {
  const platform::ParsedNumber n = ConvertEntryNumber(platform::TrimView(number));
  return n.fault == 0 && n.value >= 1 && n.value <= kHighestPoint ? static_cast<uint16_t>(n.value) : 0;
}

// The kind of a point line by its keyword: Pvt, Hold and Down their own,
// any other (empty, Point) a point.
uint8_t PointKind(std::string_view keyword) {
  const uint8_t type = KeywordEntryType(platform::TrimView(keyword));
  return type == kPvtEntry || type == kHoldEntry || type == kDownEntry ? type : kPointEntry;
}

// A point of the boss at address from an entry whose fields are split.
ListedEntry PointOf(NodelistEntry e, const FidoAddress& boss, uint16_t point, std::string_view text) {
  e.type = PointKind(e.keyword);
  e.zone = boss.zone;
  e.net = boss.net;
  e.node = boss.node;
  e.point = point;
  e.ordinal = 0;
  e.region = e.hub = 0;
  return {e, text};
}

// A number of up to five digits from lo to hi at the front of text, taken
// off it; -1 for none.
int32_t TakeNumber(std::string_view& text, int32_t lo, int32_t hi) {
  std::size_t n = 0;
  int32_t value = 0;
  while (n < text.size() && n < 6 && text[n] >= '0' && text[n] <= '9') value = value * 10 + (text[n++] - '0');
  if (n == 0 || n > 5 || value < lo || value > hi) return -1;
  text.remove_prefix(n);
  return value;
}

// What a Boss line's address gives: "Z:N/F", "N/F" (no zone), either with
// ".0" behind it.
struct BossAddress {
  bool ok = false;
  bool has_zone = false;
  FidoAddress address;
};

BossAddress ParseBossAddress(std::string_view text) {
  BossAddress b;
  std::string_view rest = text;
  int32_t first = TakeNumber(rest, 0, 65535);
  if (first < 0) return b;
  if (!rest.empty() && rest[0] == ':') {
    if (first == 0) return b;
    rest.remove_prefix(1);
    b.has_zone = true;
    b.address.zone = static_cast<uint16_t>(first);
    first = TakeNumber(rest, 0, 65535);
    if (first < 0) return b;
  }
  if (rest.empty() || rest[0] != '/') return b;
  rest.remove_prefix(1);
  const int32_t node = TakeNumber(rest, 0, 65535);
  if (node < 0) return b;
  if (rest == ".0") rest = {};
  if (!rest.empty()) return b;
  b.address.net = static_cast<uint16_t>(first);
  b.address.node = static_cast<uint16_t>(node);
  b.ok = true;
  return b;
}

// The reading of one pointlist, line by line.
struct Reader {
  std::string_view bytes;
  uint16_t zone = 0;  // for bosses without one; 0 for none
  Pointlist out;
  // The boss the next point lines belong to.
  bool has_boss = false;
  FidoAddress boss;
  bool boss_form = false;        // under a Boss line: its entry lines are points
  bool zoneless_told = false;    // the Point form without a Zone line, reported once
  struct Seen {
    int64_t line;
    bool told;
  };
  std::map<FidoAddress, Seen> seen;

  void Problem(int64_t line, std::string message) { out.problems.push_back({"", line, std::move(message)}); }

  void AddPoint(const NodelistEntry& fields, std::string_view text) {
    const uint16_t point = PointNumber(fields.number);
    if (point == 0) {
      Problem(fields.line, "point number " + platform::Quoted(platform::TrimView(fields.number)) +
                               " is no number from 1 to 65535");
      return;
    }
    if (!has_boss) {
      if (!boss_form) Problem(fields.line, "point " + std::to_string(point) + " has no boss above it");
      return;
    }
    const FidoAddress address{boss.zone, boss.net, boss.node, point};
    auto [at, added] = seen.try_emplace(address, Seen{fields.line, false});
    if (!added) {
      if (!at->second.told)
        Problem(fields.line, "point " + FidoAddressText(address) + " is listed again (first on line " +
                                 std::to_string(at->second.line) + "): the first is kept");
      at->second.told = true;
      return;
    }
    out.points.push_back(PointOf(fields, boss, point, text));
  }

  void BossLine(const NodelistEntry& fields) {
    boss_form = true;
    has_boss = false;
    const std::string_view text = platform::TrimView(fields.number);
    const BossAddress b = ParseBossAddress(text);
    if (!b.ok) {
      Problem(fields.line, "boss address " + platform::Quoted(text) + " is no address Z:N/F: its points are left out");
      return;
    }
    boss = b.address;
    if (!b.has_zone) {
      if (zone == 0) {
        Problem(fields.line, "boss address " + platform::Quoted(text) +
                                 " has no zone, and none is given: its points are left out");
        return;
      }
      boss.zone = zone;
    }
    has_boss = true;
  }

  // An entry line of the nodelist walk: a point under a Boss line, else a
  // boss of the Point form.
  void Entry(const NodelistEntry& e) {
    const std::string_view text = LineAt(bytes, e.offset);
    if (boss_form && (e.type == kNodeEntry || e.type == kPvtEntry || e.type == kHoldEntry || e.type == kDownEntry)) {
      AddPoint(e, text);
      return;
    }
    boss_form = false;
    has_boss = false;
    boss = {e.zone != 0 ? e.zone : zone, e.net, e.node, 0};
    if (boss.zone != 0) {
      has_boss = true;
    } else if (!zoneless_told) {
      Problem(e.line, "no Zone line above and no zone given: the points under it are left out");
      zoneless_told = true;
    }
  }

  // A line the walk takes for no entry: a Boss line, a Point line or neither.
  void Other(std::string_view text, int64_t line) {
    NodelistEntry fields;
    SplitEntryFields(text, &fields);
    fields.line = line;
    fields.offset = text.data() - bytes.data();
    if (SameWord(fields.keyword, "BOSS")) {
      BossLine(fields);
    } else if (SameWord(fields.keyword, "POINT")) {
      // A zoneless Point form was reported at its first entry.
      if (has_boss || !zoneless_told) AddPoint(fields, text);
    } else {
      Problem(line, "neither a Boss line nor an entry: " + platform::Quoted(text));
    }
  }
};

}  // namespace

Pointlist ReadPointlist(std::string_view bytes, uint16_t zone) {
  Reader r;
  r.bytes = bytes;
  r.zone = zone;
  VisitNodelistLines(
      bytes, [&](const NodelistEntry& e) { r.Entry(e); },
      [&](std::string_view text, int64_t line) { r.Other(text, line); });
  return std::move(r.out);
}

MergedList MergePoints(std::string_view nodelist, std::span<const PointlistBytes> pointlists, uint16_t zone) {
  MergedList out;
  std::vector<ListedEntry> base;
  base.reserve(nodelist.size() / 64 + 1);  // real lists' lines are some 80 characters
  // The nodelist's own Point lines under the entry above them.
  VisitNodelistLines(
      nodelist, [&](const NodelistEntry& e) { base.push_back({e, LineAt(nodelist, e.offset)}); },
      [&](std::string_view text, int64_t line) {
        if (base.empty()) return;
        NodelistEntry fields;
        SplitEntryFields(text, &fields);
        const uint16_t point = PointNumber(fields.number);
        if (!SameWord(fields.keyword, "POINT") || point == 0) return;
        fields.line = line;
        fields.offset = text.data() - nodelist.data();
        const NodelistEntry& boss = base.back().entry;
        ListedEntry p = PointOf(fields, {boss.zone, boss.net, boss.node, 0}, point, text);
        p.entry.ordinal = boss.ordinal;
        p.entry.region = boss.region;
        p.entry.hub = boss.hub;
        base.push_back(p);
      });
  if (pointlists.empty()) {
    out.entries = std::move(base);
    return out;
  }
  // Each boss's first entry, and the points already listed.
  std::map<FidoAddress, std::size_t> bosses;
  std::map<FidoAddress, bool> listed;  // told once
  for (std::size_t i = 0; i < base.size(); ++i) {
    const NodelistEntry& e = base[i].entry;
    if (e.point == 0)
      bosses.try_emplace({e.zone, e.net, e.node, 0}, i);
    else
      listed.try_emplace({e.zone, e.net, e.node, e.point}, false);
  }
  std::vector<std::vector<ListedEntry>> under(base.size());
  for (const PointlistBytes& list : pointlists) {
    Pointlist read = ReadPointlist(list.bytes, zone);
    std::vector<PointlistProblem> problems = std::move(read.problems);
    // The bosses not in the nodelist: their first point's line, and a count.
    std::map<FidoAddress, std::pair<int64_t, std::size_t>> missing;
    for (ListedEntry& p : read.points) {
      NodelistEntry& e = p.entry;
      const FidoAddress address{e.zone, e.net, e.node, e.point};
      const auto boss = bosses.find({e.zone, e.net, e.node, 0});
      if (boss == bosses.end()) {
        auto [at, added] = missing.try_emplace({e.zone, e.net, e.node, 0}, e.line, 0);
        ++at->second.second;
        continue;
      }
      auto [seen, added] = listed.try_emplace(address, false);
      if (!added) {
        if (!seen->second)
          problems.push_back({"", e.line, "point " + FidoAddressText(address) + " is listed already: left out"});
        seen->second = true;
        continue;
      }
      const NodelistEntry& b = base[boss->second].entry;
      e.ordinal = b.ordinal;
      e.region = b.region;
      e.hub = b.hub;
      under[boss->second].push_back(p);
    }
    for (const auto& [boss, first] : missing)
      problems.push_back({"", first.first,
                          "boss " + FidoAddressText(boss) + " is not in the nodelist: its " +
                              std::to_string(first.second) + (first.second == 1 ? " point is" : " points are") +
                              " left out"});
    // A list's problems in the order of its lines.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const PointlistProblem& a, const PointlistProblem& b) { return a.line < b.line; });
    for (PointlistProblem& p : problems) {
      p.file = std::string(list.name);
      out.problems.push_back(std::move(p));
    }
  }
  out.entries.reserve(base.size());
  std::size_t boss = 0;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (base[i].entry.point == 0) boss = i;
    out.entries.push_back(base[i]);
    if (i + 1 == base.size() || base[i + 1].entry.point == 0)
      out.entries.insert(out.entries.end(), under[boss].begin(), under[boss].end());
  }
  return out;
}

std::vector<std::string> ProblemLines(const std::vector<formats::PointlistProblem>& problems) {
  std::vector<std::string> lines;
  const std::size_t shown = std::min(problems.size(), platform::kProblemsShown);
  for (std::size_t i = 0; i < shown; ++i)
    lines.push_back(platform::EscapeInput(problems[i].file) + ":" + std::to_string(problems[i].line) + ": " +
                    problems[i].message);
  if (problems.size() > shown)
    lines.push_back("... and " + std::to_string(problems.size() - shown) + " more problems in the pointlists");
  return lines;
}

}  // namespace formats
