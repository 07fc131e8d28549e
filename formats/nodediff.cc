/*
 * Brings raw text to the CR LF form, applies a difference file to an old list, and checks the list
 * that results. Normalizing has to come first, since ApplyNodediff finds lines by their line feeds
 * and cuts two bytes off each command line. It moves one cursor through each input and gathers
 * views into both, so the two texts must outlive the pieces in the DiffResult. CheckList then
 * carries the CRC from piece to piece without joining them. Failures come back as values, which
 * the Describe functions turn into message text.
 */
#include "formats/nodediff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "formats/nodelist_crc.h"
#include "platform/cmdline.h"
#include "platform/lineends.h"
#include "platform/text.h"

namespace formats {
namespace {

#if defined(__SSE2__)
// Which of 64 bytes are CR and which LF, a bit each, the first byte lowest.
struct BlockMasks {
  uint64_t cr, lf;
};
BlockMasks MasksOf(const char* p) {
  return {platform::ByteMask64(p, p + 64, '\r'), platform::ByteMask64(p, p + 64, '\n')};
}
#endif

// True when in [begin, end) of text every LF follows a CR and every CR
// stands before an LF: the parts of a text looked at one by one agree with
// the check of the whole.
bool IsNormalizedPart(std::string_view text, std::size_t begin, std::size_t end) {
  const char* base = text.data();
  std::size_t pos = begin;
#if defined(__SSE2__)
  // Sixty-four bytes at a time: the CRs moved on by one byte (the one
  // before the block carried in) stand just where the LFs do.
  uint64_t carry = begin > 0 && base[begin - 1] == '\r' ? 1 : 0;
  for (; end - pos >= 64; pos += 64) {
    const BlockMasks m = MasksOf(base + pos);
    // A CR at byte 5 shifts to bit 6 and must meet an LF there. A CR at byte 63 falls out of the
    // shift and returns as the carry, to meet bit 0 of the next block.
    if (((m.cr << 1) | carry) != m.lf) return false;
    carry = m.cr >> 63;
  }
#endif
  // The bytes left over are searched once for each end. An LF looks back and a CR looks ahead,
  // past the part's own bounds if need be, so a pair split between two parts is still seen whole.
  for (char c : {'\n', '\r'}) {
    const char* p = base + pos;
    const char* stop = base + end;
    while (p < stop) {
      const char* at = static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(stop - p)));
      if (at == nullptr) break;
      const std::size_t at_pos = static_cast<std::size_t>(at - base);
      if (c == '\n' ? at_pos == 0 || base[at_pos - 1] != '\r' : at_pos + 1 >= text.size() || base[at_pos + 1] != '\n')
        return false;
      p = at + 1;
    }
  }
#if defined(__SSE2__)
  // A CR that ends the last block stands before an LF.
  if (carry != 0 && (pos == text.size() || base[pos] != '\n')) return false;
#endif
  return true;
}

// The end of the n lines that start at pos (each ended with LF), or npos
// when fewer are left.
std::size_t SkipLines(std::string_view text, std::size_t pos, std::size_t n) {
  const std::size_t past = platform::PassLineFeeds(text.substr(pos), n);
  // The count is from pos, so pos is added back; npos must pass through as it is, or the sum would
  // wrap to a false position.
  return past == std::string_view::npos ? past : pos + past;
}

// A command line: A, C or D and a decimal count, blanks after it allowed.
bool ParseCommand(std::string_view line, char* op, std::size_t* count) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  // A letter and at most nine digits: the count stays at or below 999999999, which fits the 32
  // bits of DiffRun::count.
  if (line.size() < 2 || line.size() > 10) return false;
  if (line[0] != 'A' && line[0] != 'C' && line[0] != 'D') return false;
  std::size_t n = 0;
  for (char c : line.substr(1)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  *op = line[0];
  *count = n;
  return true;
}

// Keeps a command of the difference file for the change report.
void NoteRun(DiffResult* r, char op, std::size_t count, std::size_t diff_pos) {
  r->runs.push_back({op, static_cast<uint32_t>(count), op == 'A' ? diff_pos : 0});
}

// Starts from a fresh result, so pieces, line counts and runs gathered before the fault do not
// reach the caller.
DiffResult Fault(DiffFault fault, std::size_t line, std::string_view text) {
  DiffResult r;
  r.fault = fault;
  r.diff_line = line;
  r.command = std::string(text);
  return r;
}

}  // namespace

std::string_view NormalizeLines(std::string_view raw, std::string* storage) {
  bool every_crlf = false;
  raw = raw.substr(0, platform::CrLfLinesBefore(raw, platform::kCtrlZ, &every_crlf));
  if (every_crlf) return raw;
  std::string& out = *storage;
  out.clear();
  // Leaves room for one added byte in sixteen and for the end of an unended last line; a text of
  // shorter lines just makes the string grow.
  out.reserve(raw.size() + raw.size() / 16 + 2);
  std::size_t pos = 0;
  while (pos < raw.size()) {
    std::size_t end = raw.find_first_of("\r\n", pos);
    // A last line without an end runs to the end of the text and is still given its CR LF.
    if (end == std::string::npos) end = raw.size();
    out.append(raw, pos, end - pos);
    out += "\r\n";
    pos = end;
    // CR, LF or CR LF each count as one end. In "a\r\r\nb" the first CR ends "a" and the CR LF
    // after it ends an empty line.
    if (pos < raw.size() && raw[pos] == '\r') ++pos;
    if (pos < raw.size() && raw[pos] == '\n') ++pos;
  }
  return out;
}

std::string_view NormalizeLines(std::string_view raw, std::string* storage, int threads) {
  // Fewer bytes than this to a thread are not worth starting it.
  constexpr std::size_t kBytesPerThread = std::size_t{4} << 20;
  // With 10 MiB and four threads this gives two parts; a thread count of zero or less is taken as
  // one.
  const std::size_t parts =
      std::clamp<std::size_t>(raw.size() / kBytesPerThread, 1, static_cast<std::size_t>(std::max(threads, 1)));
  if (parts == 1) return NormalizeLines(raw, storage);
  const std::string_view text = raw.substr(0, raw.find(platform::kCtrlZ));
  // One char to a part, not vector<bool>, whose packed bits would have the threads writing to the
  // same byte.
  std::vector<char> good(parts, 0);
  std::vector<std::thread> workers;
  for (std::size_t p = 0; p < parts; ++p)
    workers.emplace_back(
        [&, p] { good[p] = IsNormalizedPart(text, text.size() * p / parts, text.size() * (p + 1) / parts); });
  for (std::thread& w : workers) w.join();
  // The parts check only that CRs and LFs pair up, so "a\r\nb" passes them all; the last line's
  // end has to be looked for here.
  if (text.ends_with('\n') && std::all_of(good.begin(), good.end(), [](char g) { return g != 0; })) return text;
  return NormalizeLines(raw, storage);
}

std::size_t CountLines(std::string_view text) { return platform::CountLineFeeds(text); }

std::string Join(const Pieces& pieces) {
  std::size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : pieces) out.append(p);
  return out;
}

DiffResult ApplyNodediff(std::string_view old_list, std::string_view diff) {
  // Passes the header line; an empty difference file has no line feed and so fails here.
  std::size_t diff_pos = SkipLines(diff, 0, 1);
  if (diff_pos == std::string_view::npos || formats::FirstLine(diff) != formats::FirstLine(old_list))
    return Fault(DiffFault::kFirstLine, 1, formats::FirstLine(diff));
  DiffResult r;
  std::size_t old_pos = 0;
  std::size_t line_no = 1;
  while (diff_pos < diff.size()) {
    ++line_no;
    std::size_t line_end = SkipLines(diff, diff_pos, 1);
    std::string_view line = diff.substr(diff_pos, line_end - diff_pos - 2);
    diff_pos = line_end;
    char op = 0;
    std::size_t count = 0;
    if (!ParseCommand(line, &op, &count)) return Fault(DiffFault::kBadCommand, line_no, line);
    // Noted before the count is checked, which does no harm: a count that runs too far returns a
    // fresh result. diff_pos already stands at the first added line.
    NoteRun(&r, op, count, diff_pos);
    if (op == 'A') {
      std::size_t end = SkipLines(diff, diff_pos, count);
      if (end == std::string_view::npos) return Fault(DiffFault::kPastDiffEnd, line_no, line);
      // "A0" makes no piece.
      if (end > diff_pos) r.list.push_back(diff.substr(diff_pos, end - diff_pos));
      r.lines += count;
      diff_pos = end;
      line_no += count;
      continue;
    }
    std::size_t end = SkipLines(old_list, old_pos, count);
    if (end == std::string_view::npos) return Fault(DiffFault::kPastOldEnd, line_no, line);
    if (op == 'C' && end > old_pos) {
      // Copies of neighbouring old lines make one piece.
      if (!r.list.empty() && r.list.back().data() + r.list.back().size() == old_list.data() + old_pos)
        r.list.back() = std::string_view(r.list.back().data(), r.list.back().size() + (end - old_pos));
      else
        r.list.push_back(old_list.substr(old_pos, end - old_pos));
      r.lines += count;
    }
    // C and D both use up old lines; only C puts them in the new list. After a D the next copy no
    // longer touches the last piece, so it starts a new one.
    old_pos = end;
  }
  // With five old lines, "C3" and "D1" leave the fifth unused, which is a fault.
  if (old_pos != old_list.size()) return Fault(DiffFault::kOldLeftOver, line_no, "");
  return r;
}

std::string DescribeFault(const DiffResult& r) {
  std::string at = "line " + platform::NumberText(static_cast<long long>(r.diff_line));
  switch (r.fault) {
    case DiffFault::kNone:
      return "";
    case DiffFault::kFirstLine:
      return "its first line is not the list's first line";
    case DiffFault::kBadCommand:
      return at + ", " + platform::Quoted(r.command) + ", is not a command (A, C or D and a count)";
    case DiffFault::kPastOldEnd:
      return at + ", " + platform::Quoted(r.command) + ", runs past the end of the old list";
    case DiffFault::kPastDiffEnd:
      return at + ", " + platform::Quoted(r.command) + ", adds more lines than the file holds";
    case DiffFault::kOldLeftOver:
      return "the commands end before the old list does";
  }
  return "";
}

ListCheck CheckList(const Pieces& list, std::size_t lines) {
  ListCheck c;
  c.lines = lines;
  // Every piece is of whole lines: the first line lies in the first piece.
  std::size_t first = 0;
  while (first < list.size() && list[first].empty()) ++first;
  // With no text header_crc stays unset, so Ok() is false for an empty list.
  if (first == list.size()) return c;
  // Only this piece is searched for the first line; the later ones just continue its CRC, so their
  // order matters.
  c.crc = formats::NodelistBodyCrc(list[first]);
  for (std::size_t i = first + 1; i < list.size(); ++i) c.crc = formats::Crc16Update(c.crc, list[i]);
  c.first_line = formats::FirstLine(list[first]);
  c.header_crc = formats::HeaderCrc(c.first_line);
  c.header_day = HeaderDay(c.first_line);
  return c;
}

std::string DescribeCheckFault(const ListCheck& c) {
  if (c.Ok()) return "";
  if (c.header_crc) return "the first line says " + formats::CrcText(*c.header_crc);
  if (c.lines == 0 && c.first_line.empty()) return "it is empty";
  std::string_view line = c.first_line;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  // The last colon counts, as the header's text may hold others before the CRC.
  const std::size_t colon = line.rfind(':');
  if (colon == std::string_view::npos) return "the first line carries no CRC";
  std::string_view field = line.substr(colon + 1);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  return "the CRC field of the first line, " + platform::Quoted(field) +
         ", is not a CRC of five digits (00000 to 65535)";
}

int HeaderDay(std::string_view first_line) {
  std::string upper = platform::UpperCase(first_line);
  std::size_t at = upper.find("DAY NUMBER");
  if (at == std::string::npos) return 0;
  // Ten is the length of "DAY NUMBER"; the search runs on an upper-case copy, so the header's own
  // case does not matter.
  std::size_t pos = at + 10;
  while (pos < upper.size() && upper[pos] == ' ') ++pos;
  int day = 0;
  std::size_t digits = 0;
  while (pos < upper.size() && digits < 3 && upper[pos] >= '0' && upper[pos] <= '9') {
    day = day * 10 + (upper[pos++] - '0');
    ++digits;
  }
  // "400" is read in full and then refused as past 366.
  return digits > 0 && day >= 1 && day <= 366 ? day : 0;
}

int NewListDay(std::string_view diff) {
  // Takes lines off the front of diff, which is this function's own view; the caller's is not
  // moved.
  auto next_line = [&diff](std::string_view* line) {
    std::size_t end = diff.find("\r\n");
    if (end == std::string_view::npos) return false;
    *line = diff.substr(0, end);
    diff.remove_prefix(end + 2);
    return true;
  };
  std::string_view first, command;
  if (!next_line(&first)) return 0;
  bool dropped = false;  // the old list's first line is dropped
  while (next_line(&command)) {
    const std::string_view count = command.size() > 1 ? command.substr(1) : std::string_view();
    // The count must be digits and not all zeros: "A0" or "D0" would leave open which line comes
    // first. An empty command also stops here, before command[0] is read.
    if (count.empty() || count.find_first_not_of("0123456789") != std::string_view::npos ||
        count.find_first_not_of('0') == std::string_view::npos)
      return 0;
    if (command[0] == 'D') {
      dropped = true;
    } else if (command[0] == 'C') {
      // With nothing dropped, the copy begins with the old first line, which the difference file
      // repeats as its own. After a drop it begins with an old line whose text is not in diff.
      return dropped ? 0 : HeaderDay(first);
    } else if (command[0] == 'A') {
      std::string_view added;
      // After "D20" and "A20", the line that follows heads the new list, and its day is the
      // answer.
      return next_line(&added) ? HeaderDay(added) : 0;
    } else {
      return 0;
    }
  }
  return 0;
}

}  // namespace formats
