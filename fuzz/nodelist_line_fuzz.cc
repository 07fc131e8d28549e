// Fuzz target: the nodelist line reader of formats/nodelist.h. The input is
// taken as lines (cut at carriage returns and line feeds); each line is
// split into the walk's fields, its keyword classified, its number
// converted and the walk moved on, its eight fields split and its flags
// parsed, and every answer is checked against a plain reading of the same
// line and against what must hold whatever the line holds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodelist.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace {

// Field k of the walk (1-based) as a plain reading takes it: between comma
// k - 1 and comma k, trimmed; empty with fewer than k commas.
std::string_view PlainField(std::string_view line, int k) {
  std::size_t begin = 0;
  for (int i = 1; i < k; ++i) {
    const std::size_t comma = line.find(',', begin);
    if (comma == std::string_view::npos) return {};
    begin = comma + 1;
  }
  const std::size_t end = line.find(',', begin);
  if (end == std::string_view::npos) return {};
  return platform::TrimView(line.substr(begin, end - begin));
}

// Whether view lies inside line.
bool Inside(std::string_view view, std::string_view line) {
  return view.empty() || (view.data() >= line.data() && view.data() + view.size() <= line.data() + line.size());
}

void CheckScanFields(std::string_view line) {
  const formats::ScanFields f = formats::SplitScanFields(line);
  FUZZ_CHECK(Inside(f.keyword, line) && Inside(f.number, line) && Inside(f.phone, line));
  FUZZ_CHECK(f.keyword == PlainField(line, 1));
  FUZZ_CHECK(f.number == PlainField(line, 2));
  FUZZ_CHECK(f.phone == PlainField(line, 6));

  // The keyword as the table names it, upper-cased the slow way.
  const std::string upper = platform::UpperCase(f.keyword);
  uint8_t type = formats::kNotAnEntry;
  for (int t = 0; t < formats::kEntryTypeCount; ++t)
    if (upper == formats::kEntryKeywords[t]) type = static_cast<uint8_t>(t);
  FUZZ_CHECK(formats::KeywordEntryType(f.keyword) == type);

  const platform::ParsedNumber fast = formats::ConvertEntryNumber(f.number);
  const platform::ParsedNumber slow = platform::ParseNumber(platform::UpperCase(f.number));
  FUZZ_CHECK(fast.fault == slow.fault);
  FUZZ_CHECK(fast.fault != 0 || fast.value == slow.value);
}

void CheckWalk(formats::NodelistWalk& walk, std::string_view line) {
  if (formats::IsCommentLine(line)) return;
  const formats::ScanFields f = formats::SplitScanFields(line);
  const uint8_t type = formats::KeywordEntryType(f.keyword);
  const formats::NodelistWalk before = walk;
  const bool entry = formats::WalkLine(walk, type, f.number);
  const bool zone_counted = type == formats::kZoneEntry && before.zone < formats::kMaxZoneOrdinal;
  FUZZ_CHECK(walk.zone == before.zone + (zone_counted ? 1 : 0));
  FUZZ_CHECK(!entry || type < formats::kEntryTypeCount);
  FUZZ_CHECK(entry == (type != formats::kNotAnEntry && formats::ConvertEntryNumber(f.number).fault == 0));
  if (!entry) {
    formats::NodelistWalk same = before;
    same.zone = walk.zone;
    FUZZ_CHECK(walk.net == same.net && walk.node == same.node && walk.region == same.region &&
               walk.hub == same.hub && walk.zone_number == same.zone_number);
    return;
  }
  const uint16_t value = static_cast<uint16_t>(formats::ConvertEntryNumber(f.number).value);
  if (formats::IsNodeLevel(type)) {
    FUZZ_CHECK(walk.node == value && walk.net == before.net);
  } else {
    FUZZ_CHECK(walk.net == value && walk.node == 0 && walk.hub == 0);
  }
}

void CheckLine(std::string_view line) {
  const formats::NodelistLine f = formats::SplitNodelistLine(line);
  std::size_t commas = 0;
  for (char c : line) commas += c == ',';
  // The fields and the flags hold the line's bytes, underscores as blanks,
  // and the commas between the first eight fields.
  const std::string* parts[] = {&f.keyword, &f.number, &f.system, &f.location, &f.sysop, &f.phone, &f.speed};
  std::string joined;
  for (std::size_t i = 0; i < 7; ++i) {
    FUZZ_CHECK(parts[i]->find(',') == std::string::npos);
    if (i > 0 && i <= commas) joined += ',';
    joined += *parts[i];
  }
  if (commas >= 7) joined += "," + f.flags;
  std::string blanked(line);
  for (std::size_t i = 0, field = 0; i < blanked.size(); ++i) {
    if (blanked[i] == ',') ++field;
    if (field >= 2 && field <= 4 && blanked[i] == '_') blanked[i] = ' ';
  }
  FUZZ_CHECK(joined == blanked);

  // The flags as a plain reading takes them: the pieces between commas,
  // empty ones passed over, a "U" piece making the rest user flags.
  std::vector<formats::NodelistFlag> want;
  bool user = false;
  std::string_view rest = f.flags;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (piece.empty()) continue;
    if (piece == "U") {
      user = true;
      continue;
    }
    formats::NodelistFlag flag;
    flag.user = user || (piece[0] == 'U' && piece.size() > 1 && piece.find(':') == std::string_view::npos);
    if (flag.user && !user) piece.remove_prefix(1);
    const std::size_t colon = piece.find(':');
    flag.name = std::string(piece.substr(0, colon));
    flag.has_value = colon != std::string_view::npos;
    if (flag.has_value) flag.value = std::string(piece.substr(colon + 1));
    want.push_back(flag);
  }
  const std::vector<formats::NodelistFlag> got = formats::ParseFlags(f.flags);
  FUZZ_CHECK(got.size() == want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    FUZZ_CHECK(got[i].name == want[i].name && got[i].value == want[i].value);
    FUZZ_CHECK(got[i].has_value == want[i].has_value && got[i].user == want[i].user);
    FUZZ_CHECK(got[i].name.find(':') == std::string::npos && got[i].name.find(',') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  formats::NodelistWalk walk;
  std::size_t pos = 0;
  while (pos <= input.size()) {
    std::size_t end = input.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(pos, end - pos);
    CheckScanFields(line);
    CheckScanFields(line.substr(0, formats::kNodelistLineKept));
    CheckWalk(walk, line.substr(0, formats::kNodelistLineKept));
    CheckLine(line);
    pos = end + 1;
  }
  return 0;
}
