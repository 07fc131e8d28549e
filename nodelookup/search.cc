/*
 * Answers searches, address lookups and route questions by walking the text of a nodelist.
 * ReadWholeList must fill the WholeList first; RunListLookups or RunRoute then walks its entries,
 * keeps those that matter and writes them as table rows or JSON lines. Searches over several
 * pieces of the list run on threads, each filling only its own slot, and the slots are joined in
 * the list's order. Results are passed on as pointers to kept entries, so the vectors that hold
 * them must be complete before pointers are taken and must outlive the writing.
 */
#include "nodelookup/search.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "formats/index_reader.h"
#include "formats/kelmorn_dat.h"
#include "formats/locate.h"
#include "formats/route.h"
#include "nodelookup/answer.h"
#include "nodelookup/lookup.h"
#include "nodelookup/pieces.h"
#include "platform/cmdline.h"
#include "platform/text.h"

namespace nodelookup {

namespace {

// The entries of a piece kept between the two walks of a table, at most.
constexpr std::size_t kKeptAPiece = 4096;

// JSON lines are written in pieces of this size.
constexpr std::size_t kOutputChunk = std::size_t{1} << 20;

// A character as --find compares it: upper-cased, an underscore a blank.
char Folded(char c) { return c == '_' ? ' ' : platform::UpperChar(c); }

// Folded for every byte, looked up in the search of every field.
const std::array<char, 256>& FoldTable() {
  // The language sets up a local static once, even when several search threads arrive together;
  // after that the table is only read.
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = Folded(static_cast<char>(b));
    return t;
  }();
  return table;
}

// Only the field is folded here, so the text sought must come folded already, as MakeFilter leaves
// it. The text "S A" is found in "Los_Angeles" at position 2. An empty text is held by every
// field.
bool Holds(std::string_view field, std::string_view folded) {
  if (folded.size() > field.size()) return false;
  if (folded.empty()) return true;
  const std::array<char, 256>& fold = FoldTable();
  auto at = [&](std::size_t i) { return fold[static_cast<unsigned char>(field[i])]; };
  const char first = folded[0];
  for (std::size_t start = 0; start + folded.size() <= field.size(); ++start) {
    if (at(start) != first) continue;
    std::size_t i = 1;
    while (i < folded.size() && at(start + i) == folded[i]) ++i;
    if (i == folded.size()) return true;
  }
  return false;
}

// Unlike Holds, this keeps an underscore distinct from a blank and compares whole texts, ignoring
// case only.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (platform::UpperChar(a[i]) != platform::UpperChar(b[i])) return false;
  return true;
}

// A wanted flag without a value matches the name whatever value the entry gives it; with a value,
// the entry must have one and it must be the same. The visitor returns nothing, so the visit goes
// on after a hit and found has to hold on to it.
bool HasFlag(const formats::NodelistEntry& e, const FlagWant& want) {
  bool found = false;
  formats::VisitFlags(e.flags, [&](std::string_view name, std::string_view value, bool has_value, bool) {
    found = found || (SameText(name, want.name) && (!want.has_value || (has_value && SameText(value, want.value))));
  });
  return found;
}

// The list's name in messages.
std::string ListName(const WholeList& list) { return platform::EscapeInput(list.path); }

void Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Entries in address order, as the index holds them: zone section, net,
// node, and the list's order among equals.
void SortByAddress(std::vector<const formats::NodelistEntry*>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const formats::NodelistEntry* a, const formats::NodelistEntry* b) {
    return formats::KeyOf(a->ordinal, a->net, a->node) < formats::KeyOf(b->ordinal, b->net, b->node);
  });
}

// The entries written as text rows or JSON lines.
void WriteEntries(const Options& options, const std::vector<const formats::NodelistEntry*>& entries, int threads) {
  const Shape shape{options.long_form, options.domain};
  if (options.json) {
    std::string out;
    for (const formats::NodelistEntry* e : entries) {
      AppendEntryJson(out, ViewOf(*e), options.domain);
      out += '\n';
      // Tested only after a whole line, so a chunk may exceed the size by part of a line but never
      // splits one.
      if (out.size() >= kOutputChunk) {
        Write(out);
        out.clear();
      }
    }
    Write(out);
    return;
  }
  WriteEntryTable(entries, shape, StdoutTakesColor(), threads, stdout);
}

// The entry of an address in one zone section; for node 0 the zone, region
// or host line.
const formats::NodelistEntry* FindEntry(const std::vector<formats::NodelistEntry>& entries, uint8_t ordinal,
                                        uint16_t net, uint16_t node, uint8_t type) {
  // The first match in the list's order is returned as a pointer into entries, which holds only
  // while that vector is left unchanged.
  for (const formats::NodelistEntry& e : entries)
    if (e.ordinal == ordinal && e.net == net && e.node == node && e.type == type) return &e;
  return nullptr;
}

// The table of the entries the filter selects, the pieces searched side by
// side twice: the widths first (a piece's entries kept while they are few),
// then the rows, of the kept entries or from the piece walked again; no
// entry is kept beyond a few thousand a piece.
int WriteFoundTable(const Options& options, const Filter& filter, const WholeList& list,
                    const std::vector<formats::NodelistPiece>& pieces, int threads) {
  const Shape shape{options.long_form, options.domain};
  // The count goes on after kept is full, so the two being equal proves that nothing was dropped.
  // With 5000 matches in a piece, 4096 are kept and count is 5000, which sends the second pass
  // back to the text.
  struct Part {
    std::vector<std::size_t> width;
    std::vector<formats::NodelistEntry> kept;
    std::size_t count = 0;
  };
  std::vector<Part> parts(pieces.size());
  // Nothing needs doing in order after this pass: widths are joined by their maximum and counts by
  // their sum, once all pieces are done.
  RunInOrder(
      pieces.size(), threads,
      [&](std::size_t i) {
        Part part;  // made apart and moved in (threads side by side would share cache lines)
        Row row;
        formats::VisitPieceEntries(list.text, pieces[i], [&](const formats::NodelistEntry& e) {
          if (!Selected(filter, e)) return;
          WidenForEntry(part.width, row, e, shape);
          if (part.kept.size() < kKeptAPiece) part.kept.push_back(e);
          ++part.count;
        });
        parts[i] = std::move(part);
      },
      [](std::size_t) {});
  std::vector<std::size_t> width;
  std::size_t count = 0;
  for (const Part& part : parts) {
    // A piece without a match has no widths at all, so the joined vector grows to the longest one
    // met.
    if (width.size() < part.width.size()) width.resize(part.width.size(), 0);
    for (std::size_t c = 0; c < part.width.size(); ++c) width[c] = std::max(width[c], part.width[c]);
    count += part.count;
  }
  if (count == 0) {
    std::fprintf(stderr, "%s: no entry of %s matches\n", kProgramName, ListName(list).c_str());
    return kExitNotFound;
  }
  // The widths must be final before any row is made, because rows of different pieces have to line
  // up.
  const TableWidths table = FinishWidths(std::move(width), shape);
  const bool color = StdoutTakesColor();
  std::vector<std::string> outs(pieces.size());
  RunInOrder(
      pieces.size(), threads,
      [&](std::size_t i) {
        std::string out;
        Row row;
        if (parts[i].kept.size() == parts[i].count) {
          for (const formats::NodelistEntry& e : parts[i].kept) AppendTableRow(out, row, e, shape, table, color);
        } else {
          // Room for a quarter more than the piece's own size, so that a piece with many matches
          // seldom has to grow its string.
          out.reserve((pieces[i].to - pieces[i].from) * 5 / 4);
          formats::VisitPieceEntries(list.text, pieces[i], [&](const formats::NodelistEntry& e) {
            if (Selected(filter, e)) AppendTableRow(out, row, e, shape, table, color);
          });
        }
        outs[i] = std::move(out);
      },
      [&](std::size_t i) {
        Write(outs[i]);
        // Swapping with an empty string frees the memory of a piece already written; clear() would
        // usually keep it until the end.
        std::string().swap(outs[i]);
      });
  return kExitOk;
}

}  // namespace

// False also means that the file is smaller than kMapFromBytes, not just that a step failed, so
// the caller falls back to reading the file whole and reports errors from there. Each step runs
// only if those before it succeeded.
bool MapLargeList(const std::string& path, MappedList* list) {
  platform::DosFile f;
  int64_t size = 0;
  return !platform::OpenForRead(path, &f) && !platform::FileSize(f, &size) &&
         static_cast<uint64_t>(size) >= kMapFromBytes &&
         platform::MapReadOnly(f, static_cast<std::size_t>(size), &list->map);
}

// Decides whether the named list is to be read directly and not through an index. An index given
// by option, or no list named, rules that out. Otherwise the default index serves only if it opens
// and proves to belong to this list.
bool ReadsListItself(const Options& options) {
  if (!options.index.empty() || options.nodelist.empty()) return false;
  // Without a slash, find_last_of gives npos and adding 1 wraps to 0, so the whole name is taken.
  // "/lists/abc.123" becomes "ABC"; a name without a dot is kept in full.
  std::string name = options.nodelist.substr(options.nodelist.find_last_of('/') + 1);
  name = platform::UpperCase(name.substr(0, name.find_last_of('.')));
  if (name != formats::kNodelistBaseName) return true;
  const std::string index = DefaultIndexPath(formats::ChooseNodelistDir(formats::ProgramStatusSearch()).dir);
  formats::IndexFile opened;
  if (formats::OpenIndex(index, &opened)) return true;
  // The index counts as the list's own when it has entries, nothing trailing, and a header day
  // equal to the one worked out from the list's file name. The header is used before CloseIndex.
  const bool its_own = opened.count > 0 && opened.trailing == 0 &&
                       formats::HeaderDay(opened.header) == formats::HeaderDayNumber(options.nodelist);
  formats::CloseIndex(opened);
  return !its_own;
}

// Without a named list, a session is opened only to learn the list's path and is closed again at
// once. Of the failures, only those with no failure record of their own and those of opening the
// file get a message here; the others go back to the caller in the result.
platform::RunEnd ReadWholeList(const Options& options, WholeList* list) {
  list->path = options.nodelist;
  if (list->path.empty()) {
    Session s;
    std::string error, warning;
    if (platform::RunEnd open = OpenSession(options, &s, &error, &warning); open.code != kExitOk) {
      if (!open.failure) std::fprintf(stderr, "%s: %s (--nodelist FILE reads a list without one)\n", kProgramName,
                                      error.c_str());
      return open;
    }
    list->path = s.nodelist_path;
    CloseSession(s);
  }
  // A large file is mapped; one that is small or cannot be mapped is read into bytes. In both
  // cases text comes from what the list itself holds, so the list must live as long as text is
  // used.
  if (MapLargeList(list->path, &list->mapped)) {
    list->text = list->mapped.text();
  } else {
    const platform::WholeFileResult read = platform::ReadWholeFile(list->path, platform::kNoSizeLimit, &list->bytes);
    list->text = list->bytes.bytes();
    if (read.fault == platform::WholeFileFault::kOpen) {
      std::fprintf(stderr, "%s: cannot open %s: %s\n", kProgramName, ListName(*list).c_str(),
                   read.failure.reason.c_str());
      return kExitError;
    }
    if (read.fault != platform::WholeFileFault::kNone) return read.failure;
  }
  // Point lists come last because ReadPointed needs the text of the nodelist. The pointed mark
  // later makes RunListLookups search in a single walk instead of by pieces.
  if (options.pointlists.empty()) return kExitOk;
  list->pointed = true;
  return ReadPointed(options, list->text, &list->points);
}

// Stops at the first operand that is no address, after naming it on stderr; the filter is then
// only partly filled and must not be used.
bool MakeFilter(const Options& options, Filter* filter) {
  for (const std::string& operand : options.operands) {
    std::optional<Address> a = ParseAddress(operand);
    if (!a) {
      std::fprintf(stderr, "%s: %s is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)\n", kProgramName,
                   platform::Quoted(operand).c_str());
      return false;
    }
    filter->patterns.push_back(*a);
  }
  // Folded once here, since Holds folds the field alone.
  for (char c : options.find) filter->find += Folded(c);
  filter->flags = options.flags;
  return true;
}

// The scope sets how much is compared. A zone takes everything in it and a net takes its nodes
// along with their points, but a node address must match the point too: with point 0 it selects
// the node and not the points under it.
bool InPattern(const Address& a, const formats::NodelistEntry& e) {
  if (e.zone != a.zone) return false;
  if (a.scope == Address::kZone) return true;
  if (e.net != a.net) return false;
  return a.scope == Address::kNet || (e.node == a.node && e.point == a.point);
}

// The three kinds of condition must all hold, and one left empty lets every entry pass. Within
// them the rule differs: any one of the patterns is enough, the text may be in any one of system,
// sysop or location, but every flag is required.
bool Selected(const Filter& filter, const formats::NodelistEntry& e) {
  if (!filter.patterns.empty() &&
      std::none_of(filter.patterns.begin(), filter.patterns.end(), [&](const Address& a) { return InPattern(a, e); }))
    return false;
  if (!filter.find.empty() && !Holds(e.system, filter.find) && !Holds(e.sysop, filter.find) &&
      !Holds(e.location, filter.find))
    return false;
  return std::all_of(filter.flags.begin(), filter.flags.end(), [&](const FlagWant& f) { return HasFlag(e, f); });
}

// A search puts all operands into one filter and writes the matches in the list's order. A plain
// lookup answers operand by operand, so its output follows the order in which they were asked.
int RunListLookups(const Options& options, const WholeList& list) {
  std::vector<formats::NodelistEntry> kept;  // the entries asked for, none else
  std::vector<const formats::NodelistEntry*> found;
  if (Searching(options)) {
    Filter filter;
    if (!MakeFilter(options, &filter)) return kExitError;
    const int threads = WorkThreads();
    if (list.pointed) {
      VisitEntries(list, [&](const formats::NodelistEntry& e) {
        if (Selected(filter, e)) kept.push_back(e);
      });
      // Pointers are taken only after the walk, because kept may move its entries each time it
      // grows.
      for (const formats::NodelistEntry& e : kept) found.push_back(&e);
    } else {
      const std::vector<formats::NodelistPiece> pieces = ListPieces(list.text, threads);
      // A text table over several pieces is made in two passes without keeping every match. JSON
      // needs no common widths, and a single piece gains nothing from being split, so these go on
      // below with their entries kept.
      if (!options.json && pieces.size() > 1) return WriteFoundTable(options, filter, list, pieces, threads);
      // The pieces of the list searched side by side, their entries taken in
      // the list's order.
      std::vector<std::vector<formats::NodelistEntry>> kept_of(pieces.size());
      RunInOrder(
          pieces.size(), threads,
          [&](std::size_t i) {
            // Kept apart and moved in at the end (threads writing beside each
            // other would share cache lines), with room for every entry the
            // piece may hold (one in about 64 bytes).
            std::vector<formats::NodelistEntry> these;
            // A piece of 6400 bytes gets room for 101 entries; more would still fit, at the cost
            // of a move.
            these.reserve((pieces[i].to - pieces[i].from) / 64 + 1);
            formats::VisitPieceEntries(list.text, pieces[i], [&](const formats::NodelistEntry& e) {
              if (Selected(filter, e)) these.push_back(e);
            });
            kept_of[i] = std::move(these);
          },
          [&](std::size_t i) {
            for (const formats::NodelistEntry& e : kept_of[i]) found.push_back(&e);
          });
      // Must be written inside this block, as found points into kept_of, which ends with it.
      WriteEntries(options, found, threads);
      if (!found.empty()) return kExitOk;
      std::fprintf(stderr, "%s: no entry of %s matches\n", kProgramName, ListName(list).c_str());
      return kExitNotFound;
    }
    WriteEntries(options, found, threads);
    if (!found.empty()) return kExitOk;
    std::fprintf(stderr, "%s: no entry of %s matches\n", kProgramName, ListName(list).c_str());
    return kExitNotFound;
  }
  // An operand that does not parse keeps its empty place, so that asked[i] and operands[i] stay a
  // pair for the message. One walk of the list then serves all operands.
  std::vector<std::optional<Address>> asked;
  for (const std::string& operand : options.operands) asked.push_back(ParseAddress(operand));
  VisitEntries(list, [&](const formats::NodelistEntry& e) {
    if (std::any_of(asked.begin(), asked.end(), [&](const std::optional<Address>& a) { return a && InPattern(*a, e); }))
      kept.push_back(e);
  });
  int code = kExitOk;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const std::optional<Address>& a = asked[i];
    if (!a) {
      std::fprintf(stderr, "%s: %s is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)\n", kProgramName,
                   platform::Quoted(options.operands[i]).c_str());
      code = kExitError;
      continue;
    }
    std::vector<const formats::NodelistEntry*> these;
    // Every operand goes through all of kept, so an entry matched by two operands is written
    // twice, once for each.
    for (const formats::NodelistEntry& e : kept)
      if (InPattern(*a, e)) these.push_back(&e);
    SortByAddress(these);
    if (these.empty()) {
      // Printed as soon as it is met, while found entries wait for the end of the loop, so the
      // lines for missing addresses come before those of found ones.
      if (options.json)
        std::printf("%s\n", JsonObject({{"address", JsonString(FormatAddress(*a))}, {"found", "false"}}).c_str());
      else if (a->scope == Address::kZone)
        std::fprintf(stderr, "%s: zone %u is not in %s\n", kProgramName, a->zone, ListName(list).c_str());
      else
        std::fprintf(stderr, "%s: %s: not in %s\n", kProgramName, FormatAddress(*a).c_str(), ListName(list).c_str());
      // An error outranks a missing entry: a bad operand sets kExitError whatever came before, and
      // this line replaces only kExitOk. Lookups that succeed never reset the code.
      if (code == kExitOk) code = kExitNotFound;
    }
    found.insert(found.end(), these.begin(), these.end());
  }
  WriteEntries(options, found, 1);
  return code;
}

// The route option must already be known to parse, since the result is used straight away. One
// walk copies every line that may be needed, and the way is then worked out from those copies
// alone.
int RunRoute(const Options& options, const WholeList& list) {
  const Address a = *ParseAddress(options.route);
  // The entry and every line a way can go through: the zone, region and
  // host lines, the hubs, and a point's boss.
  Address boss_address = a;
  boss_address.point = 0;
  std::vector<formats::NodelistEntry> kept;
  VisitEntries(list, [&](const formats::NodelistEntry& e) {
    if ((e.node == 0 && e.point == 0) || e.type == formats::kHubEntry || InPattern(a, e) ||
        (a.point != 0 && InPattern(boss_address, e)))
      kept.push_back(e);
  });
  const formats::NodelistEntry* entry = nullptr;
  // The first match in the list's order is taken, so an address of just a zone or net starts from
  // the first entry found within it.
  for (const formats::NodelistEntry& e : kept)
    if (InPattern(a, e)) {
      entry = &e;
      break;
    }
  if (entry == nullptr) {
    std::fprintf(stderr, "%s: %s: not in %s\n", kProgramName, FormatAddress(a).c_str(), ListName(list).c_str());
    return kExitNotFound;
  }
  using Step = formats::RouteStep;
  // A point's mail goes through its boss, and on as the boss's would.
  const formats::NodelistEntry* boss = nullptr;
  // The boss stays null for an entry that is no point, or when its line is not in the list. The
  // point is tested apart from InPattern, which does not compare points for a zone or net address.
  if (entry->point != 0)
    for (const formats::NodelistEntry& e : kept)
      if (boss == nullptr && e.point == 0 && InPattern(boss_address, e)) boss = &e;
  // From here on kept must not change: entry, boss and whatever FindEntry returns all point into
  // it.
  const std::vector<Step> way = formats::NetmailRoute(
      *entry, boss, [&](uint8_t z, uint16_t net, uint16_t node, uint8_t type) { return FindEntry(kept, z, net, node, type); });
  // What the entry's kind says of the way (FTS-5000).
  if (const std::string note = formats::RouteNote(*entry, way); !note.empty())
    std::fprintf(stderr, "%s: %s %s\n", kProgramName, FormatAddress(a).c_str(), note.c_str());
  const Shape shape{options.long_form, options.domain};
  if (options.json) {
    std::string out;
    for (const Step& s : way) {
      std::string object;
      AppendEntryJson(object, ViewOf(*s.entry), options.domain);
      // The entry's object loses its opening brace so that the role can go in front: {"a":1}
      // becomes {"role":"x","a":1}. This relies on the object having at least one member after the
      // brace.
      out += "{\"role\":\"" + std::string(s.role) + "\"," + object.substr(1) + "\n";
    }
    Write(out);
    return kExitOk;
  }
  std::vector<Row> rows;
  for (const Step& s : way) {
    // The role takes the first column, which moves each of the entry's own columns one place to
    // the right.
    Row row = {{s.role}};
    Row shown = EntryRow(ViewOf(*s.entry), shape);
    row.insert(row.end(), shown.begin(), shown.end());
    rows.push_back(std::move(row));
  }
  Write(EntryTable(std::move(rows), shape, StdoutTakesColor(), 1));
  return kExitOk;
}

}  // namespace nodelookup
