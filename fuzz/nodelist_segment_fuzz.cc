// Fuzz target: nodelist segments (formats/nodelist_segment.h). The input is
// an address, a NUL byte, a segment, a NUL byte and a list; the segment and
// the list are brought into the in-memory form as nodecoord does. A
// segment that reads as one carries the CRC of its lines; merged into the
// list, it gives a list whose CRC matches its first line where that line
// carries one. A branch that the address names, cut out, reads back as a
// segment of the same branch, and merged back gives the list again, its
// CRC made right.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/nodediff.h"
#include "formats/nodelist_crc.h"
#include "formats/nodelist_segment.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto next = [&input] {
    const std::size_t nul = input.find('\0');
    const std::string_view part = input.substr(0, nul);
    input.remove_prefix(nul == std::string_view::npos ? input.size() : nul + 1);
    return part;
  };
  const std::string_view address_text = next();
  std::string segment_storage, list_storage;
  const std::string_view segment = formats::NormalizeLines(next(), &segment_storage);
  const std::string_view list = formats::NormalizeLines(next(), &list_storage);

  const formats::Segment read = formats::ReadSegment(segment);
  if (read.fault.empty()) {
    FUZZ_CHECK(formats::HeaderCrc(formats::FirstLine(segment)) == formats::Crc16Update(0, read.body));
    if (const std::optional<formats::Branch> b = formats::FindBranch(list, read.address)) {
      const std::string merged = formats::MergeSegment(list, *b, read.body);
      const std::optional<uint16_t> crc = formats::HeaderCrc(formats::FirstLine(merged));
      FUZZ_CHECK(crc.has_value() == formats::HeaderCrc(formats::FirstLine(list)).has_value());
      if (crc) FUZZ_CHECK(*crc == formats::NodelistBodyCrc(merged));
    }
  }

  const std::optional<formats::BranchAddress> address = formats::ParseBranchAddress(address_text);
  if (!address) return 0;
  FUZZ_CHECK(!formats::BranchName(*address).empty());
  const std::optional<formats::Branch> b = formats::FindBranch(list, *address);
  if (!b) return 0;
  FUZZ_CHECK(b->begin > 0 && b->begin < b->end && b->end <= list.size() && b->lines >= 1);
  const std::string cut = formats::MakeSegment(list, *b, 3);
  const formats::Segment again = formats::ReadSegment(cut);
  FUZZ_CHECK(again.fault.empty());
  FUZZ_CHECK(again.body == list.substr(b->begin, b->end - b->begin));
  const std::optional<formats::Branch> found = formats::FindBranch(list, again.address);
  FUZZ_CHECK(found && found->begin == b->begin && found->end == b->end);
  const std::string merged = formats::MergeSegment(list, *found, again.body);
  const std::string_view first = formats::FirstLine(list);
  FUZZ_CHECK(merged == formats::WithHeaderCrc(first, formats::NodelistBodyCrc(list)) + "\r\n" +
                           std::string(list.substr(list.find('\n') + 1)));
  return 0;
}
