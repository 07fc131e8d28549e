#include "formats/nodediff_write.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "formats/nodediff.h"
#include "formats/nodelist_crc.h"
#include "platform/pagemem.h"

namespace formats {
namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr uint32_t kMany = UINT32_MAX - 1;

// The most edits the O(ND) search looks for between two anchors, and the
// most steps it takes there; beyond either the stretch is dropped and added.
constexpr std::size_t kMaxEdits = 2000;
constexpr std::size_t kMaxSteps = 40000000;

// Fewer lines than this to a thread are not worth starting it.
constexpr std::size_t kLinesPerThread = 64 * 1024;

// An array of plain values, straight from the system (in huge pages where
// it is large and the system gives them: fewer page faults), its pages
// first touched by the threads that fill it.
template <typename T>
struct Array {
  platform::PageBlock block;
  T* data = nullptr;
  std::size_t n = 0;
  explicit Array(std::size_t size = 0) : n(size) {
    if (size == 0) return;
    if (!platform::MapPages(size * sizeof(T), false, &block)) throw std::bad_alloc();
    data = reinterpret_cast<T*>(block.data());
  }
  T& operator[](std::size_t i) { return data[i]; }
  const T& operator[](std::size_t i) const { return data[i]; }
  std::size_t size() const { return n; }
};

// A list's lines: where each starts (one more for the end) and its hash.
struct LineTable {
  std::string_view text;
  Array<uint32_t> start;  // the lists are under 4 GiB (see MakeNodediff)
  Array<uint64_t> hash;
  std::size_t size() const { return hash.size(); }
  std::string_view Line(std::size_t i) const { return text.substr(start[i], start[i + 1] - start[i]); }
};

uint64_t Mix(uint64_t h) {
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ULL;
  h ^= h >> 32;
  return h;
}

constexpr uint64_t kSeed = 0x9e3779b97f4a7c15ULL, kSeed2 = 0xc2b2ae3d27d4eb4fULL;

// Adds eight bytes to a line's running hash.
uint64_t Step(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0x9e3779b97f4a7c15ULL;
  return h ^ (h >> 29);
}

// The lines that start in [begin, end) of text, begin being a line's start:
// where each starts and the hash of its bytes, its CR LF included, put from
// start[0] and hash[0] on. The line ends are found in the same eight bytes
// at a time that are hashed.
void SplitRange(std::string_view text, std::size_t begin, std::size_t end, uint32_t* start, uint64_t* hash) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL, kLf = kOnes * '\n';
  // The lowest set bit is at the first LF of w (higher bits may be wrong).
  auto line_feeds = [](uint64_t w) {
    const uint64_t x = w ^ kLf;
    return (x - kOnes) & ~x & kHigh;
  };
  // w up to and with its first LF, found as line_feeds gave it.
  auto up_to = [](uint64_t w, uint64_t found, int* bytes) {
    *bytes = __builtin_ctzll(found) / 8 + 1;
    return *bytes < 8 ? w & ((uint64_t{1} << (8 * *bytes)) - 1) : w;
  };
  const char* base = text.data();
  const char* stop = base + text.size();
  const char* p = base + begin;
  const char* limit = base + end;
  while (p < limit) {
    const char* line = p;
    // The line's eight-byte words hashed in two lanes, the even words in
    // one and the odd in the other, so that neither waits on the other.
    uint64_t lanes[2] = {kSeed, kSeed2};
    while (true) {
      if (std::endian::native == std::endian::little && stop - p >= 16) {
        uint64_t w1, w2;
        std::memcpy(&w1, p, 8);
        std::memcpy(&w2, p + 8, 8);
        const uint64_t f1 = line_feeds(w1), f2 = line_feeds(w2);
        int bytes;
        if ((f1 | f2) == 0) {
          lanes[0] = Step(lanes[0], w1);
          lanes[1] = Step(lanes[1], w2);
          p += 16;
          continue;
        }
        if (f1 != 0) {
          lanes[0] = Step(lanes[0], up_to(w1, f1, &bytes));
          p += bytes;
        } else {
          lanes[0] = Step(lanes[0], w1);
          lanes[1] = Step(lanes[1], up_to(w2, f2, &bytes));
          p += 8 + bytes;
        }
        break;
      }
      // Near the text's end: a word at a time, in the lanes' turn.
      bool odd = false, ended = false;
      while (!ended) {
        uint64_t w = 0;
        const std::size_t left = static_cast<std::size_t>(std::min<std::ptrdiff_t>(stop - p, 8));
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', left));
        const std::size_t take = lf != nullptr ? static_cast<std::size_t>(lf - p) + 1 : left;
        std::memcpy(&w, p, take);
        lanes[odd] = Step(lanes[odd], w);
        odd = !odd;
        p += take;
        ended = lf != nullptr || p == stop;
      }
      break;
    }
    *start++ = static_cast<uint32_t>(line - base);
    *hash++ = Mix(lanes[0] ^ Mix(lanes[1]) ^ (static_cast<uint64_t>(p - line) * 0xff51afd7ed558ccdULL));
  }
}

// The first line start at or after pos.
std::size_t LineStartFrom(std::string_view text, std::size_t pos) {
  if (pos == 0 || pos >= text.size()) return std::min(pos, text.size());
  std::size_t lf = text.find('\n', pos - 1);
  return lf == std::string_view::npos ? text.size() : lf + 1;
}

// Runs job(0) .. job(parts - 1), each on its own thread when there are
// several.
template <typename Job>
void OnThreads(std::size_t parts, Job&& job) {
  if (parts <= 1) {
    if (parts == 1) job(std::size_t{0});
    return;
  }
  std::vector<std::thread> workers;
  for (std::size_t p = 1; p < parts; ++p) workers.emplace_back([&job, p] { job(p); });
  job(std::size_t{0});
  for (std::thread& w : workers) w.join();
}

// The lines of text, hashed in up to threads parts at once: each part's
// lines counted, then found and hashed into their places.
LineTable SplitLines(std::string_view text, int threads) {
  LineTable t;
  t.text = text;
  const std::size_t parts =
      std::clamp<std::size_t>(text.size() / (kLinesPerThread * 64), 1, static_cast<std::size_t>(std::max(threads, 1)));
  std::vector<std::size_t> cut(parts + 1);
  for (std::size_t p = 0; p <= parts; ++p) cut[p] = LineStartFrom(text, text.size() * p / parts);
  std::vector<std::size_t> first(parts + 1, 0);
  OnThreads(parts, [&](std::size_t p) { first[p + 1] = CountLines(text.substr(cut[p], cut[p + 1] - cut[p])); });
  // A last line without its line feed is a line too.
  if (!text.empty() && text.back() != '\n') ++first[parts];
  for (std::size_t p = 0; p < parts; ++p) first[p + 1] += first[p];
  t.start = Array<uint32_t>(first[parts] + 1);
  t.hash = Array<uint64_t>(first[parts]);
  OnThreads(parts, [&](std::size_t p) { SplitRange(text, cut[p], cut[p + 1], t.start.data + first[p], t.hash.data + first[p]); });
  t.start[first[parts]] = static_cast<uint32_t>(text.size());
  return t;
}

// A line's hash and its number, sorted into the part of its hash's top
// bits.
struct Keyed {
  uint32_t hash_low, hash_high, line;  // twelve bytes, not sixteen
  uint64_t hash() const { return uint64_t{hash_high} << 32 | hash_low; }
};

// A list's hashes sorted by their top bits into 1 << bits parts, kept in
// the order of the lines within each: part q is [first[q], first[q + 1]).
struct Parted {
  Array<Keyed> keyed;
  std::vector<std::size_t> first;
};

// Sorts t's hashes into parts on `chunks` threads: each chunk's hashes
// counted by part, then each put in its place.
Parted PartHashes(const LineTable& t, int bits, std::size_t chunks) {
  const std::size_t parts = std::size_t{1} << bits, n = t.size();
  const int shift = 64 - bits;
  auto part_of = [&](uint64_t h) { return bits == 0 ? std::size_t{0} : static_cast<std::size_t>(h >> shift); };
  std::vector<std::size_t> count(chunks * parts, 0);  // chunk-major
  OnThreads(chunks, [&](std::size_t c) {
    std::size_t* mine = &count[c * parts];
    for (std::size_t i = n * c / chunks, e = n * (c + 1) / chunks; i < e; ++i) ++mine[part_of(t.hash[i])];
  });
  Parted out;
  out.first.assign(parts + 1, 0);
  std::size_t at = 0;
  for (std::size_t q = 0; q < parts; ++q) {
    out.first[q] = at;
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::size_t k = count[c * parts + q];
      count[c * parts + q] = at;
      at += k;
    }
  }
  out.first[parts] = at;
  out.keyed = Array<Keyed>(n);
  OnThreads(chunks, [&](std::size_t c) {
    std::size_t* place = &count[c * parts];
    for (std::size_t i = n * c / chunks, e = n * (c + 1) / chunks; i < e; ++i) {
      const uint64_t h = t.hash[i];
      out.keyed[place[part_of(h)]++] = Keyed{static_cast<uint32_t>(h), static_cast<uint32_t>(h >> 32), static_cast<uint32_t>(i)};
    }
  });
  return out;
}

// One slot of a part's table of hashes: the old and the new line of that
// hash, kMany when it stands more than once in its list.
struct Slot {
  uint64_t hash;
  uint32_t old_line;
  uint32_t new_line;
};

// For the old lines of part q: the new line of the same hash where the
// hash stands once in each list. The table is small enough to stay in the
// cache; table is kept between parts.
void PairPart(const Parted& a, const Parted& b, std::size_t q, std::vector<Slot>* table, Array<uint32_t>* partner) {
  const std::size_t na = a.first[q + 1] - a.first[q];
  if (na == 0) return;
  std::size_t room = 16;
  while (room < 2 * na) room *= 2;
  const std::size_t mask = room - 1;
  table->assign(room, Slot{0, kNone, kNone});
  Slot* slots = table->data();
  for (std::size_t k = a.first[q]; k < a.first[q + 1]; ++k) {
    const Keyed e = a.keyed[k];
    const uint64_t hash = e.hash();
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot& slot = slots[s];
      if (slot.old_line == kNone) {
        slot = Slot{hash, e.line, kNone};
        break;
      }
      if (slot.hash == hash) {
        slot.old_line = kMany;
        break;
      }
    }
  }
  for (std::size_t k = b.first[q]; k < b.first[q + 1]; ++k) {
    const Keyed e = b.keyed[k];
    const uint64_t hash = e.hash();
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot& slot = slots[s];
      if (slot.old_line == kNone) break;
      if (slot.hash == hash) {
        slot.new_line = slot.new_line == kNone ? e.line : kMany;
        break;
      }
    }
  }
  for (std::size_t s = 0; s < room; ++s)
    if (slots[s].old_line < kMany && slots[s].new_line < kMany) (*partner)[slots[s].old_line] = slots[s].new_line;
}

// The mark of a pair in the chain that anchors the script.
constexpr uint32_t kChosen = uint32_t{1} << 31;
bool Chosen(uint32_t partner) { return partner != kNone && (partner & kChosen) != 0; }

// The old lines a part of the table is made for, about: small enough for
// the table to stay in the cache.
constexpr std::size_t kLinesPerPart = 2048;

// For each old line: the new line it pairs with, or kNone. The hashes of
// both lists are sorted by their top bits into parts, and each part paired
// on its own. The memory the old list's hashes were sorted in is handed
// on in *spare.
Array<uint32_t> UniquePartners(const LineTable& a, const LineTable& b, int threads, platform::PageBlock* spare) {
  Array<uint32_t> partner(a.size());
  const std::size_t workers = std::clamp<std::size_t>(a.size() / kLinesPerThread, 1, static_cast<std::size_t>(std::max(threads, 1)));
  OnThreads(workers, [&](std::size_t p) {
    std::fill(partner.data + a.size() * p / workers, partner.data + a.size() * (p + 1) / workers, kNone);
  });
  // New line numbers must leave kChosen free (never so with lists of a
  // gigabyte and less): beyond, nothing anchors.
  if (b.size() >= kChosen || a.size() >= kChosen) return partner;
  int bits = 0;
  while (bits < 16 && (a.size() >> bits) > kLinesPerPart) ++bits;
  const std::size_t half = std::max<std::size_t>(1, workers / 2);
  Parted pa, pb;
  {
    std::thread old_part([&] { pa = PartHashes(a, bits, half); });
    pb = PartHashes(b, bits, std::max<std::size_t>(1, workers - half));
    old_part.join();
  }
  const std::size_t parts = std::size_t{1} << bits;
  OnThreads(workers, [&](std::size_t w) {
    std::vector<Slot> table;
    for (std::size_t q = parts * w / workers, e = parts * (w + 1) / workers; q < e; ++q) PairPart(pa, pb, q, &table, &partner);
  });
  *spare = std::move(pa.keyed.block);
  return partner;
}

// Marks with kChosen the longest chain of pairs in the order of both lists
// (patience sorting). Its three arrays of line numbers are taken from
// spare where it is large enough (whatever it holds).
void ChooseAnchors(Array<uint32_t>& partner, platform::PageBlock& spare) {
  const std::size_t n = partner.size();
  if (n == 0) return;
  if (spare.size() < 3 * n * sizeof(uint32_t) && !platform::MapPages(3 * n * sizeof(uint32_t), false, &spare))
    throw std::bad_alloc();
  // The old line of the smallest end of each length of chain, and its new
  // line; the chain's length so far; the old line before each in its chain.
  uint32_t* tails = reinterpret_cast<uint32_t*>(spare.data());
  uint32_t* tail_value = tails + n;
  uint32_t* before = tail_value + n;
  std::size_t length = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t j = partner[i];
    if (j == kNone) continue;
    std::size_t len = length;
    if (length == 0 || tail_value[length - 1] < j)
      ++length;
    else
      len = static_cast<std::size_t>(std::lower_bound(tail_value, tail_value + length, j) - tail_value);
    tails[len] = static_cast<uint32_t>(i);
    tail_value[len] = j;
    before[i] = len == 0 ? kNone : tails[len - 1];
  }
  for (uint32_t at = length == 0 ? kNone : tails[length - 1]; at != kNone; at = before[at]) partner[at] |= kChosen;
}

// A run of the script: copy lines copied, or drop lines dropped and then
// add new lines from add_from added. Neighbouring runs are never of the
// same kind once joined (JoinRuns).
struct Run {
  uint32_t copy = 0, drop = 0, add = 0, add_from = 0;
};

// The script's runs as they are found, runs of a kind joined.
struct Writer {
  const LineTable& a;
  const LineTable& b;
  std::vector<Run>& runs;
  std::size_t copy = 0, drop = 0, add = 0, add_from = 0;

  void FlushCopy() {
    runs.push_back(Run{static_cast<uint32_t>(copy), 0, 0, 0});
    copy = 0;
  }
  void FlushChange() {
    if (drop + add > 0)
      runs.push_back(Run{0, static_cast<uint32_t>(drop), static_cast<uint32_t>(add), static_cast<uint32_t>(add_from)});
    drop = add = 0;
  }
  // Old lines from i and new lines from j that the hashes call equal:
  // copied where the bytes agree, dropped and added where they do not.
  void Copy(std::size_t i, std::size_t j, std::size_t n) {
    if (n == 0) return;
    // The same bytes over the whole run are the same lines, each ended by
    // the same line feed.
    if (a.text.substr(a.start[i], a.start[i + n] - a.start[i]) == b.text.substr(b.start[j], b.start[j + n] - b.start[j])) {
      if (drop + add > 0) FlushChange();
      copy += n;
      return;
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (a.Line(i + k) == b.Line(j + k)) {
        if (drop + add > 0) FlushChange();
        ++copy;
      } else {
        Drop(1);
        Add(j + k, 1);
      }
    }
  }
  void Drop(std::size_t n) {
    if (n == 0) return;
    if (copy > 0) FlushCopy();
    drop += n;
  }
  void Add(std::size_t j, std::size_t n) {
    if (n == 0) return;
    if (copy > 0) FlushCopy();
    if (add == 0) add_from = j;
    add += n;
  }
  void Finish() {
    if (copy > 0) FlushCopy();
    FlushChange();
  }
};

// The O(ND) search over old lines [a0, a1) and new lines [b0, b1), none of
// them empty: the edits handed to w, or false (and nothing handed) when
// more than kMaxEdits edits or kMaxSteps steps would be needed.
bool SearchEdits(const LineTable& a, std::size_t a0, std::size_t a1, const LineTable& b, std::size_t b0,
                 std::size_t b1, Writer& w) {
  const long n = static_cast<long>(a1 - a0), m = static_cast<long>(b1 - b0);
  const uint64_t* x_hash = &a.hash[a0];
  const uint64_t* y_hash = &b.hash[b0];
  // One line on a side (a line changed, the most common stretch): copied
  // where the other side has it, the rest dropped or added.
  if (n == 1 || m == 1) {
    const uint64_t* side = n == 1 ? y_hash : x_hash;
    const long len = n == 1 ? m : n;
    const long at = static_cast<long>(std::find(side, side + len, n == 1 ? x_hash[0] : y_hash[0]) - side);
    const std::size_t p = static_cast<std::size_t>(at), rest = static_cast<std::size_t>(len - at - (at < len ? 1 : 0));
    if (at == len) {
      w.Drop(static_cast<std::size_t>(n));
      w.Add(b0, static_cast<std::size_t>(m));
    } else if (n == 1) {
      w.Add(b0, p);
      w.Copy(a0, b0 + p, 1);
      w.Add(b0 + p + 1, rest);
    } else {
      w.Drop(p);
      w.Copy(a0 + p, b0, 1);
      w.Drop(rest);
    }
    return true;
  }
  const long max_d = std::min<long>(n + m, static_cast<long>(kMaxEdits));
  const long off = max_d + 1;
  std::vector<long> v(static_cast<std::size_t>(2 * max_d + 3), 0);
  std::vector<std::vector<long>> trace;  // v over k = -d..d after each round d
  std::size_t steps = 0;
  long found = -1;
  for (long d = 0; d <= max_d && found < 0; ++d) {
    for (long k = -d; k <= d; k += 2) {
      long x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1] : v[off + k - 1] + 1;
      long y = x - k;
      const long from = x;
      while (x < n && y < m && x_hash[x] == y_hash[y]) ++x, ++y;
      steps += static_cast<std::size_t>(x - from) + 1;
      v[off + k] = x;
      if (x >= n && y >= m) found = d;
    }
    trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
    if (steps > kMaxSteps) return false;
  }
  if (found < 0) return false;
  // Back from the end: each round's edit and the run of equal lines after it.
  struct Step {
    char op;  // 'D', 'A' or 0 (none, before round 1)
    long at;  // the old line dropped or the new line added
    long snake_x, snake_y, snake_len;
  };
  std::vector<Step> path;
  long x = n, y = m;
  for (long d = found; d > 0; --d) {
    const std::vector<long>& prev = trace[static_cast<std::size_t>(d - 1)];
    auto pv = [&](long k) { return prev[static_cast<std::size_t>(k + d - 1)]; };
    const long k = x - y;
    const bool down = k == -d || (k != d && pv(k - 1) < pv(k + 1));
    const long prev_k = down ? k + 1 : k - 1;
    const long px = pv(prev_k), py = px - prev_k;
    const long sx = down ? px : px + 1;
    path.push_back({down ? 'A' : 'D', down ? py : px, sx, sx - k, x - sx});
    x = px;
    y = py;
  }
  path.push_back({0, 0, 0, 0, x});
  std::reverse(path.begin(), path.end());
  for (const Step& s : path) {
    if (s.op == 'D') w.Drop(1);
    if (s.op == 'A') w.Add(b0 + static_cast<std::size_t>(s.at), 1);
    w.Copy(a0 + static_cast<std::size_t>(s.snake_x), b0 + static_cast<std::size_t>(s.snake_y),
           static_cast<std::size_t>(s.snake_len));
  }
  return true;
}

// Whether old line i is the first of a run of anchors on neighbouring
// lines of both lists.
bool StartsAnchorRun(const Array<uint32_t>& partner, std::size_t i) {
  if (!Chosen(partner[i])) return false;
  return i == 0 || !Chosen(partner[i - 1]) || partner[i] != (((partner[i - 1] & ~kChosen) + 1) | kChosen);
}

// Where the old list is cut for up to threads parts of the walk, each
// done on its own: 0, the first lines of runs of anchors, the old list's
// size. A part ends where the next begins, at an anchor both lists reach
// together, so the parts joined give the walk over the whole.
std::vector<std::size_t> WalkCuts(const Array<uint32_t>& partner, int threads) {
  const std::size_t n = partner.size();
  const std::size_t parts = std::clamp<std::size_t>(n / kLinesPerThread, 1, static_cast<std::size_t>(std::max(threads, 1)));
  std::vector<std::size_t> cuts{0};
  for (std::size_t p = 1; p < parts; ++p) {
    std::size_t at = std::max(n * p / parts, cuts.back() + 1);
    while (at < n && !StartsAnchorRun(partner, at)) ++at;
    if (at >= n) break;
    cuts.push_back(at);
  }
  cuts.push_back(n);
  return cuts;
}

// The walk over old lines [from, to) and the new lines they meet: from the
// anchor at from (or both lists' starts) to the anchor at to (or both
// lists' ends), its runs put in *runs. Between two runs of anchors the
// equal lines at each end are copied and the rest searched.
void Walk(const LineTable& a, const LineTable& b, const Array<uint32_t>& partner, std::size_t from, std::size_t to,
          std::vector<Run>* runs) {
  const std::size_t last_j = to == a.size() ? b.size() : partner[to] & ~kChosen;
  Writer w{a, b, *runs};
  std::size_t i = from, j = from == 0 ? 0 : partner[from] & ~kChosen;
  std::size_t next = i;  // the old line where the next anchor is looked for
  while (true) {
    // The next run of anchors on neighbouring lines of both lists.
    while (next < to && !Chosen(partner[next])) ++next;
    const bool end = next == to;
    const std::size_t ai = end ? to : next;
    const std::size_t bj = end ? last_j : partner[next] & ~kChosen;
    std::size_t run = end ? 0 : 1;
    while (ai + run < to && partner[ai + run] == ((bj + run) | kChosen)) ++run;
    std::size_t head = 0;
    while (i + head < ai && j + head < bj && a.hash[i + head] == b.hash[j + head]) ++head;
    w.Copy(i, j, head);
    i += head;
    j += head;
    std::size_t tail = 0;
    while (ai - tail > i && bj - tail > j && a.hash[ai - tail - 1] == b.hash[bj - tail - 1]) ++tail;
    if (ai - tail == i || bj - tail == j || !SearchEdits(a, i, ai - tail, b, j, bj - tail, w)) {
      w.Drop(ai - tail - i);
      w.Add(j, bj - tail - j);
    }
    w.Copy(ai - tail, bj - tail, tail + run);
    if (end) break;
    i = ai + run;
    j = bj + run;
    next = i;
  }
  w.Finish();
}

// The runs of the parts in order, where two parts meet runs of a kind
// joined as one walk over the whole would have them.
std::vector<Run> JoinRuns(const std::vector<std::vector<Run>>& parts) {
  std::size_t total = 0;
  for (const std::vector<Run>& p : parts) total += p.size();
  std::vector<Run> out;
  out.reserve(total);
  for (const std::vector<Run>& p : parts)
    for (const Run& r : p) {
      if (!out.empty() && (out.back().copy > 0) == (r.copy > 0)) {
        Run& last = out.back();
        last.copy += r.copy;
        if (last.add == 0) last.add_from = r.add_from;
        last.drop += r.drop;
        last.add += r.add;
        continue;
      }
      out.push_back(r);
    }
  return out;
}

// The bytes of one command of n lines (its lines added not counted),
// split at kMaxDiffCount.
std::size_t CommandBytes(std::size_t n) {
  constexpr std::size_t kWhole = 8;  // "C32767\r\n"
  const std::size_t rest = n % kMaxDiffCount;
  return n / kMaxDiffCount * kWhole + (rest == 0 ? 0 : 4 + (rest >= 10) + (rest >= 100) + (rest >= 1000) + (rest >= 10000));
}

// One command put at *at, its count split at kMaxDiffCount; the lines
// added taken from the new list from line add_from. The commands written
// are counted in *commands.
void WriteCommand(const LineTable& b, char op, std::size_t n, std::size_t add_from, char** at, std::size_t* commands) {
  char* p = *at;
  while (n > 0) {
    const std::size_t part = std::min(n, kMaxDiffCount);
    char digits[8];
    std::size_t len = 0;
    for (std::size_t v = part; v > 0; v /= 10) digits[len++] = static_cast<char>('0' + v % 10);
    *p++ = op;
    while (len > 0) *p++ = digits[--len];
    *p++ = '\r';
    *p++ = '\n';
    ++*commands;
    if (op == 'A') {
      const std::size_t bytes = b.start[add_from + part] - b.start[add_from];
      std::memcpy(p, b.text.data() + b.start[add_from], bytes);
      p += bytes;
      add_from += part;
    }
    n -= part;
  }
  *at = p;
}

// The runs fewer than which are not worth a thread of their own.
constexpr std::size_t kRunsPerThread = 16 * 1024;

// The commands of the runs after what out->text holds: where each run's
// commands go found first, then the runs written in parts on up to threads
// threads.
void WriteRuns(const LineTable& b, const std::vector<Run>& runs, int threads, MadeDiff* out) {
  std::vector<std::size_t> at(runs.size() + 1);
  at[0] = out->text.size();
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Run& r = runs[k];
    at[k + 1] = at[k] + CommandBytes(r.copy) + CommandBytes(r.drop) + CommandBytes(r.add) +
                (r.add > 0 ? b.start[r.add_from + r.add] - b.start[r.add_from] : 0);
    out->copied += r.copy;
    out->dropped += r.drop;
    out->added += r.add;
  }
  out->text.reserve(at.back());
  platform::AdviseHugePages(out->text.data(), out->text.capacity());
  out->text.resize(at.back());
  const std::size_t parts =
      std::clamp<std::size_t>(runs.size() / kRunsPerThread, 1, static_cast<std::size_t>(std::max(threads, 1)));
  std::vector<std::size_t> commands(parts, 0);
  OnThreads(parts, [&](std::size_t p) {
    const std::size_t first = runs.size() * p / parts, last = runs.size() * (p + 1) / parts;
    char* to = out->text.data() + at[first];
    for (std::size_t k = first; k < last; ++k) {
      WriteCommand(b, 'C', runs[k].copy, 0, &to, &commands[p]);
      WriteCommand(b, 'D', runs[k].drop, 0, &to, &commands[p]);
      WriteCommand(b, 'A', runs[k].add, runs[k].add_from, &to, &commands[p]);
    }
  });
  for (std::size_t c : commands) out->commands += c;
}

// The commands that drop every old line and add every new one.
void ReplaceWhole(std::string_view old_list, std::string_view new_list, MadeDiff* out) {
  auto command = [&](char op, std::size_t n) {
    out->text += op;
    out->text += std::to_string(n);
    out->text += "\r\n";
    ++out->commands;
  };
  for (std::size_t left = CountLines(old_list); left > 0; left -= std::min(left, kMaxDiffCount)) {
    command('D', std::min(left, kMaxDiffCount));
    out->dropped += std::min(left, kMaxDiffCount);
  }
  for (std::size_t pos = 0, left = CountLines(new_list); left > 0;) {
    const std::size_t n = std::min(left, kMaxDiffCount);
    std::size_t end = pos;
    for (std::size_t k = 0; k < n; ++k) end = new_list.find('\n', end) + 1;
    command('A', n);
    out->text.append(new_list.substr(pos, end - pos));
    out->added += n;
    left -= n;
    pos = end;
  }
}

}  // namespace

MadeDiff MakeNodediff(std::string_view old_list, std::string_view new_list, int threads) {
  MadeDiff out;
  out.text.append(FirstLine(old_list));
  out.text += "\r\n";
  // Line starts are kept in 32 bits: larger lists (never nodelists) are
  // dropped and added whole.
  if (old_list.size() > UINT32_MAX || new_list.size() > UINT32_MAX) {
    ReplaceWhole(old_list, new_list, &out);
    return out;
  }
  // The two lists split at once, each on half the threads.
  LineTable a, b;
  const int half = std::max(1, threads / 2);
  std::thread old_split([&] { a = SplitLines(old_list, half); });
  b = SplitLines(new_list, std::max(1, threads - half));
  old_split.join();
  platform::PageBlock spare;
  Array<uint32_t> partner = UniquePartners(a, b, threads, &spare);
  ChooseAnchors(partner, spare);
  spare.Release();
  const std::vector<std::size_t> cuts = WalkCuts(partner, threads);
  std::vector<std::vector<Run>> parts(cuts.size() - 1);
  OnThreads(parts.size(), [&](std::size_t p) { Walk(a, b, partner, cuts[p], cuts[p + 1], &parts[p]); });
  const std::vector<Run> runs = JoinRuns(parts);
  parts = {};
  WriteRuns(b, runs, threads, &out);
  return out;
}

}  // namespace formats
