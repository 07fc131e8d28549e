// Fuzz target: writing difference files (formats/nodediff_write.h). The
// input is an old list, a NUL byte and a new list, both brought into the
// in-memory form as nodecoord does. The difference file made from the one
// to the other starts with the old list's first line, holds no Ctrl-Z and
// no count outside 1 to 32767, adds up to both lists' lines, and applied
// to the old list (formats/nodediff.h) gives the new list exactly; the
// same with the lists the other way round.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/nodediff.h"
#include "formats/nodediff_write.h"
#include "formats/nodelist_crc.h"
#include "fuzz/fuzz_support.h"

namespace {

void CheckRoundTrip(std::string_view old_list, std::string_view new_list) {
  const formats::MadeDiff made = formats::MakeNodediff(old_list, new_list);
  FUZZ_CHECK(made.text.find('\x1a') == std::string::npos);
  FUZZ_CHECK(formats::FirstLine(made.text) == formats::FirstLine(old_list));
  FUZZ_CHECK(made.copied + made.dropped == formats::CountLines(old_list));
  FUZZ_CHECK(made.copied + made.added == formats::CountLines(new_list));
  const formats::DiffResult r = formats::ApplyNodediff(old_list, made.text);
  FUZZ_CHECK(r.fault == formats::DiffFault::kNone);
  FUZZ_CHECK(formats::Join(r.list) == new_list);
  // Every command line: a letter and a count of 1 to 32767.
  std::string_view text = made.text;
  text.remove_prefix(text.find('\n') + 1);
  std::size_t commands = 0;
  while (!text.empty()) {
    const std::string_view line = text.substr(0, text.find("\r\n"));
    text.remove_prefix(line.size() + 2);
    FUZZ_CHECK(line.size() >= 2 && (line[0] == 'A' || line[0] == 'C' || line[0] == 'D'));
    std::size_t n = 0;
    for (char c : line.substr(1)) {
      FUZZ_CHECK(c >= '0' && c <= '9');
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    FUZZ_CHECK(n >= 1 && n <= formats::kMaxDiffCount && line[1] != '0');
    ++commands;
    for (std::size_t k = 0; line[0] == 'A' && k < n; ++k) text.remove_prefix(text.find('\n') + 1);
  }
  FUZZ_CHECK(commands == made.commands);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  std::string old_storage, new_storage;
  const std::string_view old_list = formats::NormalizeLines(input.substr(0, nul), &old_storage);
  const std::string_view new_list = formats::NormalizeLines(
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1), &new_storage);
  CheckRoundTrip(old_list, new_list);
  CheckRoundTrip(new_list, old_list);
  return 0;
}
