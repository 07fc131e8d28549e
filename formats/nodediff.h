// Nodelist difference files. A nodelist is held in memory in the form it is
// written in, every line ended with CR LF and no Ctrl-Z (the Ctrl-Z is added
// when the file is written); a new list is made of pieces of the old list
// and of the difference file, not copied. A difference file's first line is the first
// line of the list it applies to; then come the commands, each on a line of
// its own: "Ann" adds the nn lines that follow it, "Cnn" copies the next nn
// lines of the old list, "Dnn" passes over the next nn lines of the old list.
// The old list must be used up exactly when the commands end.
#ifndef FORMATS_NODEDIFF_H_
#define FORMATS_NODEDIFF_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// A list as pieces of other texts, in order, each of whole lines.
using Pieces = std::vector<std::string_view>;

// Raw text (lines ended with CR LF, LF alone or CR alone; a Ctrl-Z ends it)
// in the in-memory form: raw itself up to a Ctrl-Z when it is already in
// that form, otherwise a copy made in *storage.
std::string_view NormalizeLines(std::string_view raw, std::string* storage);
// The same, the text looked over by up to threads threads at once.
std::string_view NormalizeLines(std::string_view raw, std::string* storage, int threads);

// The number of lines of a text in the in-memory form.
std::size_t CountLines(std::string_view text);

// The pieces as one text.
std::string Join(const Pieces& pieces);

enum class DiffFault {
  kNone,
  kFirstLine,    // the first lines differ: the file is for another list
  kBadCommand,   // a line that is not A, C or D and a decimal count
  kPastOldEnd,   // a C or D count runs past the end of the old list
  kPastDiffEnd,  // an A count runs past the end of the difference file
  kOldLeftOver,  // the commands end before the old list does
};

// One command of a difference file as applied: its letter, its count and,
// for an "A", where the lines it adds start in the difference file.
struct DiffRun {
  char op = 'C';
  uint32_t count = 0;
  std::size_t added_at = 0;
};

struct DiffResult {
  DiffFault fault = DiffFault::kNone;
  std::size_t diff_line = 0;  // 1-based line of the difference file at fault
  std::string command;        // that line's text (kBadCommand, kPast*)
  Pieces list;                // the new list when there is no fault
  std::size_t lines = 0;      // its number of lines
  std::vector<DiffRun> runs;  // the commands in their order (formats/nodelist_changes_diff.h)
};

// Applies diff to old_list, both in the in-memory form; the new list's
// pieces point into them.
DiffResult ApplyNodediff(std::string_view old_list, std::string_view diff);

// What went wrong, for a message: "line 5, \"X12\", is not a command".
std::string DescribeFault(const DiffResult& result);

// A list's line count and its CRC, the one computed and the one its first
// line gives (none when the first line carries no CRC), and the day number
// its first line names.
struct ListCheck {
  std::size_t lines = 0;
  uint16_t crc = 0;
  std::optional<uint16_t> header_crc;
  int header_day = 0;      // 0 when the first line names none
  std::string first_line;  // without its line end
  bool Ok() const { return header_crc && *header_crc == crc; }
};

// Checks a list of that many lines in the in-memory form.
ListCheck CheckList(const Pieces& list, std::size_t lines);

// The day number a list's first line names after "Day number", or 0.
int HeaderDay(std::string_view first_line);

// The day number that the first line of the list a difference file (in the
// in-memory form) makes names, read from its first commands alone: the first
// line added ("Dnn" then "Ann", as generators write it), or the old list's
// first line where a "Cnn" copies it. 0 when the commands are none of these,
// or that line names no day.
int NewListDay(std::string_view diff);

// Why a list fails its check, for a message: "it is empty", "the first line
// carries no CRC", "the CRC field of the first line, \"99999\", is not a CRC
// of five digits (00000 to 65535)" or "the first line says 12345". "" when
// it passes. What is quoted of the line is escaped.
std::string DescribeCheckFault(const ListCheck& check);

}  // namespace formats

#endif  // FORMATS_NODEDIFF_H_
