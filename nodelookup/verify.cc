/*
 * Checks an index against the nodelist it was built from. The list is walked once to split it into
 * lines and to work out which record each entry line should have; every index record is then
 * compared with the line at its offset, and a last pass over the lines finds selected entries that
 * no record claimed. That last pass reads the claims which the record checks leave in Checker's
 * owner, so it has to come after them. Findings are collected in a VerifyResult instead of ending
 * the check, and are printed at the end with a summary and an exit code.
 */
#include "nodelookup/verify.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/nodelist.h"
#include "formats/nodelist_crc.h"
#include "nodelookup/report.h"
#include "platform/cmdline.h"
#include "platform/text.h"
#include "platform/wholefile.h"

namespace nodelookup {

namespace {

// Problems listed in full; the rest are counted.

// What the walk makes of one line, from its first 255 characters.
void ClassifyLine(std::string_view text, formats::NodelistWalk& st, ListWalk& walk, ListLine* line) {
  // A comment line leaves the walk's state as it was, and line->entry stays false.
  if (formats::IsCommentLine(text)) return;
  const formats::ScanFields f = formats::SplitScanFields(text.substr(0, std::min(text.size(), formats::kNodelistLineKept)));
  const uint8_t type = formats::KeywordEntryType(f.keyword);
  // WalkLine carries zone, net and node in st from line to line, so lines must be handed over in
  // file order. Its result tells whether this line makes an entry.
  const bool entry = formats::WalkLine(st, type, f.number);
  if (type == formats::kZoneEntry) {
    // The vector is indexed by zone ordinal, with 0 for a number not known. Reaching ordinal 3
    // with one slot present grows it to four, the gaps filled with 0.
    if (walk.zone_numbers.size() <= st.zone) walk.zone_numbers.resize(st.zone + 1u, 0);
    if (entry) walk.zone_numbers[st.zone] = st.zone_number;
  }
  if (!entry) return;
  line->entry = true;
  // This is the record the index ought to hold for the line. The closing 0 is only a filler:
  // CheckRecord compares zone, net, node and type.
  line->expect = {st.zone, st.net, st.node, type, static_cast<uint32_t>(line->offset), 0};
}

// The address of a record with the zone number of its ordinal where known.
std::string RecordName(const formats::IndexRecord& r, const ListWalk& walk) {
  // The ordinal may come from a faulty index record and exceed those in the list, hence the bounds
  // test before the lookup. If ordinal 1 has zone number 2, net 280 and node 5 read "2:280/5".
  std::string zone = r.Zone < walk.zone_numbers.size() && walk.zone_numbers[r.Zone] != 0
                         ? std::to_string(walk.zone_numbers[r.Zone])
                         : "ordinal " + std::to_string(r.Zone) + " ";
  std::string_view kind = formats::EntryTypeName(r.Type);
  return zone + ":" + std::to_string(r.Net) + "/" + std::to_string(r.Node) + " " +
         (kind.empty() ? "type " + std::to_string(r.Type) : std::string(kind));
}

// The line that holds offset (the last line starting at or before it).
const ListLine* LineHolding(const ListWalk& walk, int64_t offset) {
  // upper_bound needs the lines in rising offset order, as WalkNodelist stores them. With lines
  // starting at 0, 40 and 95, offset 50 finds the line at 95, and the one before it, at 40, is the
  // answer.
  auto it = std::upper_bound(walk.lines.begin(), walk.lines.end(), offset,
                             [](int64_t o, const ListLine& l) { return o < l.offset; });
  return it == walk.lines.begin() ? nullptr : &*(it - 1);
}

// Whether KELMORN's selection takes an entry: its zone ordinal and its net.
bool Selected(const Selection& selection, const formats::IndexRecord& e) {
  return formats::ZoneSelected(selection.zones, e.Zone) && formats::NetSelected(selection.nets, e.Net);
}

// A nodelist line quoted in a message.
std::string LineText(std::string_view list, const ListLine& line) {
  std::string_view rest = list.substr(static_cast<std::size_t>(line.offset));
  // The quote stops at a CR, LF or Ctrl-Z; on a last line with none of these it runs to the end of
  // the list.
  return platform::Quoted(rest.substr(0, rest.find_first_of("\r\n\x1a")));
}

// Holds references only, so whatever it is built from must outlive it. The owner vector needs one
// slot for each walked line, and line number n uses slot n - 1. Zero can mean "unclaimed" because
// record 0 is the header and is not passed to CheckRecord.
struct Checker {
  const ListWalk& walk;
  std::string_view list;
  const Selection& selection;
  const std::string& index_name;
  const std::string& nodelist_name;
  VerifyResult& result;
  std::vector<int64_t> owner;  // for each line, the record that points at it (0 for none)

  void OnList(int64_t line, std::string message) { result.problems.push_back({nodelist_name, line, message}); }
  void OnIndex(std::string message) { result.problems.push_back({index_name, 0, message}); }

  // The tests run from coarse to fine and stop at the first that fails, so one bad record yields
  // one problem here and not a string of consequences.
  void CheckRecord(int64_t i, const formats::IndexRecord& r) {
    std::string what = "record " + std::to_string(i) + " (" + RecordName(r, walk) + ")";
    // walk.end is where the text stops, so an offset equal to it already has no line.
    if (r.LineOffset >= walk.end) {
      OnIndex(what + " points at offset " + std::to_string(r.LineOffset) + ", past the nodelist's end at " +
              std::to_string(walk.end));
      return;
    }
    const ListLine* line = LineHolding(walk, r.LineOffset);
    if (line == nullptr || line->offset != r.LineOffset) {
      OnList(line ? line->number : 0, what + " points at offset " + std::to_string(r.LineOffset) +
                                          ", inside this line and not at its start");
      return;
    }
    int64_t& first = owner[static_cast<std::size_t>(line->number - 1)];
    if (first != 0) {
      OnList(line->number, what + " points at the same line as record " + std::to_string(first));
      return;
    }
    // The line is claimed before its content is compared. A record with a wrong type or number is
    // thus reported once, and CheckMissing does not report its line again as missing.
    first = i;
    if (!line->entry) {
      OnList(line->number, what + " points at a line that is no zone, region, host, hub or node entry");
      return;
    }
    const formats::IndexRecord& e = line->expect;
    if (e.Type != r.Type) {
      OnList(line->number, what + ": the line is a " + std::string(formats::EntryTypeName(e.Type)) + " line");
      return;
    }
    // From hub upwards a line's own number is the node; for zone, region and host lines it is the
    // net. Only that number is compared here: a host line for 280 against a record with net 281
    // gives "the line's number is 280".
    bool node_level = e.Type >= formats::kHubEntry;
    if (node_level ? e.Node != r.Node : e.Net != r.Net) {
      OnList(line->number, what + ": the line's number is " + std::to_string(node_level ? e.Node : e.Net));
      return;
    }
    // Type and own number agree by now, so what is left to differ comes from the line's place in
    // the list: the zone section and net it lies in. The selection is tested last, on values known
    // to match the record's.
    if (e.Zone != r.Zone)
      OnList(line->number, what + " has zone ordinal " + std::to_string(r.Zone) + ", the line lies in zone section " +
                               std::to_string(e.Zone));
    else if (e.Net != r.Net || e.Node != r.Node)
      OnList(line->number, what + ": the line lies in net " + std::to_string(e.Net));
    else if (!Selected(selection, e))
      OnList(line->number, what + " is not in the selection: " + LineText(list, *line));
  }

  // Every selected entry line that no record points at.
  void CheckMissing() {
    for (const ListLine& l : walk.lines) {
      if (!l.entry || !Selected(selection, l.expect)) continue;
      // Counts selected entry lines whether or not the index has them; the summary needs the full
      // figure.
      ++result.selected;
      if (owner[static_cast<std::size_t>(l.number - 1)] == 0)
        OnList(l.number, RecordName(l.expect, walk) + " is missing from the index: " + LineText(list, l));
    }
  }
};

// Returns the digits right after the phrase as they are written, so "Day number 045 :" gives
// "045". The result is empty when the phrase is absent or no digit follows it.
std::string DayOnFirstLine(std::string_view first) {
  static constexpr std::string_view kDayNumber = "Day number ";
  std::size_t at = first.find(kDayNumber);
  if (at == std::string_view::npos) return "";
  std::string_view rest = first.substr(at + kDayNumber.size());
  std::size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  return std::string(rest.substr(0, n));
}

// Needs at least one record, which VerifyIndex makes sure of. If the fixed fields are not zero the
// record is no header, and its day is not compared.
void CheckHeader(const std::vector<formats::IndexRecord>& records, std::string_view list, Checker& c) {
  const formats::IndexRecord& h = records.front();
  if (h.Zone != 0 || h.Net != 0 || h.Node != 0 || h.Type != 0 || h.LineOffset != 0) {
    c.OnIndex("record 0 is no header: its first ten bytes are not zero");
    return;
  }
  uint16_t day = formats::HeaderDay(h);
  // A day of 0 means the file name gives none. The name takes precedence, and the first line is
  // consulted only when the name has no day.
  uint16_t named = formats::HeaderDayNumber(c.nodelist_name);
  std::string written = DayOnFirstLine(formats::FirstLine(list));
  if (named != 0 && named != day)
    c.OnIndex("the header's day is " + std::to_string(day) + ", the nodelist's name gives " + std::to_string(named));
  else if (named == 0 && !written.empty() && platform::ParseNumber(written).value != day)
    c.OnList(1, "the index header's day is " + std::to_string(day) + ", the first line gives " + written);
}

void CheckCrc(std::string_view list, Checker& c) {
  // Computed before the stated CRC is looked for, so the summary has a value even when the first
  // line carries none.
  c.result.crc = formats::NodelistBodyCrc(list);
  std::optional<uint16_t> stated = formats::HeaderCrc(formats::FirstLine(list));
  if (!stated)
    c.OnList(1, "the first line ends without a CRC");
  else if (*stated != c.result.crc)
    c.OnList(1, "the first line gives the CRC " + formats::CrcText(*stated) + ", the list's text has " +
                    formats::CrcText(c.result.crc));
}

std::string ProblemText(const Problem& p) {
  std::string where = platform::EscapeInput(p.file) + ":";
  if (p.line > 0) where += std::to_string(p.line) + ":";
  return where + " " + p.message;
}

// "1 record", "2 records".
std::string Count(int64_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The header goes in first, so a record's position in the vector is its record number. A total
// that differs from index.count, header included, also counts as a failed read.
bool ReadAllRecords(const formats::IndexFile& index, std::vector<formats::IndexRecord>* records) {
  records->clear();
  records->push_back(index.header);
  return formats::RecordsInRange(index, 0, UINT64_MAX, records) &&
         static_cast<int64_t>(records->size()) == index.count;
}

}  // namespace

// Splits the list at CR, LF or CR LF, each ending one line, and stops at the first Ctrl-Z. For
// "a\r\nb\nc" the lines start at 0, 3 and 5, and end is 6. Empty lines are kept too, so that line
// number n is always element n - 1, on which Checker relies.
ListWalk WalkNodelist(std::string_view list) {
  ListWalk walk;
  walk.zone_numbers.push_back(0);
  formats::NodelistWalk st;
  std::size_t pos = 0;
  for (int64_t number = 1; pos < list.size() && list[pos] != platform::kCtrlZ; ++number) {
    std::size_t stop = list.find_first_of("\r\n\x1a", pos);
    if (stop == std::string_view::npos) stop = list.size();
    ListLine line;
    line.offset = static_cast<int64_t>(pos);
    line.number = number;
    ClassifyLine(list.substr(pos, stop - pos), st, walk, &line);
    walk.lines.push_back(line);
    // At a Ctrl-Z neither branch below moves pos, so the loop ends there with the text before it
    // already stored as a line.
    pos = stop;
    if (pos < list.size() && list[pos] == '\r') {
      ++pos;
      if (pos < list.size() && list[pos] == '\n') ++pos;
    } else if (pos < list.size() && list[pos] == '\n') {
      ++pos;
    }
  }
  walk.end = static_cast<int64_t>(pos);
  return walk;
}

// Expects the header as records[0]. The CRC is checked even for an empty index, since it concerns
// the list alone; in that case selected stays 0 because CheckMissing is not reached.
VerifyResult VerifyIndex(const std::vector<formats::IndexRecord>& records, std::string_view list,
                         const std::string& index_name, const std::string& nodelist_name,
                         const Selection& selection) {
  VerifyResult result;
  ListWalk walk = WalkNodelist(list);
  for (const ListLine& l : walk.lines) result.entry_lines += l.entry;
  Checker c{walk, list, selection, index_name, nodelist_name, result, std::vector<int64_t>(walk.lines.size(), 0)};
  CheckCrc(list, c);
  if (records.empty()) {
    c.OnIndex("the index is empty");
    return result;
  }
  CheckHeader(records, list, c);
  result.records = static_cast<int64_t>(records.size()) - 1;
  for (std::size_t i = 1; i < records.size(); ++i) {
    // Each record is compared with its neighbour only, and equal keys pass. Keys 5, 9, 7, 8 give
    // one problem, at 7, because 8 is again above the record before it.
    if (formats::KeyOf(records[i]) < formats::KeyOf(records[i - 1]))
      c.OnIndex("record " + std::to_string(i) + " (" + RecordName(records[i], walk) + ") stands after record " +
                std::to_string(i - 1) + " (" + RecordName(records[i - 1], walk) + "): not in key order");
    c.CheckRecord(static_cast<int64_t>(i), records[i]);
  }
  c.CheckMissing();
  return result;
}

int RunVerify(const Options& options, Session& s) {
  const std::string index = platform::EscapeInput(s.index_path), nodelist_name = platform::EscapeInput(s.nodelist_path);
  if (!s.has_nodelist) {
    std::fprintf(stderr, "%s: cannot open %s: the index cannot be checked without its nodelist\n", kProgramName,
                 nodelist_name.c_str());
    return kExitError;
  }
  platform::WholeFile nodelist;
  std::vector<formats::IndexRecord> records;
  if (platform::WholeFileResult read = platform::ReadOpenFile(s.nodelist, platform::kNoSizeLimit, &nodelist);
      read.fault != platform::WholeFileFault::kNone) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgramName, nodelist_name.c_str(), std::strerror(read.err));
    return kExitError;
  }
  // This view points into nodelist, which must stay alive until VerifyIndex has quoted its lines.
  const std::string_view list = nodelist.bytes();
  if (!ReadAllRecords(s.index, &records)) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgramName, index.c_str(), std::strerror(errno));
    return kExitError;
  }
  VerifyResult r = VerifyIndex(records, list, s.index_path, s.nodelist_path, options.selection);
  // With --quiet nothing goes to standard output: problems go to standard error.
  std::FILE* out = options.quiet ? stderr : stdout;
  // Only the listing is capped; the totals and the exit code below go by all problems.
  std::size_t shown = std::min(r.problems.size(), platform::kProblemsShown);
  for (std::size_t i = 0; i < shown; ++i) {
    const Problem& p = r.problems[i];
    if (options.json) {
      std::vector<std::pair<std::string, std::string>> m = {{"file", JsonString(p.file)}};
      if (p.line > 0) m.emplace_back("line", std::to_string(p.line));
      m.emplace_back("problem", JsonString(p.message));
      std::fprintf(out, "%s\n", JsonObject(m).c_str());
    } else {
      std::fprintf(out, "%s\n", ProblemText(p).c_str());
    }
  }
  std::size_t more = r.problems.size() - shown;
  if (options.json) {
    std::fprintf(out, "%s\n", JsonObject({{"index", JsonString(s.index_path)},
                                          {"nodelist", JsonString(s.nodelist_path)},
                                          {"records", std::to_string(r.records)},
                                          {"entry_lines", std::to_string(r.entry_lines)},
                                          {"selected", std::to_string(r.selected)},
                                          {"crc", std::to_string(r.crc)},
                                          {"problems", std::to_string(r.problems.size())},
                                          {"ok", r.problems.empty() ? "true" : "false"}})
                                  .c_str());
  } else if (r.problems.empty()) {
    // Under a selection that takes 120 of 300 entries this reads "the 120 selected of 300 entry
    // lines".
    const std::string lines = r.selected == r.entry_lines
                                  ? Count(r.entry_lines, "entry line")
                                  : "the " + std::to_string(r.selected) + " selected of " +
                                        Count(r.entry_lines, "entry line");
    if (!options.quiet)
      std::fprintf(out, "%s and %s agree: %s, %s, CRC %s correct\n", index.c_str(), nodelist_name.c_str(),
                   Count(r.records, "record").c_str(), lines.c_str(), formats::CrcText(r.crc).c_str());
  } else {
    if (more > 0) std::fprintf(out, "... and %zu more problems\n", more);
    std::fprintf(out, "%s in %s and %s (%s for %s selected)\n", Count(static_cast<int64_t>(r.problems.size()), "problem").c_str(),
                 index.c_str(), nodelist_name.c_str(), Count(r.records, "record").c_str(),
                 Count(r.selected, "entry line").c_str());
  }
  // Problems found end in kExitNotFound, which keeps kExitError for a check that could not be
  // carried out.
  return r.problems.empty() ? kExitOk : kExitNotFound;
}

}  // namespace nodelookup
