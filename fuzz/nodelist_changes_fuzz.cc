// Fuzz target: what changed between two nodelists
// (formats/nodelist_changes.h). The input is two lists, cut at its first NUL
// byte (at its middle when it holds none). A list against itself has no
// change; the changes of two come in address order, are counted as told,
// each changed entry with something that changed; the text has no line
// over 80 columns and no control byte but its line ends; the JSON Lines
// are one object a line.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/nodelist_changes.h"
#include "fuzz/fuzz_support.h"

namespace {

void CheckText(const std::string& text) {
  std::size_t columns = 0;
  for (unsigned char c : text) {
    if (c == '\n') {
      columns = 0;
      continue;
    }
    FUZZ_CHECK(c >= 32 && c != 127);
    columns += (c & 0xC0) != 0x80;
    FUZZ_CHECK(columns <= 80);
  }
}

void CheckJson(const std::string& json) {
  std::size_t pos = 0;
  while (pos < json.size()) {
    const std::size_t end = json.find('\n', pos);
    FUZZ_CHECK(end != std::string::npos && end > pos);
    FUZZ_CHECK(json[pos] == '{' && json[end - 1] == '}');
    for (std::size_t i = pos; i < end; ++i) FUZZ_CHECK(static_cast<unsigned char>(json[i]) >= 32);
    pos = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\0');
  const std::string_view a = input.substr(0, cut == std::string_view::npos ? size / 2 : cut);
  const std::string_view b = input.substr(cut == std::string_view::npos ? size / 2 : cut + 1);

  const formats::NodelistChanges same = formats::CompareNodelists(a, a);
  FUZZ_CHECK(same.changes.empty() && same.new_count == 0 && same.gone_count == 0 && same.changed_count == 0);

  const formats::NodelistChanges c = formats::CompareNodelists(a, b);
  int64_t counted[3] = {};
  for (std::size_t i = 0; i < c.changes.size(); ++i) {
    const formats::EntryChange& e = c.changes[i];
    FUZZ_CHECK(i == 0 || c.changes[i - 1].address < e.address);
    ++counted[static_cast<int>(e.kind)];
    if (e.kind == formats::ChangeKind::kChanged)
      FUZZ_CHECK(!e.fields.empty() || !e.added.empty() || !e.removed.empty());
    FUZZ_CHECK((e.kind == formats::ChangeKind::kNew) == (e.old_line == 0));
    FUZZ_CHECK((e.kind == formats::ChangeKind::kGone) == (e.new_line == 0));
  }
  FUZZ_CHECK(counted[0] == c.new_count && counted[1] == c.gone_count && counted[2] == c.changed_count);
  FUZZ_CHECK(c.duplicate_addresses <= static_cast<int64_t>(c.duplicates.size()));
  CheckText(formats::ChangeLines(c, "OLD\x1b", "NEW"));
  CheckJson(formats::ChangeJsonLines(c, "OLD", "NEW\x01"));
  return 0;
}
