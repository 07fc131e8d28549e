// The string data file of a string group (MSTRMSG.DAT and the others),
// written by STRCOMP and read by the board's programs: a 2-byte slot count
// (always 235), a directory of 235 seven-byte slot entries (body offset 32
// bits signed, length 16 bits, flags 8 bits, little-endian), 1647 bytes in
// all, then the string bodies back to back. The format is documented in
// docs/string_data_file.md; this header is the one place that holds its
// sizes and offsets.
#ifndef FORMATS_STRING_DATA_H_
#define FORMATS_STRING_DATA_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/string_ids.h"

namespace formats {

// The directory holds a slot for each row of the identifier table (the two
// sets share slots 1 to 44, so slots 192 to 235 stay empty).
inline constexpr uint16_t kSlotCount = kIdentifierCount;
inline constexpr int kSlotCountSize = 2;
inline constexpr int kSlotEntrySize = 7;
inline constexpr int kDirectorySize = kSlotCountSize + kSlotCount * kSlotEntrySize;  // 1647
inline constexpr int kMaxStringSize = 16384;
// Bit 0 of a slot's flags: the definition's header was "*!NAME".
inline constexpr uint8_t kBangFlag = 1;

// The fields of a slot entry, as offsets into its 7 bytes.
inline constexpr int kSlotBodyOffsetAt = 0;  // 4 bytes
inline constexpr int kSlotLengthAt = 4;      // 2 bytes
inline constexpr int kSlotFlagsAt = 6;       // 1 byte

// Where the entry of slot 1 to 235 starts in the file.
constexpr std::size_t SlotEntryAt(int slot) {
  return static_cast<std::size_t>(kSlotCountSize + (slot - 1) * kSlotEntrySize);
}

// The data file of a group: the group name and ".DAT".
inline constexpr char kDataFileExtension[] = ".DAT";
std::string DataFileName(std::string_view group);

struct SlotEntry {
  int32_t offset = 0;  // 0: undefined; else the body's first byte in the file
  uint16_t length = 0;
  uint8_t flags = 0;
  bool operator==(const SlotEntry&) const = default;
};

struct SlotDirectory {
  uint16_t count = kSlotCount;
  SlotEntry slots[kSlotCount];  // slot k is slots[k - 1]
};

// Writes the kDirectorySize bytes of d to out.
void EncodeDirectory(const SlotDirectory& d, unsigned char* out);
// Reads a directory from kDirectorySize bytes.
SlotDirectory DecodeDirectory(const unsigned char* in);
// The directory at the start of a whole file's bytes; nothing when the file
// is shorter than a directory.
std::optional<SlotDirectory> DirectoryOfFile(std::string_view data);

// The body of a slot of a whole file's bytes: nothing when the slot is
// undefined or its body does not lie inside the file.
std::optional<std::string_view> SlotBody(std::string_view data, const SlotDirectory& d, int slot);

}  // namespace formats

#endif  // FORMATS_STRING_DATA_H_
