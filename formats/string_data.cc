/*
 * Converts a slot directory to and from its bytes at the front of a data file, and cuts string
 * bodies out of a whole file. A reader calls DirectoryOfFile first, then hands its result and the
 * same bytes to SlotBody, whose view is good only while those bytes live.
 */
#include "formats/string_data.h"

#include "platform/endian.h"

namespace formats {

std::string DataFileName(std::string_view group) { return std::string(group) + kDataFileExtension; }

void EncodeDirectory(const SlotDirectory& d, unsigned char* out) {
  platform::Put16(out, d.count);
  for (int k = 1; k <= kSlotCount; ++k) {
    unsigned char* e = out + SlotEntryAt(k);
    const SlotEntry& s = d.slots[k - 1];
    platform::Put32(e + kSlotBodyOffsetAt, static_cast<uint32_t>(s.offset));
    platform::Put16(e + kSlotLengthAt, s.length);
    e[kSlotFlagsAt] = s.flags;
  }
}

SlotDirectory DecodeDirectory(const unsigned char* in) {
  SlotDirectory d;
  // The count is kept as read but does not steer the loop, which goes through kSlotCount entries
  // whatever it says.
  d.count = platform::Get16(in);
  for (int k = 1; k <= kSlotCount; ++k) {
    const unsigned char* e = in + SlotEntryAt(k);
    SlotEntry& s = d.slots[k - 1];
    s.offset = static_cast<int32_t>(platform::Get32(e + kSlotBodyOffsetAt));
    s.length = platform::Get16(e + kSlotLengthAt);
    s.flags = e[kSlotFlagsAt];
  }
  return d;
}

std::optional<SlotDirectory> DirectoryOfFile(std::string_view data) {
  if (data.size() < static_cast<std::size_t>(kDirectorySize)) return std::nullopt;
  return DecodeDirectory(reinterpret_cast<const unsigned char*>(data.data()));
}

std::optional<std::string_view> SlotBody(std::string_view data, const SlotDirectory& d, int slot) {
  if (slot < 1 || slot > kSlotCount) return std::nullopt;
  const SlotEntry& e = d.slots[slot - 1];
  if (e.offset <= 0) return std::nullopt;
  auto at = static_cast<std::size_t>(e.offset);
  // Testing at first keeps the unsigned subtraction from wrapping. In a file of 1650 bytes, offset
  // 1647 leaves 3, so length 3 passes and 4 does not.
  if (at > data.size() || data.size() - at < e.length) return std::nullopt;
  return data.substr(at, e.length);
}

}  // namespace formats
