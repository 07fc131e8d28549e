// What nodelookup shows of one entry, whether it comes from an index record
// and its line or from the list read whole: the entry seen one way
// (EntryView), and its text row (short or long), its JSON object and its CSV
// row. Fields are shown with underscores as blanks and the flags as a list,
// the user flags (those after "U") apart.
#ifndef NODELOOKUP_ANSWER_H_
#define NODELOOKUP_ANSWER_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodelist_file.h"
#include "nodelookup/report.h"

namespace nodelookup {

struct EntryView {
  uint16_t zone = 0;  // the real zone number
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;  // a point of a pointlist; its line and offset are in that file
  uint8_t type = 0;
  uint8_t ordinal = 0;
  int64_t offset = 0;
  int64_t line = 0;     // 1-based; 0 when not known (an answer from the index)
  bool walked = false;  // region and hub known: the list was read whole
  uint16_t region = 0;
  uint16_t hub = 0;
  std::optional<uint16_t> cost;
  bool has_fields = false;  // the line was read
  // As written (underscores for blanks) or already with blanks.
  std::string_view system, location, sysop, phone, speed, flags;
};

EntryView ViewOf(const formats::NodelistEntry& e);

// How the answers are shown.
struct Shape {
  bool long_form = false;  // every field; else address, kind, system, sysop, location
  std::string domain;      // the network's name, "" for none
};

// "Zone", ..., "Down", "Point", or "type N" for a code no kind has.
std::string KindName(uint8_t type);

// "2:280/5555" ("2:280/5555.1" for a point), with "@domain" behind it when
// a domain is given.
std::string ShownAddress(const EntryView& e, std::string_view domain);

// The text row of an entry.
Row EntryRow(const EntryView& e, const Shape& shape);

// The rows aligned as one table; the short form fits 80 columns. lead
// columns stand before each entry's row.
std::string EntryTable(std::vector<Row> rows, const Shape& shape, bool color, std::size_t lead = 0);

// The same table made in parts (side by side): each entry's cells widen
// the widths; the widths of all parts together finished (cut to fit 80
// columns in the short form); then each entry's row appended to out.
struct TableWidths {
  std::vector<std::size_t> width;
  std::size_t cap = 0;  // the cut of the text columns, 0 for none
};
void WidenForEntry(std::vector<std::size_t>& width, Row& row, const formats::NodelistEntry& e, const Shape& shape);
TableWidths FinishWidths(std::vector<std::size_t> width, const Shape& shape);
void AppendTableRow(std::string& out, Row& row, const formats::NodelistEntry& e, const Shape& shape,
                    const TableWidths& t, bool color);

// The same table of entries of the list read whole, written to to as it is
// made (no row kept), on up to threads threads.
void WriteEntryTable(const std::vector<const formats::NodelistEntry*>& entries, const Shape& shape, bool color,
                     int threads, std::FILE* to);

// The JSON object of an entry, appended to out.
void AppendEntryJson(std::string& out, const EntryView& e, std::string_view domain);

// The CSV header row and an entry's row (RFC 4180: CR LF at each record's
// end, a field with a comma, a quote or a line end quoted and its quotes
// doubled); the cost column where with_cost.
void AppendCsvHeader(std::string& out, bool with_cost);
void AppendEntryCsv(std::string& out, const EntryView& e, std::string_view domain, bool with_cost);

}  // namespace nodelookup

#endif  // NODELOOKUP_ANSWER_H_
