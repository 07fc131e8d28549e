/*
 * Keeps the browser's screens as a stack of views, changes that stack from keys and paints the
 * whole screen from the top view. HandleKey sends a key to the open prompt, the help, the search
 * or the list below, and the openers build a View that Push settles and appends. The bottom view,
 * the zones, is put there by OpenBrowser and stays, so back() can be read at any time after that.
 * The search's query, matches and cursor live in Browser rather than in a view, which lets n and N
 * go on after the search view is closed. Long searches advance in pieces through SearchIdleStep,
 * and DrawBrowser changes nothing in the Browser.
 */
#include "nodebrowse/browser.h"

#include <algorithm>

#include "formats/endpoints.h"
#include "formats/flag_words.h"
#include "formats/kelmorn_dat.h"
#include "formats/route.h"
#include "platform/cmdline.h"
#include "platform/text.h"
#include "platform/version.h"
#include "platform/window.h"

namespace nodebrowse {

namespace {

using formats::NodelistEntry;
using platform::Cell;
using platform::Key;
using platform::KeyKind;
using platform::ScreenModel;
using platform::WindowStack;

constexpr uint8_t kBackdrop = 0x47;
constexpr uint8_t kLabelAttr = 0x1F;  // headings, group rows, labels, the status line
// The prompt starts in column 11 of its window, so 24 characters and the cursor mark take columns
// 11 to 35.
constexpr std::size_t kGoToMax = 24;
constexpr std::size_t kQueryMax = 40;
// The entry view's lines at once.
constexpr int kEntryRows = kMainY2 - kMainY1 + 1;
// How many matches a key looks for at once, and how much search text it may
// look through before the screen is drawn.
constexpr std::size_t kSearchBudgetBytes = 4u << 20;

// ---- Text in columns.

std::string Fit(std::string_view text, std::size_t width) {
  // The text is cut to width first, so width - out.size() below cannot wrap: "Host" in 6 gets two
  // blanks, a longer text none.
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.append(width - out.size(), ' ');
  return out;
}

// A text wider than the column is returned whole: a number keeps its digits and pushes the rest of
// the row right instead.
std::string Right(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string Number(uint64_t n) { return std::to_string(n); }

std::string KindName(uint8_t type) {
  return type == formats::kPointEntry ? "Point" : std::string(formats::EntryTypeName(type));
}

// An address in a column of width, wider where it does not fit: *spill is
// what the next column gives up for it (at most kMaxSpill, the row then cut
// at the window's edge).
constexpr std::size_t kMaxSpill = 12;
// With width 13, "2:5020/1234.56" (14 characters) gives a spill of 1, so the caller shortens its
// system column from 18 to 17. The limit of 12 must stay below the narrowest system column (18),
// or the unsigned subtraction there would wrap.
std::string AddressColumn(const std::string& address, std::size_t width, std::size_t* spill) {
  *spill = address.size() > width ? std::min(address.size() - width, kMaxSpill) : 0;
  return Fit(address, width + *spill);
}

std::string NetAddress(const NodelistEntry& e) { return Number(e.zone) + ":" + Number(e.net); }

// Without a slash find_last_of gives npos, and npos + 1 is 0, so a bare file name comes back
// whole.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string_view Trimmed(std::string_view s) { return platform::TrimView(s); }

// ---- Rows of the views.

const NodelistEntry& EntryOf(const Browser& b, uint32_t i) { return b.list->entries[i]; }

// The head line counts as a row of its own when there is one. Points are rows too, as they lie
// between first and end. NetRowEntry must follow the same layout.
int NetRowCount(const Browser& b, uint32_t section) {
  const Section& s = b.list->sections[section];
  return static_cast<int>(s.end - s.first) + (s.head != kNoEntry ? 1 : 0);
}

// Row 0 is the head, if any, and the entries follow: with head 10, first 11 and end 14 there are
// four rows, row 0 being entry 10 and row 3 entry 13. The row must be below NetRowCount, as
// nothing is checked here.
uint32_t NetRowEntry(const Browser& b, uint32_t section, int row) {
  const Section& s = b.list->sections[section];
  if (s.head != kNoEntry) return row == 0 ? s.head : s.first + static_cast<uint32_t>(row - 1);
  return s.first + static_cast<uint32_t>(row);
}

// The rows a view can choose from or scroll through. For the search this is the number of matches
// found so far, so it can grow between two calls while the search is not complete.
int RowCount(const Browser& b, const View& v) {
  switch (v.kind) {
    case ViewKind::kZones: return static_cast<int>(b.list->zones.size());
    case ViewKind::kZone: return static_cast<int>(v.zone_rows.size());
    case ViewKind::kNet: return NetRowCount(b, v.subject);
    case ViewKind::kEntry: return static_cast<int>(v.lines.size());
    case ViewKind::kSearch: return static_cast<int>(b.search.matches.size());
  }
  return 0;
}

int PageRows(const View& v) {
  switch (v.kind) {
    case ViewKind::kEntry: return kEntryRows;
    case ViewKind::kSearch: return kSearchRows;
    default: return kListRows;
  }
}

// Flattens a zone into rows: a HOST section becomes one row to open, any other section a group row
// with its entries listed right under it. The index of a row is a section for kNet and kGroup but
// an entry for kNode, so the kind must be looked at before the index is used.
std::vector<ZoneRow> ZoneRows(const BrowseList& list, uint32_t zone) {
  std::vector<ZoneRow> rows;
  const Zone& z = list.zones[zone];
  for (uint32_t s = z.first_section; s < z.end_section; ++s) {
    const Section& section = list.sections[s];
    if (section.head != kNoEntry && list.entries[section.head].type == formats::kHostEntry) {
      rows.push_back({ZoneRow::kNet, s});
      continue;
    }
    rows.push_back({ZoneRow::kGroup, s});
    for (uint32_t i = section.first; i < section.end; ++i) rows.push_back({ZoneRow::kNode, i});
  }
  return rows;
}

// Keeps the chosen row on the page.
void Settle(const Browser& b, View& v) {
  const int count = RowCount(b, v), page = PageRows(v);
  if (v.kind == ViewKind::kEntry) {
    // An entry has no chosen row, only a scroll position, so the cursor is left alone here.
    v.top = std::clamp(v.top, 0, std::max(0, count - page));
    return;
  }
  // The inner max keeps the upper bound at 0 for an empty list; std::clamp must not get a bound
  // below its lower one.
  v.cursor = std::clamp(v.cursor, 0, std::max(0, count - 1));
  if (v.cursor < v.top) v.top = v.cursor;
  // Scrolls just far enough: with a page of 20, top 0 and cursor 25, top becomes 6 and the chosen
  // row is the last one shown.
  if (v.cursor >= v.top + page) v.top = v.cursor - page + 1;
  // Pulls the page back when the list has become shorter, so that no blank rows show under the
  // last one while rows above are hidden.
  v.top = std::clamp(v.top, 0, std::max(0, count - page));
}

// ---- Opening views.

View ZoneView(const Browser& b, uint32_t zone) {
  View v;
  v.kind = ViewKind::kZone;
  v.subject = zone;
  v.zone_rows = ZoneRows(*b.list, zone);
  return v;
}

View NetView(uint32_t section) {
  View v;
  v.kind = ViewKind::kNet;
  v.subject = section;
  return v;
}

// The lines are made once, when the view opens, and scrolling reuses them. from_search tells
// NextMatch whether n and N step on from this entry.
View EntryView(const Browser& b, uint32_t entry, bool from_search) {
  View v;
  v.kind = ViewKind::kEntry;
  v.subject = entry;
  v.lines = EntryLines(b, entry);
  v.from_search = from_search;
  return v;
}

// Settles the view before it goes on the stack. The append may move the stack's storage, so a
// reference to a view taken before this call must not be used after it.
void Push(Browser& b, View v) {
  Settle(b, v);
  b.views.push_back(std::move(v));
}

// Looks for the row by kind and index together, as a section and an entry can have the same
// number. Gives row 0 when there is none, which leaves the first row chosen.
int ZoneRowOf(const View& zone_view, ZoneRow::Kind kind, uint32_t index) {
  for (std::size_t i = 0; i < zone_view.zone_rows.size(); ++i)
    if (zone_view.zone_rows[i].kind == kind && zone_view.zone_rows[i].index == index) return static_cast<int>(i);
  return 0;
}

// The views from the zones down to a zone, a net or an entry, each with the
// row of the next one chosen.
void ShowZone(Browser& b, uint32_t zone) {
  // Drops everything above the zones, an open search view included, so that going back from here
  // leads up through the zones and not to where the user was. The query and matches in b.search
  // are kept.
  b.views.resize(1);
  b.views[0].cursor = static_cast<int>(zone);
  Settle(b, b.views[0]);
  Push(b, ZoneView(b, zone));
}

void ShowSection(Browser& b, uint32_t section) {
  // ZoneOf wants an entry, so a section without a head line is placed by its first entry.
  const uint32_t zone = ZoneOf(*b.list, b.list->sections[section].head != kNoEntry
                                             ? b.list->sections[section].head
                                             : b.list->sections[section].first);
  ShowZone(b, zone);
  // Taken only after ShowZone has pushed the zone view, and last used before the next Push, which
  // may move it.
  View& zv = b.views.back();
  const Section& s = b.list->sections[section];
  const bool host = s.head != kNoEntry && EntryOf(b, s.head).type == formats::kHostEntry;
  // A net has a kNet row in its zone, a zone's or region's own section a kGroup row; asking for
  // the wrong kind would find nothing and choose row 0.
  zv.cursor = ZoneRowOf(zv, host ? ZoneRow::kNet : ZoneRow::kGroup, section);
  Settle(b, zv);
  Push(b, NetView(section));
}

// Builds the whole path of zones, zone, net and entry, so Esc climbs one level at a time as if the
// user had come down by hand. Within the net the row is found by comparing entries, since heads
// and nodes map to rows differently.
void ShowEntry(Browser& b, uint32_t entry, bool from_search) {
  const uint32_t section = b.list->section_of[entry];
  ShowSection(b, section);
  View& nv = b.views.back();
  for (int r = 0; r < NetRowCount(b, section); ++r)
    if (NetRowEntry(b, section, r) == entry) nv.cursor = r;
  Settle(b, nv);
  Push(b, EntryView(b, entry, from_search));
}

void OpenChosen(Browser& b) {
  View& v = b.views.back();
  // An empty list has no chosen row, and the lookups below would read past its end.
  if (RowCount(b, v) == 0) return;
  switch (v.kind) {
    case ViewKind::kZones:
      Push(b, ZoneView(b, static_cast<uint32_t>(v.cursor)));
      break;
    case ViewKind::kZone: {
      // Group rows open like nets, showing the head line and its own nodes; a node row skips that
      // level and opens the entry directly.
      const ZoneRow row = v.zone_rows[v.cursor];
      if (row.kind == ZoneRow::kNode)
        Push(b, EntryView(b, row.index, false));
      else
        Push(b, NetView(row.index));
      break;
    }
    case ViewKind::kNet:
      Push(b, EntryView(b, NetRowEntry(b, v.subject, v.cursor), false));
      break;
    case ViewKind::kSearch:
      Push(b, EntryView(b, b.search.matches[v.cursor], true));
      break;
    case ViewKind::kEntry:
      break;
  }
}

void Back(Browser& b) {
  // The zones view is never popped, so Esc there does nothing.
  if (b.views.size() > 1) b.views.pop_back();
}

// ---- Keys.

void Move(Browser& b, KeyKind kind) {
  View& v = b.views.back();
  const int page = PageRows(v);
  // Works on the scroll position of an entry and on the chosen row of a list. The steps below may
  // leave the range in either direction, and Settle brings the value back.
  int& at = v.kind == ViewKind::kEntry ? v.top : v.cursor;
  switch (kind) {
    case KeyKind::kUp: at -= 1; break;
    case KeyKind::kDown: at += 1; break;
    case KeyKind::kPageUp: at -= page; break;
    case KeyKind::kPageDown: at += page; break;
    case KeyKind::kHome: at = 0; break;
    // One past the last row on purpose; Settle pulls it back to the last.
    case KeyKind::kEnd: at = RowCount(b, v); break;
    default: return;
  }
  if (v.kind == ViewKind::kSearch) {
    // Looking further down finds the matches that are shown there.
    SearchStep(*b.list, b.search, static_cast<std::size_t>(std::max(at, 0)) + kSearchRows + 1, kSearchBudgetBytes);
    // The step above may have found more matches, so End is taken again from the new count. It
    // reaches the last match found so far, which is the very last only once the search is
    // complete.
    if (kind == KeyKind::kEnd) at = RowCount(b, v);
  }
  Settle(b, v);
  // Keeps the shared cursor with the view, so that n, N and a search view opened later start from
  // the row chosen here.
  if (v.kind == ViewKind::kSearch) b.search.cursor = v.cursor;
}

bool IsMovement(KeyKind k) {
  return k == KeyKind::kUp || k == KeyKind::kDown || k == KeyKind::kPageUp || k == KeyKind::kPageDown ||
         k == KeyKind::kHome || k == KeyKind::kEnd;
}

// Starts the search over for a changed query and looks for one page of matches and one more;
// SearchIdleStep finds the rest. Expects the search view on top. Cursor and top go to 0, which
// holds for any number of matches, so no Settle is needed.
void SearchFor(Browser& b, const std::string& query) {
  SetQuery(b.search, query);
  SearchStep(*b.list, b.search, kSearchRows + 1, kSearchBudgetBytes);
  View& v = b.views.back();
  v.cursor = 0;
  v.top = 0;
}

// n and N: the next or the previous match, shown in the entry view.
void NextMatch(Browser& b, int step) {
  Search& s = b.search;
  if (s.folded.empty()) {
    b.message = "No search yet: / searches system, sysop and location";
    return;
  }
  // Stepping applies only while a match is shown. From any other view, n and N both open the
  // current match first: with cursor 4 they open 4 from the zones, but from match 4 itself n goes
  // to 5 and N to 3.
  const bool on_match = b.views.back().kind == ViewKind::kEntry && b.views.back().from_search;
  int want = on_match ? s.cursor + step : s.cursor;
  if (want < 0) {
    b.message = "No match before this one";
    return;
  }
  // Asks for want + 1 matches in total with a budget that amounts to no limit, so a missing match
  // really is missing and not merely not reached yet. The key may therefore take longer than a
  // move in the search view.
  SearchStep(*b.list, s, static_cast<std::size_t>(want) + 1, SIZE_MAX / 2);
  if (want >= static_cast<int>(s.matches.size())) {
    b.message = s.matches.empty() ? "No entry matches \"" + platform::EscapeInput(s.query) + "\""
                                  : "No match after this one";
    return;
  }
  // Set only after the match is known to exist, so a step past either end leaves the place
  // unchanged.
  s.cursor = want;
  // Search views further down the stack follow along, so going back to one shows the match last
  // looked at.
  for (View& v : b.views)
    if (v.kind == ViewKind::kSearch) {
      v.cursor = want;
      Settle(b, v);
    }
  View entry = EntryView(b, s.matches[want], true);
  Settle(b, entry);
  // A match replaces the match shown before it, so after any run of n and N one Esc leaves the
  // entry. From other views the match goes on top of them. Settle is called above because this
  // path does not use Push.
  if (on_match)
    b.views.back() = std::move(entry);
  else
    b.views.push_back(std::move(entry));
}

// Opens the view that fits how much of an address was typed: "2:" the zone, "2:5020" the net,
// "2:5020/1" the entry. The prompt closes before anything is checked, so an error shows in the
// status line and the text has to be typed again after another g.
void GoTo(Browser& b) {
  const std::string text(Trimmed(b.goto_text));
  b.input = Input::kNone;
  if (text.empty()) return;
  const std::optional<formats::Address> a = formats::ParseAddress(text);
  if (!a) {
    b.message = platform::Quoted(text) + " is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)";
    return;
  }
  const std::string name = formats::FormatAddress(*a);
  switch (a->scope) {
    case formats::Address::kZone:
      if (std::optional<uint32_t> z = FindZone(*b.list, a->zone)) return ShowZone(b, *z);
      b.message = "Zone " + Number(a->zone) + " is not in the list";
      return;
    case formats::Address::kNet:
      // A net that is not found leaves the switch for the common message below, as a node or point
      // does.
      if (std::optional<uint32_t> s = FindSection(*b.list, a->zone, a->net)) return ShowSection(b, *s);
      break;
    case formats::Address::kNode:
      if (std::optional<uint32_t> e = FindPoint(*b.list, a->zone, a->net, a->node, a->point);
          e && *e != kNoEntry)
        return ShowEntry(b, *e, false);
      break;
  }
  b.message = name + ": not in the list";
}

void HandleGoToKey(Browser& b, Key key) {
  switch (key.kind) {
    case KeyKind::kEsc: b.input = Input::kNone; return;
    case KeyKind::kEnter: GoTo(b); return;
    case KeyKind::kBackspace:
      if (!b.goto_text.empty()) b.goto_text.pop_back();
      return;
    case KeyKind::kChar:
      // Takes printable ASCII only and drops what goes beyond the limit without a message.
      if (key.ch >= 32 && key.ch < 127 && b.goto_text.size() < kGoToMax) b.goto_text += static_cast<char>(key.ch);
      return;
    default: return;
  }
}

// Printable characters go into the query here, so q, g, n and ? are typed and not obeyed. Every
// change of the query searches anew from the start.
void HandleSearchKey(Browser& b, Key key) {
  switch (key.kind) {
    case KeyKind::kEsc: Back(b); return;
    case KeyKind::kEnter: OpenChosen(b); return;
    case KeyKind::kBackspace:
      // With nothing left to delete, Backspace leaves the search, as it goes back in the other
      // views.
      if (b.search.query.empty()) return Back(b);
      SearchFor(b, b.search.query.substr(0, b.search.query.size() - 1));
      return;
    case KeyKind::kChar:
      // Unlike the address prompt this takes codes above 127 too, since names in the list can hold
      // national letters.
      if (key.ch >= 32 && key.ch != 127 && b.search.query.size() < kQueryMax)
        SearchFor(b, b.search.query + static_cast<char>(key.ch));
      return;
    default:
      if (IsMovement(key.kind)) Move(b, key.kind);
      return;
  }
}

}  // namespace

// ---- The entry view's lines.

std::vector<EntryLine> EntryLines(const Browser& b, uint32_t index) {
  const NodelistEntry& e = EntryOf(b, index);
  std::vector<EntryLine> lines;
  auto add = [&](std::string label, std::string value) { lines.push_back({std::move(label), std::move(value)}); };
  std::string address = EntryAddress(e);
  if (!b.domain.empty()) address += "@" + b.domain;
  add("Address", address);
  add("Kind", KindName(e.type));
  // Only a point of a pointlist or a Point line has a boss; for the others the pointer stays null,
  // and the route below is given that null as well.
  const uint32_t boss_index = BossOf(*b.list, index);
  const NodelistEntry* boss = boss_index == kNoEntry ? nullptr : &EntryOf(b, boss_index);
  if (boss != nullptr) add("Boss", EntryAddress(*boss) + " " + Shown(boss->system));
  add("System", Shown(e.system));
  add("Location", Shown(e.location));
  add("Sysop", Shown(e.sysop));
  add("Phone", std::string(e.phone));
  add("Speed", std::string(e.speed));
  add("Flags", std::string(e.flags));
  const std::string_view phone = Trimmed(e.phone);
  if (b.cost != nullptr) {
    const formats::CostMatch m = formats::MatchCost(*b.cost, phone);
    // Names the rule behind the cost: a matching prefix first, else the fall-back for the table's
    // own country when the number has one dash, else the one for other countries.
    std::string why = m.entry >= 0 ? "prefix " + b.cost->Prefix[m.entry]
                      : m.one_dash ? "fall-back for numbers of country " + Number(b.cost->country)
                                   : "fall-back for numbers of other countries";
    add("Cost", Number(m.cost) + " (" + why + " of " + BaseName(b.cost_file) + ")");
  }
  add("Line", Number(e.line) + " of " + BaseName(SourcePath(*b.list, index)));

  add("", "");
  add("Flags in words", "");
  const std::vector<formats::NodelistFlag> flags = formats::ParseFlags(e.flags);
  for (const formats::NodelistFlag& f : flags) {
    std::string name = f.name + (f.has_value ? ":" + f.value : "");
    std::string words = formats::FlagWords(f.name);
    // User flags are marked first, so an unknown one reads "user flag" and the text for
    // non-standard flags is left to the others.
    if (f.user) words = "user flag" + (words.empty() ? "" : ": " + words);
    if (words.empty()) words = "(not a standard flag)";
    // Names up to 22 characters are padded so that the words line up in column 24 of the value; a
    // longer name is kept whole and followed by two blanks.
    add("", (name.size() <= 22 ? Fit(name, 22) + " " : name + "  ") + words);
  }
  if (flags.empty()) add("", "none");

  add("", "");
  add("Internet", "");
  // The endpoints are worked out from a line put together again from the entry, with underscores
  // already turned into blanks and the phone and speed trimmed.
  formats::NodelistLine fields;
  fields.system = Shown(e.system);
  fields.location = Shown(e.location);
  fields.sysop = Shown(e.sysop);
  fields.phone = std::string(phone);
  fields.speed = std::string(Trimmed(e.speed));
  fields.flags = std::string(e.flags);
  const std::vector<formats::Endpoint> endpoints =
      formats::EntryEndpoints(formats::FidoAddress{e.zone, e.net, e.node, e.point}, fields, flags, "");
  for (const formats::Endpoint& p : endpoints) {
    std::string where = p.host.empty() ? "no host known" : p.host + ":" + Number(p.port);
    add("", Fit(std::string(p.protocol), 8) + " " + Fit(where, 44) + " from " +
                std::string(formats::HostSourceName(p.source)));
  }
  if (endpoints.empty()) add("", "none listed");

  add("", "");
  add("Route", "");
  // The route asks for entries by zone section, net, node and kind through this callback, so it
  // can tell apart entries that share an address but not a kind.
  const std::vector<formats::RouteStep> way =
      formats::NetmailRoute(e, boss, [&](uint8_t z, uint16_t net, uint16_t node, uint8_t type) {
        return FindOfKind(*b.list, z, net, node, type);
      });
  for (const formats::RouteStep& s : way) {
    const std::string at = EntryAddress(*s.entry);
    // The column grows with the address, so Fit pads short ones to 14 and never cuts a long one.
    add("", Fit(s.role, 7) + " " + Fit(at, std::max<std::size_t>(14, at.size())) + " " + Shown(s.entry->system));
  }
  if (const std::string note = formats::RouteNote(e, way); !note.empty()) add("", EntryAddress(e) + " " + note);
  return lines;
}

// The browser keeps pointers to the list and the cost table, so both must outlive it. A null cost
// table is allowed and leaves out the cost column and the cost line.
Browser OpenBrowser(const BrowseList& list, const formats::CostTable* cost, std::string cost_file,
                    std::string domain) {
  Browser b;
  b.list = &list;
  b.cost = cost;
  b.cost_file = std::move(cost_file);
  b.domain = std::move(domain);
  b.views.push_back(View{});
  return b;
}

void HandleKey(Browser& b, Key key) {
  // Returns before the message is cleared, so a message stays on the status line until a real key
  // is pressed.
  if (key.kind == KeyKind::kNone || key.kind == KeyKind::kResize) return;
  b.message.clear();
  if (b.input == Input::kGoTo) return HandleGoToKey(b, key);
  // The key that closes the help does nothing else, except q, which also quits.
  if (b.input == Input::kHelp) {
    b.input = Input::kNone;
    if (key.kind == KeyKind::kChar && key.ch == 'q') b.quit = true;
    return;
  }
  // Comes before the search gets its keys, because ? is an ordinary character there and F1 is its
  // way to the help.
  if (key.kind == KeyKind::kF1) {
    b.input = Input::kHelp;
    return;
  }
  if (b.views.back().kind == ViewKind::kSearch) return HandleSearchKey(b, key);
  if (IsMovement(key.kind)) return Move(b, key.kind);
  switch (key.kind) {
    case KeyKind::kEnter: return OpenChosen(b);
    case KeyKind::kEsc:
    case KeyKind::kBackspace: return Back(b);
    case KeyKind::kChar: break;
    default: return;
  }
  switch (key.ch) {
    case 'q': b.quit = true; return;
    case '?': b.input = Input::kHelp; return;
    case 'g':
      b.input = Input::kGoTo;
      b.goto_text.clear();
      return;
    case '/': {
      View v;
      v.kind = ViewKind::kSearch;
      // The last query and its matches are still in b.search, so the search opens again as it was
      // left, on the same match.
      v.cursor = b.search.cursor;
      Push(b, std::move(v));
      return;
    }
    case 'n': return NextMatch(b, 1);
    case 'N': return NextMatch(b, -1);
    default: return;
  }
}

bool SearchPending(const Browser& b) { return !b.search.complete; }

// Does one more piece of an unfinished search, up to 4 MiB of text however many matches turn up,
// so that keys can be handled in between. Meant to be called while SearchPending is true; the
// chosen match does not move.
void SearchIdleStep(Browser& b) { SearchStep(*b.list, b.search, SIZE_MAX, kSearchBudgetBytes); }

// ---- Drawing.

namespace {

// The screen with the windows opened on it so far. Text counts rows and columns within the window
// opened last, so a window's content must be written before the next window is opened.
struct Canvas {
  ScreenModel& screen;
  WindowStack stack;
};

void Text(Canvas& c, int row, int col, std::string_view text, uint8_t attr) {
  platform::WriteWindowText(c.screen, c.stack, text, static_cast<uint8_t>(row), static_cast<uint8_t>(col), attr);
}

// A row of the list, the chosen one in the header colours across the window.
void ListRow(Canvas& c, int row, const std::string& text, uint8_t attr, bool chosen) {
  // Padding to the full width makes the chosen row an unbroken bar and cuts a row that an address
  // has made too wide.
  Text(c, row, 1, Fit(text, kMainWidth), chosen ? c.stack.colors.header : attr);
}

std::string ZoneLine(const Browser& b, uint32_t zone) {
  const Zone& z = b.list->zones[zone];
  const std::string number = z.head == kNoEntry ? "-" : Number(EntryOf(b, z.head).zone);
  const std::string name = z.head == kNoEntry ? "(before the first zone line)" : Shown(EntryOf(b, z.head).system);
  // The widths 5 + 2 + 51 + 7 + 10 make 75 columns and must match the zones' line in Heading.
  return Right(number, 5) + "  " + Fit(name, 51) + Right(Number(z.nets), 7) + Right(Number(z.entries), 10);
}

std::string ZoneRowLine(const Browser& b, const ZoneRow& row) {
  if (row.kind == ZoneRow::kNode) {
    const NodelistEntry& e = EntryOf(b, row.index);
    std::size_t spill = 0;
    const std::string address = AddressColumn((e.point != 0 ? "    " : "  ") + EntryAddress(e), 12, &spill);
    return address + " " + Fit(KindName(e.type), 6) + " " + Fit(Shown(e.system), 28 - spill) + " " +
           Fit(Shown(e.location), 20);
  }
  const Section& s = b.list->sections[row.index];
  // Points lie among the nodes but are not counted as such: first 11, end 20 and 3 points give 6
  // nodes.
  const std::string nodes = Right(Number(s.end - s.first - s.points), 5);
  // 49 covers the name and location columns with the blank between them (28 + 1 + 20), which keeps
  // the count under its heading.
  if (s.head == kNoEntry) return Fit("", 12) + " " + Fit("", 6) + " " + Fit("(no coordinator line)", 49) + " " + nodes;
  const NodelistEntry& e = EntryOf(b, s.head);
  const std::string indent = row.kind == ZoneRow::kNet ? "  " : "";
  return Fit(indent + NetAddress(e), 12) + " " + Fit(KindName(e.type), 6) + " " + Fit(Shown(e.system), 28) + " " +
         Fit(Shown(e.location), 20) + " " + nodes;
}

// Needs a cost table; DrawList asks for the cost column only when there is one.
std::string CostText(const Browser& b, const NodelistEntry& e) {
  return Number(formats::LookupCost(*b.cost, Trimmed(e.phone)));
}

// An entry's row in a net or in the matches of a search, indent blanks in.
std::string EntryRowLine(const Browser& b, const NodelistEntry& e, int indent, bool cost) {
  std::size_t spill = 0;
  const std::string address = AddressColumn(std::string(indent, ' ') + EntryAddress(e), 13, &spill);
  // Both layouts come to 75 columns: the cost column's 5 and its blank are taken from system,
  // sysop and location. The address's spill comes off the system alone.
  if (cost)
    return address + " " + Fit(KindName(e.type), 6) + " " + Fit(Shown(e.system), 18 - spill) + " " +
           Fit(Shown(e.sysop), 16) + " " + Fit(Shown(e.location), 12) + " " + Right(CostText(b, e), 5);
  return address + " " + Fit(KindName(e.type), 6) + " " + Fit(Shown(e.system), 20 - spill) + " " +
         Fit(Shown(e.sysop), 17) + " " + Fit(Shown(e.location), 15);
}

// A node under a hub in its net, shown under it.
bool UnderHub(const NodelistEntry& e) {
  // The hub itself is left out, so that it stands one step left of its nodes; points are left to
  // NetIndent.
  return e.point == 0 && e.hub != 0 && formats::IsNodeLevel(e.type) && e.type != formats::kHubEntry;
}

// How far an entry's row in its net is indented: a node under its hub, a
// point under its boss.
int NetIndent(const Browser& b, uint32_t entry) {
  if (EntryOf(b, entry).point == 0) return UnderHub(EntryOf(b, entry)) ? 2 : 0;
  const uint32_t boss = BossOf(*b.list, entry);
  // A point stands 2 right of its boss: 2 under a plain node, 4 under a node that is itself under
  // a hub.
  return 2 + (boss != kNoEntry && UnderHub(EntryOf(b, boss)) ? 2 : 0);
}

// Each width here repeats one in ZoneLine, ZoneRowLine or EntryRowLine; a change to one has to be
// made in the other, or the headings no longer stand over their columns.
std::string Heading(ViewKind kind, bool cost) {
  switch (kind) {
    case ViewKind::kZones:
      return " Zone  " + Fit("Name", 51) + Right("Nets", 7) + Right("Entries", 10);
    case ViewKind::kZone:
      return Fit("Net", 12) + " " + Fit("Kind", 6) + " " + Fit("Name", 28) + " " + Fit("Location", 20) + " " +
             Right("Nodes", 5);
    default:
      if (cost)
        return Fit("Address", 13) + " " + Fit("Kind", 6) + " " + Fit("System", 18) + " " + Fit("Sysop", 16) + " " +
               Fit("Location", 12) + " " + Right("Cost", 5);
      return Fit("Address", 13) + " " + Fit("Kind", 6) + " " + Fit("System", 20) + " " + Fit("Sysop", 17) + " " +
             Fit("Location", 15);
  }
}

std::string TopHeader(const Browser& b, const View& v) {
  switch (v.kind) {
    case ViewKind::kZones:
      return " Zones of " + BaseName(b.list->path) + " ";
    case ViewKind::kZone: {
      const Zone& z = b.list->zones[v.subject];
      if (z.head == kNoEntry) return " Entries before the first zone ";
      const NodelistEntry& e = EntryOf(b, z.head);
      return " Zone " + Number(e.zone) + ": " + Shown(e.system) + " ";
    }
    case ViewKind::kNet: {
      const Section& s = b.list->sections[v.subject];
      if (s.head == kNoEntry) return " Entries before the first zone ";
      const NodelistEntry& e = EntryOf(b, s.head);
      return " " + KindName(e.type) + " " + NetAddress(e) + ": " + Shown(e.system) + " ";
    }
    case ViewKind::kEntry: {
      const NodelistEntry& e = EntryOf(b, v.subject);
      return " " + EntryAddress(e) + (b.domain.empty() ? "" : "@" + b.domain) + " " + Shown(e.system) + " ";
    }
    case ViewKind::kSearch:
      return " Search system, sysop and location ";
  }
  return "";
}

std::string BottomHeader(const Browser& b, const View& v) {
  const int count = RowCount(b, v);
  if (v.kind == ViewKind::kSearch) {
    if (b.search.folded.empty()) return "";
    const std::string n = Number(b.search.matches.size());
    // While the search runs the total is not known, so the place in it is not shown either.
    if (!b.search.complete) return " " + n + " matches so far ";
    return count == 0 ? " no match " : " " + Number(v.cursor + 1) + " of " + n + (count == 1 ? " match " : " matches ");
  }
  if (count == 0) return "";
  if (v.kind == ViewKind::kEntry) {
    // The last page can be short: the smaller of the two keeps the range from running past the
    // count.
    const int last = std::min(count, v.top + kEntryRows);
    return " lines " + Number(v.top + 1) + "-" + Number(last) + " of " + Number(count) + " ";
  }
  return " " + Number(v.cursor + 1) + " of " + Number(count) + " ";
}

void DrawList(Canvas& c, const Browser& b, const View& v) {
  const bool cost = b.cost != nullptr && (v.kind == ViewKind::kNet || v.kind == ViewKind::kSearch);
  // Row 1 holds the headings and the list starts in row 2. The search puts its query line above
  // both, so its list starts in row 3 and its page must be one row shorter to fit the same window.
  int first_row = 2;
  if (v.kind == ViewKind::kSearch) {
    Text(c, 1, 1, "Find: ", kLabelAttr);
    Text(c, 1, 7, b.search.query + "_", c.stack.colors.text);
    first_row = 3;
  }
  Text(c, first_row - 1, 1, Fit(Heading(v.kind, cost), kMainWidth), kLabelAttr);
  const int count = RowCount(b, v), page = PageRows(v);
  for (int r = v.top; r < count && r < v.top + page; ++r) {
    // Turns a row of the list into one of the window: with top 40 and first_row 2, row 42 of the
    // list is drawn in window row 4.
    const int row = first_row + r - v.top;
    const bool chosen = r == v.cursor;
    switch (v.kind) {
      case ViewKind::kZones:
        ListRow(c, row, ZoneLine(b, static_cast<uint32_t>(r)), c.stack.colors.text, chosen);
        break;
      case ViewKind::kZone: {
        const ZoneRow& zr = v.zone_rows[r];
        ListRow(c, row, ZoneRowLine(b, zr), zr.kind == ZoneRow::kGroup ? kLabelAttr : c.stack.colors.text, chosen);
        break;
      }
      case ViewKind::kNet: {
        const uint32_t entry = NetRowEntry(b, v.subject, r);
        // Only a net indents its rows, as there hubs and bosses stand above what belongs to them.
        // Matches of a search come without these neighbours and get no indent.
        ListRow(c, row, EntryRowLine(b, EntryOf(b, entry), NetIndent(b, entry), cost), c.stack.colors.text, chosen);
        break;
      }
      case ViewKind::kSearch:
        ListRow(c, row, EntryRowLine(b, EntryOf(b, b.search.matches[r]), 0, cost), c.stack.colors.text, chosen);
        break;
      case ViewKind::kEntry:
        break;
    }
  }
}

void DrawEntry(Canvas& c, const View& v) {
  for (int r = v.top; r < static_cast<int>(v.lines.size()) && r < v.top + kEntryRows; ++r) {
    const EntryLine& line = v.lines[r];
    const int row = r - v.top + 1;
    if (!line.label.empty()) Text(c, row, 2, line.label, kLabelAttr);
    // Values beside a label start in column 13, clear of the longest label that has one; values
    // under a heading start in column 4, a little right of it.
    if (!line.value.empty()) Text(c, row, line.label.empty() ? 4 : 13, line.value, c.stack.colors.text);
  }
}

// The \x01 bytes come in pairs around the names of keys, for WriteSwitchText to set them off.
// Strings are split before letters such as E, B or F because a hex escape takes in every hex digit
// after it: "\x01Enter" would begin with \x01E.
constexpr const char* kHelpLines[] = {
    "\x01\x18 \x19\x01           move (in an entry: scroll)",
    "\x01PgUp PgDn\x01     a page up or down",
    "\x01Home End\x01      the first or the last row",
    "\x01" "Enter\x01         open the zone, net or entry chosen",
    "\x01" "Esc\x01 \x01" "Backspace\x01 back one view",
    "\x01/\x01             search system, sysop and location",
    "              (as you type, any letter case)",
    "\x01n\x01 \x01N\x01           the next or the previous match",
    "\x01g\x01             go to an address: 2:5020/1 opens the",
    "              entry, 2:5020/1.3 a point's, 2:5020",
    "              the net, 2: the zone",
    "\x01" "F1\x01 \x01?\x01          this help",
    "\x01q\x01             leave nodebrowse (in the search:",
    "              Esc first, the keys type there)",
};

void DrawHelp(Canvas& c) {
  constexpr int kRows = static_cast<int>(std::size(kHelpLines));
  // A blank line, then the lines; the window ends above the main window's
  // bottom line.
  platform::OpenFramedWindow(c.screen, c.stack, 14, 7, 66, static_cast<uint8_t>(7 + kRows), " Help ",
                             " any key closes ");
  for (int i = 0; i < kRows; ++i)
    platform::WriteSwitchText(c.screen, c.stack, kHelpLines[i], static_cast<uint8_t>(i + 2), 2,
                              platform::Placement::kInWindow);
}

void DrawGoTo(Canvas& c, const Browser& b) {
  platform::OpenFramedWindow(c.screen, c.stack, 20, 12, 60, 12, " Go to address ", "");
  Text(c, 1, 2, "Address: ", kLabelAttr);
  Text(c, 1, 11, b.goto_text + "_", c.stack.colors.text);
}

// The keys named depend on what would receive them: an open prompt or the help comes before the
// view under it, in the order HandleKey uses.
std::string StatusKeys(const Browser& b) {
  if (b.input == Input::kGoTo) return " Type \x01" "2:5020/1\x01, \x01" "2:5020\x01 or \x01" "2:\x01   \x01" "Enter\x01 go   \x01" "Esc\x01 cancel";
  if (b.input == Input::kHelp) return " \x01" "Any key\x01 closes the help";
  switch (b.views.back().kind) {
    case ViewKind::kSearch:
      return " Type to search  \x01\x18\x19\x01 choose  \x01" "Enter\x01 open  \x01" "Esc\x01 back  \x01" "F1\x01 help";
    case ViewKind::kEntry:
      return " \x01\x18\x19\x01 scroll  \x01" "Esc\x01 back  \x01/\x01 search  \x01n N\x01 match  \x01g\x01 go to  "
             "\x01" "F1\x01 help  \x01q\x01 quit";
    default:
      return " \x01\x18\x19\x01 move  \x01" "Enter\x01 open  \x01" "Esc\x01 back  \x01/\x01 search  \x01n N\x01 match  "
             "\x01g\x01 go to  \x01" "F1\x01 help  \x01q\x01 quit";
  }
}

void DrawStatusLine(Canvas& c, const Browser& b) {
  // The row is cleared across its whole width first, since the text written next may be shorter.
  for (int col = 1; col <= platform::kScreenCols; ++col)
    platform::PutCell(c.screen, col, platform::kScreenRows, Cell{' ', kLabelAttr});
  // A message takes the place of the keys until the next key clears it, cut to 77 characters to
  // stay on the line.
  const std::string text = b.message.empty() ? StatusKeys(b) : " \x01" + b.message.substr(0, 77) + "\x01";
  platform::WriteSwitchText(c.screen, c.stack, text, platform::kScreenRows, 1, platform::Placement::kOnScreen);
}

}  // namespace

// Paints everything anew from the back to the front: backdrop, title, main window with its view,
// then the help or the address prompt over it. The prompt's window must be opened after the view
// is drawn, because Text writes into the window opened last. The status line is written in screen
// positions and so does not depend on the windows.
void DrawBrowser(const Browser& b, ScreenModel& screen, bool monochrome) {
  Canvas c{screen, WindowStack{}};
  c.stack.colors = monochrome ? platform::kMonoWindowColors : platform::kWindowColors;
  for (int row = 1; row <= platform::kScreenRows; ++row)
    for (int col = 1; col <= platform::kScreenCols; ++col) platform::PutCell(screen, col, row, Cell{' ', kBackdrop});
  platform::OpenTitleWindow(screen, c.stack, kBrowserTitle, b.version, platform::kTitleNotice);
  const View& v = b.views.back();
  platform::OpenFramedWindow(screen, c.stack, kMainX1, kMainY1, kMainX2, kMainY2, TopHeader(b, v),
                             BottomHeader(b, v));
  if (v.kind == ViewKind::kEntry)
    DrawEntry(c, v);
  else
    DrawList(c, b, v);
  if (b.input == Input::kHelp) DrawHelp(c);
  if (b.input == Input::kGoTo) DrawGoTo(c, b);
  DrawStatusLine(c, b);
}

}  // namespace nodebrowse
