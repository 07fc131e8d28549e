#include "formats/nodelist_changes_diff.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "formats/nodelist.h"

namespace formats {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Node numbers: a table of this many slots covers every one.
constexpr std::size_t kNodeNumbers = 65536;

bool OpensBranch(uint8_t type) { return type == kZoneEntry || type == kRegionEntry || type == kHostEntry; }

// A line's entry type and number field as the walk of formats/nodelist_file.h
// takes them (SplitScanFields of its first kNodelistLineKept characters,
// as far as the number); kNotAnEntry for a comment.
struct LineKind {
  uint8_t type = kNotAnEntry;
  std::string_view number;
};
LineKind KindOf(std::string_view line) {
  if (IsCommentLine(line)) return {};
  line = line.substr(0, kNodelistLineKept);
  std::size_t comma[2];
  const int commas = nodelist_detail::FindCommas(line, comma, 2);
  LineKind k;
  k.type = KeywordEntryType(commas >= 1 ? platform::TrimView(line.substr(0, comma[0])) : std::string_view());
  if (commas >= 2) k.number = platform::TrimView(line.substr(comma[0] + 1, comma[1] - comma[0] - 1));
  return k;
}

// What one node number of the net walked gives: its old entries, the first
// of them and the first one copied, and what the commands do to it.
struct NodeState {
  uint16_t node = 0;
  bool touched = false;
  uint32_t count = 0;
  uint32_t dropped = 0, added = 0;
  ComparedEntry first;        // the first old entry
  ComparedEntry copied;       // the first copied one, its line the new list's (0: none)
  ComparedEntry added_first;  // the first added one (line 0: none)
};

// A touched address: what its node number's table held when its net was
// done, with the added entries of it walked elsewhere.
struct Touched {
  AddressKey key = 0;
  uint32_t count = 0, dropped = 0, added = 0;
  ComparedEntry first, copied, added_first;
};

struct Walk {
  // By node number, the net (net_count) and the place in states of its state.
  std::vector<uint32_t> stamp = std::vector<uint32_t>(kNodeNumbers), slot = std::vector<uint32_t>(kNodeNumbers);
  std::vector<NodeState> states;  // the net walked's node numbers, as met
  uint32_t net_count = 1;
  uint16_t zone = 0, net = 0;  // the net walked
  std::unordered_set<uint32_t> nets;    // every net walked so far
  int64_t old_twice = 0;                // old addresses listed more than once
  std::vector<Touched> touched_keys;   // in address order, net by net
  NodelistChanges out;
};

// The state of a node number in the net walked, valid until the next call.
NodeState& Node(Walk& w, uint16_t node) {
  if (w.stamp[node] != w.net_count) {
    w.stamp[node] = w.net_count;
    w.slot[node] = static_cast<uint32_t>(w.states.size());
    w.states.emplace_back().node = node;
  }
  return w.states[w.slot[node]];
}

// The net walked is done: its addresses that lines touched are kept.
void FinishNet(Walk& w) {
  for (const NodeState& s : w.states) {
    w.old_twice += s.count >= 2;
    if (s.touched)
      w.touched_keys.push_back(
          {MakeAddressKey(w.zone, w.net, s.node), s.count, s.dropped, s.added, s.first, s.copied, s.added_first});
  }
  w.states.clear();
}

// The change of a touched address, if any, into r; gives how often the
// two lists hold it, the old one first.
std::pair<uint32_t, uint32_t> Resolve(Touched& t, NodelistChanges* r) {
  const uint32_t after = t.count - t.dropped + t.added;
  ComparedEntry* now = nullptr;
  if (t.copied.line != 0) now = &t.copied;
  if (t.added_first.line != 0 && (now == nullptr || t.added_first.line < now->line)) now = &t.added_first;
  t.first.key = t.key;
  if (now != nullptr) now->key = t.key;
  if (t.count > 0 && now != nullptr) {
    EntryChange c;
    if (CompareEntries(t.first, *now, &c)) {
      r->changes.push_back(std::move(c));
      ++r->changed_count;
    }
  } else if (t.count > 0) {
    r->changes.push_back(LoneEntry(ChangeKind::kGone, t.first));
    ++r->gone_count;
  } else if (now != nullptr) {
    r->changes.push_back(LoneEntry(ChangeKind::kNew, *now));
    ++r->new_count;
  }
  return {t.count, after};
}

// Moves to the net an entry that opens a branch gives; false when that net
// was walked before in another place.
bool EnterNet(Walk& w, uint16_t zone, uint16_t net) {
  if (zone == w.zone && net == w.net) return true;
  FinishNet(w);
  if (!w.nets.insert(uint32_t{zone} << 16 | net).second) return false;
  ++w.net_count;
  w.zone = zone;
  w.net = net;
  return true;
}

// The lines of a text from pos on, one at a time, each without its CR LF.
struct LineReader {
  const char* p;
  const char* end;
  bool Next(std::string_view* line) {
    if (p == end) return false;
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (lf == nullptr) return false;
    *line = std::string_view(p, static_cast<std::size_t>(lf - 1 - p));
    p = lf + 1;
    return true;
  }
};

bool SameNet(const NodelistWalk& a, const NodelistWalk& b) { return a.zone_number == b.zone_number && a.net == b.net; }

}  // namespace

std::optional<NodelistChanges> CompareAppliedNodediff(std::string_view old_list, std::string_view diff,
                                                      const std::vector<DiffRun>& runs, bool duplicate_lines) {
  if (old_list.starts_with(kByteOrderMark)) return std::nullopt;
  Walk w;
  w.nets.insert(0);
  NodelistWalk walk;        // the old list's
  NodelistWalk new_walk;    // the new list's, where it parts from the old one
  bool parted = false;      // the two walks are in other nets
  std::vector<ComparedEntry> elsewhere;  // added entries of a net the old walk is not in
  LineReader old_lines{old_list.data(), old_list.data() + old_list.size()};
  uint32_t old_line = 0, new_line = 0;
  std::string_view line;
  // An old line, dropped or copied.
  auto old_entry = [&](bool drop) {
    const LineKind kind = KindOf(line);
    if (!WalkLine(walk, kind.type, kind.number)) return true;
    if (OpensBranch(kind.type) && !EnterNet(w, walk.zone_number, walk.net)) return false;
    NodeState& s = Node(w, walk.node);
    if (s.count++ == 0) s.first = {0, line, old_line, kind.type};
    if (drop) {
      ++s.dropped;
      s.touched = true;
    } else if (s.copied.line == 0) {
      s.copied = {0, line, new_line, kind.type};
    }
    return true;
  };
  for (std::size_t i = 0; i < runs.size();) {
    if (runs[i].op == 'C') {
      for (uint32_t k = 0; k < runs[i].count; ++k) {
        if (!old_lines.Next(&line)) return std::nullopt;
        ++old_line;
        ++new_line;
        if (!old_entry(false)) return std::nullopt;
        if (parted) {
          // A copied entry keeps its address only where the walks meet
          // again on it: a ZONE line, or a REGION or HOST line of a zone
          // they agree on.
          const LineKind kind = KindOf(line);
          if (WalkLine(new_walk, kind.type, kind.number)) {
            if (!SameNet(walk, new_walk)) return std::nullopt;
            parted = false;
          }
        }
      }
      ++i;
      continue;
    }
    // A stretch of drops and adds, taken in step: added lines while they
    // fall in the net the old walk is in, dropped lines up to one that
    // opens a branch, then the dropped line that opens one (else an added
    // one), and again.
    std::size_t stop = i;
    uint32_t dropped_left = 0;
    std::vector<std::pair<std::size_t, uint32_t>> adds;  // where in diff, how many
    for (; stop < runs.size() && runs[stop].op != 'C'; ++stop) {
      if (runs[stop].op == 'D') dropped_left += runs[stop].count;
      else if (runs[stop].count > 0) adds.push_back({runs[stop].added_at, runs[stop].count});
    }
    if (!parted) new_walk = walk;
    std::size_t add_run = 0;
    uint32_t add_left = adds.empty() ? 0 : adds[0].second;
    LineReader added{diff.data() + (adds.empty() ? 0 : adds[0].first), diff.data() + diff.size()};
    std::string_view next_added, next_dropped;
    auto peek = [](LineReader r, std::string_view* l) { return r.Next(l); };
    auto take_added = [&]() {
      if (!added.Next(&line)) return false;
      if (--add_left == 0 && ++add_run < adds.size()) {
        added = {diff.data() + adds[add_run].first, diff.data() + diff.size()};
        add_left = adds[add_run].second;
      }
      ++new_line;
      if (new_line == 1 && line.starts_with(kByteOrderMark)) return false;
      const LineKind kind = KindOf(line);
      if (!WalkLine(new_walk, kind.type, kind.number)) return true;
      if (!SameNet(new_walk, walk)) {
        elsewhere.push_back({MakeAddressKey(new_walk.zone_number, new_walk.net, new_walk.node), line, new_line,
                             kind.type});
        return true;
      }
      NodeState& s = Node(w, new_walk.node);
      if (s.added++ == 0) s.added_first = {0, line, new_line, kind.type};
      s.touched = true;
      return true;
    };
    auto take_dropped = [&]() {
      if (!old_lines.Next(&line)) return false;
      --dropped_left;
      ++old_line;
      return old_entry(true);
    };
    // Whether a line opens a branch, or is an entry at all.
    auto opens = [](std::string_view l) { return OpensBranch(KindOf(l).type); };
    auto entry = [](std::string_view l) {
      NodelistWalk probe;
      const LineKind kind = KindOf(l);
      return WalkLine(probe, kind.type, kind.number);
    };
    while (add_left > 0 || dropped_left > 0) {
      bool moved = false;
      while (add_left > 0 && peek(added, &next_added) &&
             (!entry(next_added) || (!opens(next_added) && SameNet(new_walk, walk)))) {
        if (!take_added()) return std::nullopt;
        moved = true;
      }
      while (dropped_left > 0 && peek(old_lines, &next_dropped) && !opens(next_dropped)) {
        if (!take_dropped()) return std::nullopt;
        moved = true;
      }
      if (moved) continue;
      if (dropped_left > 0) {
        if (!take_dropped()) return std::nullopt;
      } else if (!take_added()) {
        return std::nullopt;
      }
    }
    parted = !SameNet(walk, new_walk);
    i = stop;
  }
  FinishNet(w);
  NodelistChanges& r = w.out;
  // Added entries of another net than the old walk's where they stand go
  // with the same address walked in the old list; one that the old list
  // may hold in a line left alone sends it to the full comparison.
  std::vector<Touched>& keys = w.touched_keys;
  std::sort(keys.begin(), keys.end(), [](const Touched& a, const Touched& b) { return a.key < b.key; });
  std::stable_sort(elsewhere.begin(), elsewhere.end(),
                   [](const ComparedEntry& a, const ComparedEntry& b) { return a.key < b.key; });
  const std::size_t walked = keys.size();
  for (const ComparedEntry& e : elsewhere) {
    auto at = std::lower_bound(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(walked), e.key,
                               [](const Touched& t, AddressKey k) { return t.key < k; });
    Touched* t = nullptr;
    if (at != keys.begin() + static_cast<std::ptrdiff_t>(walked) && at->key == e.key) {
      t = &*at;
    } else if (w.nets.contains(static_cast<uint32_t>(e.key >> 16))) {
      return std::nullopt;
    } else {
      if (keys.size() == walked || keys.back().key != e.key) keys.push_back({e.key, 0, 0, 0, {}, {}, {}});
      t = &keys.back();
    }
    ++t->added;
    if (t->added_first.line == 0 || e.line < t->added_first.line) t->added_first = e;
  }
  int64_t twice = w.old_twice;
  for (Touched& t : keys) {
    const auto [before, after] = Resolve(t, &r);
    twice += (before < 2 && after >= 2);
  }
  r.duplicate_addresses = twice;
  if (duplicate_lines && r.duplicate_addresses > 0) return std::nullopt;
  std::sort(r.changes.begin(), r.changes.end(),
            [](const EntryChange& a, const EntryChange& b) { return a.address < b.address; });
  return std::move(r);
}

}  // namespace formats
