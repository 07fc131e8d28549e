// Fuzz target: nodelist difference files. The input is an old list, a NUL
// byte and a difference file, both brought into the in-memory form as the
// update does. ApplyNodediff must give what a plain model over vectors of
// lines gives (the same fault at the same line, or the same new list and
// line count); the new list's CRC must not depend on where its pieces
// break; the in-memory form must be kept as it is; and a difference file
// made from the old list to the second text taken as a list must give that
// list exactly.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodelist_crc.h"
#include "fuzz/fuzz_support.h"
#include "formats/nodediff.h"

namespace {

using formats::DiffFault;

// The lines of a text in the in-memory form, each with its CR LF.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t lf = text.find('\n', pos);
    lines.push_back(text.substr(pos, lf + 1 - pos));
    pos = lf + 1;
  }
  return lines;
}

std::string_view WithoutEnd(std::string_view line) { return line.substr(0, line.size() - 2); }

bool ModelCommand(std::string_view line, char* op, std::size_t* count) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (line.size() < 2 || line.size() > 10 || (line[0] != 'A' && line[0] != 'C' && line[0] != 'D')) return false;
  *count = 0;
  for (char c : line.substr(1)) {
    if (c < '0' || c > '9') return false;
    *count = *count * 10 + static_cast<std::size_t>(c - '0');
  }
  *op = line[0];
  return true;
}

struct Model {
  formats::DiffFault fault = formats::DiffFault::kNone;
  std::size_t line = 0;
  std::string list;
  std::size_t lines = 0;
};

Model ApplyModel(std::string_view old_list, std::string_view diff) {
  const std::vector<std::string_view> a = SplitLines(old_list), d = SplitLines(diff);
  Model m;
  if (d.empty() || WithoutEnd(d[0]) != formats::FirstLine(old_list)) {
    m.fault = formats::DiffFault::kFirstLine;
    m.line = 1;
    return m;
  }
  std::size_t at = 0;
  std::size_t i = 1;
  for (; i < d.size(); ++i) {
    char op = 0;
    std::size_t count = 0;
    if (!ModelCommand(WithoutEnd(d[i]), &op, &count)) return {formats::DiffFault::kBadCommand, i + 1, "", 0};
    if (op == 'A') {
      if (count > d.size() - i - 1) return {formats::DiffFault::kPastDiffEnd, i + 1, "", 0};
      for (std::size_t k = 1; k <= count; ++k) m.list += d[i + k];
      m.lines += count;
      i += count;
      continue;
    }
    if (count > a.size() - at) return {formats::DiffFault::kPastOldEnd, i + 1, "", 0};
    for (std::size_t k = 0; op == 'C' && k < count; ++k) m.list += a[at + k];
    if (op == 'C') m.lines += count;
    at += count;
  }
  if (at != a.size()) return {formats::DiffFault::kOldLeftOver, i, "", 0};
  return m;
}

// A difference file from a to b: the common first and last lines copied,
// the ones between dropped and added, in commands of at most 99 lines.
std::string MakeDiff(std::string_view a_text, std::string_view b_text) {
  const std::vector<std::string_view> a = SplitLines(a_text), b = SplitLines(b_text);
  std::size_t pre = 0;
  while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
  std::size_t post = 0;
  while (post < a.size() - pre && post < b.size() - pre && a[a.size() - 1 - post] == b[b.size() - 1 - post]) ++post;
  std::string diff = std::string(formats::FirstLine(a_text)) + "\r\n";
  auto command = [&](char op, std::size_t n) {
    if (n > 0) diff += op + std::to_string(n) + "\r\n";
  };
  command('C', pre);
  command('D', a.size() - pre - post);
  command('A', b.size() - pre - post);
  for (std::size_t k = pre; k < b.size() - post; ++k) diff += b[k];
  command('C', post);
  return diff;
}

void CheckApplied(std::string_view old_list, std::string_view diff) {
  formats::DiffResult r = formats::ApplyNodediff(old_list, diff);
  Model m = ApplyModel(old_list, diff);
  FUZZ_CHECK(r.fault == m.fault);
  FUZZ_CHECK(r.fault == formats::DiffFault::kNone || r.diff_line == m.line);
  FUZZ_CHECK((r.fault == formats::DiffFault::kNone) == formats::DescribeFault(r).empty());
  if (r.fault != formats::DiffFault::kNone) return;
  const std::string joined = formats::Join(r.list);
  FUZZ_CHECK(joined == m.list);
  FUZZ_CHECK(r.lines == m.lines && formats::CountLines(joined) == r.lines);
  formats::ListCheck pieces = formats::CheckList(r.list, r.lines);
  formats::ListCheck whole = formats::CheckList({joined}, r.lines);
  FUZZ_CHECK(pieces.crc == whole.crc && pieces.header_crc == whole.header_crc);
  if (!joined.empty()) FUZZ_CHECK(whole.crc == formats::NodelistBodyCrc(joined));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  std::string old_storage, diff_storage;
  const std::string_view old_list = formats::NormalizeLines(input.substr(0, nul), &old_storage);
  const std::string_view diff = formats::NormalizeLines(
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1), &diff_storage);
  for (std::string_view text : {old_list, diff}) {
    std::string again;
    FUZZ_CHECK(formats::NormalizeLines(text, &again).data() == text.data());
    FUZZ_CHECK(text.empty() || text.substr(text.size() - 2) == "\r\n");
    FUZZ_CHECK(text.find('\x1a') == std::string_view::npos);
  }
  const int day = formats::HeaderDay(formats::FirstLine(diff));
  FUZZ_CHECK(day >= 0 && day <= 366);
  CheckApplied(old_list, diff);
  // The second text taken as the new list.
  const std::string made = MakeDiff(old_list, diff);
  formats::DiffResult r = formats::ApplyNodediff(old_list, made);
  FUZZ_CHECK(r.fault == formats::DiffFault::kNone);
  FUZZ_CHECK(formats::Join(r.list) == diff);
  // The day of the list it makes, read from its first commands alone.
  FUZZ_CHECK(formats::NewListDay(made) == (diff.empty() ? 0 : formats::HeaderDay(formats::FirstLine(diff))));
  const int new_day = formats::NewListDay(diff);
  FUZZ_CHECK(new_day >= 0 && new_day <= 366);
  return 0;
}
