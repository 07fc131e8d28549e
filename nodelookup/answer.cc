/*
 * Turns nodelist entries into output text: aligned tables in a short or a long form, JSON objects
 * and CSV rows. The formatting works on an EntryView, whose has_fields, walked and cost tell which
 * parts of an entry are there to show; ViewOf makes one from a NodelistEntry. A table needs its
 * column widths before its first row, so a caller runs WidenForEntry over the entries, then
 * FinishWidths, then AppendTableRow over the same entries. WriteEntryTable makes both passes
 * itself, on several threads. JSON and CSV need no widths and are appended entry by entry.
 */
#include "nodelookup/answer.h"

#include <algorithm>
#include <charconv>

#include "formats/kelmorn_dat.h"
#include "formats/nodelist.h"
#include "formats/pointlist.h"
#include "nodelookup/address.h"
#include "nodelookup/pieces.h"
#include "platform/text.h"

namespace nodelookup {

namespace {

// The width the short form fits.
constexpr std::size_t kScreenColumns = 80;
// The columns of the short form before its text columns (address, kind).
constexpr std::size_t kShortFixedColumns = 2;
// A table is made in runs of this many rows or more.
constexpr std::size_t kTableRun = 4096;

// Points and types not named here take the default and stay uncoloured.
Color KindColor(uint8_t type) {
  switch (type) {
    case formats::kZoneEntry:
    case formats::kRegionEntry:
    case formats::kHostEntry:
      return Color::kCyan;
    case formats::kHoldEntry:
    case formats::kPvtEntry:
      return Color::kYellow;
    case formats::kDownEntry:
      return Color::kRed;
    default:
      return Color::kNone;
  }
}

// The flags as written back, "NAME" or "NAME:VALUE" joined by commas: the
// plain flags, or the user flags.
void AppendFlagText(std::string& out, std::string_view flags, bool user) {
  // Cleared only when a flag is written, so skipped flags of the other kind leave no stray comma.
  bool first = true;
  formats::VisitFlags(flags, [&](std::string_view name, std::string_view value, bool has_value, bool is_user) {
    if (is_user != user) return;
    if (!first) out += ',';
    first = false;
    AppendUtf8(out, name);
    // Tested apart from the value, so a flag with an empty value keeps its colon.
    if (has_value) {
      out += ':';
      AppendUtf8(out, value);
    }
  });
}

void AppendNumber(std::string& out, int64_t n) {
  // The longest int64_t, with its sign, takes 20 characters, so to_chars has room for any value.
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, r.ptr);
}

// "2:280/5555", "2:280/5555.1".
void AppendAddress(std::string& out, const EntryView& e) {
  AppendNumber(out, e.zone);
  out += ':';
  AppendNumber(out, e.net);
  out += '/';
  AppendNumber(out, e.node);
  // Point 0 stands for the node itself and is not shown.
  if (e.point != 0) {
    out += '.';
    AppendNumber(out, e.point);
  }
}

// Starts with a comma, so it serves only for members after an object's first. The key is written
// unescaped and must need no escaping.
void AppendKey(std::string& out, std::string_view key) {
  out += ",\"";
  out += key;
  out += "\":";
}

// "[{"name":"CM","value":null},...]" of the plain or the user flags.
void AppendFlagList(std::string& out, std::string_view flags, bool user) {
  // Gives "[]" when there is no flag of the wanted kind. A flag without a value gets null, which
  // keeps it apart from one with an empty value.
  out += '[';
  bool first = true;
  formats::VisitFlags(flags, [&](std::string_view name, std::string_view value, bool has_value, bool is_user) {
    if (is_user != user) return;
    if (!first) out += ',';
    first = false;
    out += "{\"name\":";
    AppendJsonString(out, name);
    out += ",\"value\":";
    if (has_value)
      AppendJsonString(out, value);
    else
      out += "null";
    out += '}';
  });
  out += ']';
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view utf8) {
  // A quote inside a quoted field is doubled: a "b", c becomes "a ""b"", c".
  bool plain = true;
  for (char c : utf8) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
  if (plain) {
    out += utf8;
    return;
  }
  out += '"';
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A field of code page 437 text as a CSV field, without a copy between
// where it needs no quotes.
void AppendCsvText(std::string& out, std::string_view cp437, bool blanks) {
  // Looks at the bytes before conversion. Where one of them calls for quotes, the text is
  // converted first and AppendCsvField tests and quotes the result.
  bool plain = true;
  for (char c : cp437) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
  if (plain) {
    AppendUtf8(out, cp437, blanks);
    return;
  }
  std::string text;
  AppendUtf8(text, cp437, blanks);
  AppendCsvField(out, text);
}

}  // namespace

EntryView ViewOf(const formats::NodelistEntry& e) {
  EntryView v;
  v.zone = e.zone;
  v.net = e.net;
  v.node = e.node;
  v.point = e.point;
  v.type = e.type;
  v.ordinal = e.ordinal;
  v.offset = e.offset;
  v.line = e.line;
  // An entry of this type carries its line, region, hub and text fields, so both marks are set.
  // Cost is not taken from it.
  v.walked = true;
  v.region = e.region;
  v.hub = e.hub;
  v.has_fields = true;
  v.system = e.system;
  v.location = e.location;
  v.sysop = e.sysop;
  v.phone = e.phone;
  v.speed = e.speed;
  v.flags = e.flags;
  return v;
}

// An unknown type still gets a name: 200 gives "type 200" where EntryTypeName has none.
std::string KindName(uint8_t type) {
  if (type == formats::kPointEntry) return "Point";
  std::string_view name = formats::EntryTypeName(type);
  return name.empty() ? "type " + platform::NumberText(type) : std::string(name);
}

std::string ShownAddress(const EntryView& e, std::string_view domain) {
  std::string a;
  AppendAddress(a, e);
  if (!domain.empty()) a += "@" + std::string(domain);
  return a;
}

namespace {

// The text of a field with blanks for underscores, in place of a cell's.
void SetText(Cell& cell, std::string_view field) {
  // Cleared rather than replaced, so a row filled again and again can keep the memory of its
  // strings.
  cell.text.clear();
  AppendUtf8(cell.text, field, /*blanks=*/true);
}

// Fills a row that may still hold another entry, so whatever is not overwritten must be reset. The
// row's cells follow the form: address, kind, system, sysop, location in the short one; address,
// kind, cost if known, then seven more in the long one.
void FillEntryRow(Row& row, const EntryView& e, const Shape& shape) {
  // An entry without fields has 2 cells, or 3 in the long form with a cost. With fields it has 5
  // in the short form, and 9 or 10 in the long one. The short form leaves the cost out.
  const std::size_t cells = !e.has_fields ? 2 + (shape.long_form && e.cost ? 1 : 0)
                            : shape.long_form ? 2 + (e.cost ? 1 : 0) + 7
                                              : 5;
  row.resize(cells);
  // The row before may have left a colour or right alignment on a cell that now holds something
  // else.
  for (Cell& c : row) {
    c.color = Color::kNone;
    c.right = false;
  }
  row[0].text.clear();
  AppendAddress(row[0].text, e);
  if (!shape.domain.empty()) {
    row[0].text += '@';
    row[0].text += shape.domain;
  }
  row[0].color = Color::kBold;
  row[1].text = KindName(e.type);
  row[1].color = KindColor(e.type);
  if (!shape.long_form) {
    if (e.has_fields) {
      SetText(row[2], e.system);
      SetText(row[3], e.sysop);
      SetText(row[4], e.location);
    }
    return;
  }
  // The cost shifts the later columns by one, so they are placed by a running index instead of
  // fixed numbers.
  std::size_t at = 2;
  if (e.cost) {
    row[at].text = platform::NumberText(*e.cost);
    row[at++].right = true;
  }
  if (!e.has_fields) return;
  for (std::string_view f : {e.system, e.location, e.sysop, e.phone, e.speed}) SetText(row[at++], f);
  row[at].text.clear();
  AppendFlagText(row[at++].text, e.flags, false);
  std::string& user = row[at].text;
  // Written with its "U," ahead of the flags. If the size is still 2, no user flag followed, and
  // the cell is emptied rather than showing a bare "U,".
  user.assign("U,");
  AppendFlagText(user, e.flags, true);
  if (user.size() == 2) user.clear();
}

}  // namespace

Row EntryRow(const EntryView& e, const Shape& shape) {
  Row row;
  FillEntryRow(row, e, shape);
  return row;
}

// rows is taken by value because fitting may cut its cells. lead counts columns standing before
// the address; with lead 1, the first 3 columns are the fixed ones. The long form is not fitted to
// the screen.
std::string EntryTable(std::vector<Row> rows, const Shape& shape, bool color, std::size_t lead) {
  if (!shape.long_form) FitToWidth(rows, lead + kShortFixedColumns, kScreenColumns);
  return AlignedRows(rows, color);
}

// row is only working space to be passed in again for the next entry; what lasts is the growth of
// width. An entry left out here could later be wider than its column.
void WidenForEntry(std::vector<std::size_t>& width, Row& row, const formats::NodelistEntry& e, const Shape& shape) {
  FillEntryRow(row, ViewOf(e), shape);
  WidenColumns(width, row);
}

// A cap of 0 means nothing is cut. With a cap of 20, widths of 12, 4, 30, 16, 25 become 12, 4, 20,
// 16, 20: address and kind keep theirs, and the text columns shrink to match the cut cells.
TableWidths FinishWidths(std::vector<std::size_t> width, const Shape& shape) {
  TableWidths t;
  t.cap = shape.long_form ? 0 : FitCap(width, kShortFixedColumns, kScreenColumns);
  if (t.cap != 0)
    for (std::size_t i = kShortFixedColumns; i < width.size(); ++i) width[i] = std::min(width[i], t.cap);
  t.width = std::move(width);
  return t;
}

// Needs the shape that the widths were gathered with, since the form and the domain change both
// the number of cells and their width.
void AppendTableRow(std::string& out, Row& row, const formats::NodelistEntry& e, const Shape& shape,
                    const TableWidths& t, bool color) {
  FillEntryRow(row, ViewOf(e), shape);
  if (t.cap != 0) CutToCap(row, kShortFixedColumns, t.cap);
  AppendAlignedRow(out, row, t.width, color);
}

void WriteEntryTable(const std::vector<const formats::NodelistEntry*>& entries, const Shape& shape, bool color,
                     int threads, std::FILE* to) {
  // Two passes over the entries, in runs side by side with one row made
  // again and again: the widths first, then each row cut to them and
  // written, the runs in their order.
  const std::size_t runs = std::max<std::size_t>(1, std::min(entries.size() / kTableRun, std::size_t{1024}));
  auto first = [&](std::size_t r) { return entries.size() / runs * r; };
  // The last run takes what the division leaves over: 12289 entries make 3 runs, of 4096, 4096 and
  // 4097.
  auto last = [&](std::size_t r) { return r + 1 == runs ? entries.size() : first(r + 1); };
  // One slot for each run, made before the threads start, so they store their results without a
  // lock.
  std::vector<std::vector<std::size_t>> widths(runs);
  RunInOrder(
      runs, threads,
      [&](std::size_t r) {
        // Made apart and moved in (threads writing beside each other would
        // share cache lines).
        Row row;
        std::vector<std::size_t> w;
        for (std::size_t i = first(r); i < last(r); ++i) {
          FillEntryRow(row, ViewOf(*entries[i]), shape);
          WidenColumns(w, row);
        }
        widths[r] = std::move(w);
      },
      [](std::size_t) {});
  // Merged only after the runs are done. The resize makes room at the first run and wherever a
  // later one has more columns.
  std::vector<std::size_t> width;
  for (const std::vector<std::size_t>& w : widths) {
    if (width.size() < w.size()) width.resize(w.size(), 0);
    for (std::size_t i = 0; i < w.size(); ++i) width[i] = std::max(width[i], w[i]);
  }
  // The same rule as in FinishWidths; the cap used here must also be the one the rows are cut with
  // below.
  const std::size_t cap = shape.long_form ? 0 : FitCap(width, kShortFixedColumns, kScreenColumns);
  if (cap != 0)
    for (std::size_t i = kShortFixedColumns; i < width.size(); ++i) width[i] = std::min(width[i], cap);
  // A row is at most as wide as the columns and the blanks between them.
  std::size_t line = 0;
  for (std::size_t w : width) line += w + 2;
  std::vector<std::string> outs(runs);
  RunInOrder(
      runs, threads,
      [&](std::size_t r) {
        std::string out;
        // The extra 1 is for the line end. This is only a size to start from: colour codes and
        // characters of several bytes can make a row longer, and the string then grows.
        out.reserve((last(r) - first(r)) * (line + 1));
        Row row;
        for (std::size_t i = first(r); i < last(r); ++i) {
          FillEntryRow(row, ViewOf(*entries[i]), shape);
          if (cap != 0) CutToCap(row, kShortFixedColumns, cap);
          AppendAlignedRow(out, row, width, color);
        }
        outs[r] = std::move(out);
      },
      [&](std::size_t r) {
        // Called for the runs in their order, so the table comes out in the order of entries
        // although its parts are made side by side.
        std::fwrite(outs[r].data(), 1, outs[r].size(), to);
        // Swapping with an empty string gives the memory back at once, where clear() would usually
        // keep it until the end of the table.
        std::string().swap(outs[r]);
      });
}

void AppendEntryJson(std::string& out, const EntryView& e, std::string_view domain) {
  // The first member is written by hand because AppendKey begins with a comma.
  out += "{\"address\":\"";
  AppendAddress(out, e);
  out += '"';
  if (!domain.empty()) {
    AppendKey(out, "domain");
    AppendJsonString(out, domain);
  }
  AppendKey(out, "zone");
  AppendNumber(out, e.zone);
  AppendKey(out, "net");
  AppendNumber(out, e.net);
  AppendKey(out, "node");
  AppendNumber(out, e.node);
  // Keys are left out, not zeroed, where they do not apply: point for a node itself, cost where
  // there is none, line, region and hub for an entry not walked, and the text fields where
  // has_fields is false.
  if (e.point != 0) {
    AppendKey(out, "point");
    AppendNumber(out, e.point);
  }
  AppendKey(out, "ordinal");
  AppendNumber(out, e.ordinal);
  AppendKey(out, "kind");
  out += '"';
  out += KindName(e.type);
  out += '"';
  if (e.cost) {
    AppendKey(out, "cost");
    AppendNumber(out, *e.cost);
  }
  AppendKey(out, "offset");
  AppendNumber(out, e.offset);
  if (e.walked) {
    AppendKey(out, "line");
    AppendNumber(out, e.line);
    AppendKey(out, "region");
    AppendNumber(out, e.region);
    AppendKey(out, "hub");
    AppendNumber(out, e.hub);
  }
  if (e.has_fields) {
    const std::pair<std::string_view, std::string_view> fields[] = {
        {"system", e.system}, {"location", e.location}, {"sysop", e.sysop}, {"phone", e.phone}, {"speed", e.speed}};
    for (const auto& [key, value] : fields) {
      AppendKey(out, key);
      AppendJsonString(out, value, /*blanks=*/true);
    }
    // The same flags text goes out three times: whole, then taken apart into the plain flags and
    // the user flags.
    AppendKey(out, "flags");
    AppendJsonString(out, e.flags);
    AppendKey(out, "flag_list");
    AppendFlagList(out, e.flags, false);
    AppendKey(out, "user_flags");
    AppendFlagList(out, e.flags, true);
  }
  out += '}';
}

// The order of names must match the order in which AppendEntryCsv writes its fields. Cost comes
// last so that the 16 columns before it stay in place with or without it.
void AppendCsvHeader(std::string& out, bool with_cost) {
  out += "domain,address,zone,net,node,kind,region,hub,line,system,location,sysop,phone,speed,flags,user_flags";
  if (with_cost) out += ",cost";
  out += "\r\n";
}

// Unlike the JSON form, a row keeps its full number of fields whatever the entry lacks, so the
// columns stay aligned. with_cost must be the same as for the header. A point has no column of its
// own and shows only in the address.
void AppendEntryCsv(std::string& out, const EntryView& e, std::string_view domain, bool with_cost) {
  AppendCsvText(out, domain, false);
  out += ',';
  AppendAddress(out, e);
  for (int64_t n : {int64_t{e.zone}, int64_t{e.net}, int64_t{e.node}}) {
    out += ',';
    AppendNumber(out, n);
  }
  out += ',';
  out += KindName(e.type);
  for (int64_t n : {int64_t{e.region}, int64_t{e.hub}, e.line}) {
    out += ',';
    AppendNumber(out, n);
  }
  for (std::string_view f : {e.system, e.location, e.sysop, e.phone, e.speed}) {
    out += ',';
    AppendCsvText(out, f, true);
  }
  std::string flags;
  // Plain flags first, then user flags, as in the header. AppendFlagText already gives UTF-8, so
  // the result goes to AppendCsvField without another conversion; two or more flags hold a comma
  // and come out quoted.
  for (bool user : {false, true}) {
    out += ',';
    flags.clear();
    AppendFlagText(flags, e.flags, user);
    AppendCsvField(out, flags);
  }
  if (with_cost) {
    // The comma is written even without a cost, which leaves an empty last field.
    out += ',';
    if (e.cost) AppendNumber(out, *e.cost);
  }
  out += "\r\n";
}

}  // namespace nodelookup
