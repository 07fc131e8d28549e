/*
 * Builds output as strings: it turns code page 437 text into UTF-8 or JSON, and rows of cells into
 * aligned lines. For a table, the widths are gathered over the rows first, the cells are cut if a
 * cap is needed, and only then is each row laid out, since a row needs the final width of its
 * columns. All measuring counts UTF-8 characters and not bytes, and colour sequences are added
 * last so that they do not enter into any width.
 */
#include "nodelookup/report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/console.h"
#include "platform/glyphs.h"
#include "platform/json.h"

namespace nodelookup {

namespace {

// Columns of a UTF-8 text: its characters, each taken as one column.
std::size_t Columns(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes have 10 as their top two bits and are skipped, so the two bytes C3 BC count
  // as one column.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string_view Sequence(Color c) {
  switch (c) {
    case Color::kBold:
      return "\x1b[1m";
    case Color::kCyan:
      return "\x1b[36m";
    case Color::kYellow:
      return "\x1b[33m";
    case Color::kRed:
      return "\x1b[31m";
    case Color::kGreen:
      return "\x1b[32m";
    case Color::kNone:
      break;
  }
  return "";
}

}  // namespace

void AppendUtf8(std::string& out, std::string_view cp437, bool blanks) {
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  // Printable ASCII, the most of any list, byte for byte into room made at
  // once, up to the first other byte; from there on run by run.
  const std::size_t start = out.size();
  out.resize(start + cp437.size());
  char* to = out.data() + start;
  const char blank = blanks ? ' ' : '_';
  for (; p < end; ++p, ++to) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || c >= 127) break;
    *to = c == '_' ? blank : static_cast<char>(c);
  }
  // Gives back the room not used: "a_b_\x94" makes room for 5 bytes and writes 4, and the glyph
  // must follow directly after those 4.
  out.resize(static_cast<std::size_t>(to - out.data()));
  while (p < end) {
    // The run of printable ASCII (no underscore where it is a blank) in one piece.
    const char* run = p;
    while (run < end && static_cast<unsigned char>(*run) >= 32 && static_cast<unsigned char>(*run) < 127 &&
           !(blanks && *run == '_'))
      ++run;
    out.append(p, static_cast<std::size_t>(run - p));
    if (run == end) break;
    // An underscore ends a run only when blanks is set, so here it is always to be a blank.
    if (*run == '_')
      out += ' ';
    else
      out += platform::GlyphUtf8(static_cast<unsigned char>(*run));
    p = run + 1;
  }
}

std::string Utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  AppendUtf8(out, cp437);
  return out;
}

void AppendJsonString(std::string& out, std::string_view cp437, bool blanks) {
  platform::AppendJsonString(out, cp437, blanks);
}

std::string JsonString(std::string_view cp437) {
  std::string out;
  AppendJsonString(out, cp437);
  return out;
}

std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ',';
    out += JsonString(key) + ':' + value;
  }
  return out + "}";
}

void WidenColumns(std::vector<std::size_t>& width, const Row& row) {
  if (width.size() < row.size()) width.resize(row.size(), 0);
  for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], Columns(row[i].text));
}

void AppendAlignedRow(std::string& out, const Row& row, const std::vector<std::size_t>& width, bool color) {
  std::size_t pending = 0;  // blanks owed before the next text
  for (std::size_t i = 0; i < row.size(); ++i) {
    const Cell& cell = row[i];
    // Each width must be at least that of the row's cell, as WidenColumns ensures, or this
    // unsigned difference wraps round.
    std::size_t fill = width[i] - Columns(cell.text);
    // Blanks are only owed here and are written when a later cell has text. After "300", an empty
    // last cell leaves its two blanks unwritten, so the line ends at the number.
    if (i > 0) pending += 2;
    if (cell.right) pending += fill;
    if (!cell.text.empty()) {
      out.append(pending, ' ');
      pending = 0;
      bool paint = color && cell.color != Color::kNone;
      if (paint) out += Sequence(cell.color);
      out += cell.text;
      if (paint) out += "\x1b[0m";
    }
    if (!cell.right) pending += fill;
  }
  out += '\n';
}

std::string AlignedRows(const std::vector<Row>& rows, bool color) {
  std::vector<std::size_t> width;
  for (const Row& row : rows) WidenColumns(width, row);
  std::string out;
  for (const Row& row : rows) AppendAlignedRow(out, row, width, color);
  return out;
}

// With widths 10, 4, 40, 15, 30, first 2 and width 80, the rows take 107 columns. The fixed part
// is 16 and the gaps before the other three take 6, leaving room for 58. A cap of 22 would use
// 22+15+22=59, so the answer is 21, which uses 57. When there is hardly any room the cap stops at
// 1, and rows may then still be wider than asked.
std::size_t FitCap(const std::vector<std::size_t>& w, std::size_t first, std::size_t width) {
  if (w.size() <= first) return 0;
  std::size_t fixed = 0, total = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    total += w[i] + (i > 0 ? 2 : 0);
    if (i < first) fixed += w[i] + (i > 0 ? 2 : 0);
  }
  if (total <= width) return 0;
  const std::size_t columns = w.size() - first;
  const std::size_t room = width > fixed + 2 * columns ? width - fixed - 2 * columns : columns;
  // The largest cap under which the shrinkable columns fit the room.
  std::size_t cap = room;
  auto used = [&](std::size_t c) {
    std::size_t n = 0;
    for (std::size_t i = first; i < w.size(); ++i) n += std::min(w[i], c);
    return n;
  };
  while (cap > 1 && used(cap) > room) --cap;
  return cap;
}

// A cut cell keeps cap - 1 characters and the ellipsis takes the last column. The cap must be at
// least 1; FitCap's 0 means no cut, and FitToWidth returns on it before coming here.
void CutToCap(Row& row, std::size_t first, std::size_t cap) {
  for (std::size_t i = first; i < row.size(); ++i) {
    std::string& t = row[i].text;
    if (Columns(t) <= cap) continue;
    std::size_t n = 0, at = 0;
    for (; at < t.size(); ++at) {
      const bool starts = (static_cast<unsigned char>(t[at]) & 0xC0) != 0x80;
      // Stops on the first byte of a character, so the cut never falls inside a UTF-8 sequence.
      if (starts && ++n == cap) break;
    }
    t.resize(at);
    t += "\u2026";
  }
}

void FitToWidth(std::vector<Row>& rows, std::size_t first, std::size_t width) {
  std::vector<std::size_t> w;
  for (const Row& row : rows) WidenColumns(w, row);
  const std::size_t cap = FitCap(w, first, width);
  if (cap == 0) return;
  for (Row& row : rows) CutToCap(row, first, cap);
}

bool StdoutTakesColor() { return platform::ConsoleUsesAnsi(STDOUT_FILENO); }

}  // namespace nodelookup
