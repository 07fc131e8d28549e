// Fuzz target: the string data file's reader and STRDUMP's steps on it (the
// structure check of --check, the listings and the definition file). The
// input's first byte chooses the group (its low two bits) and the form:
// without the top bit the rest is the whole file; with it, the next byte is
// a length n, the n bytes after it are the start of the directory (the rest
// of the directory zero) and what follows is the file after the directory.
// The directory must read back into its own bytes, a slot's body must be
// where its entry says and inside the file, and a file the check finds
// sound must hold only bodies that lie after the directory, inside the
// file, within the length limit and with no flag but the bang flag.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/string_data.h"
#include "fuzz/fuzz_support.h"
#include "strdump/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int group = 1 + (data[0] & 3);
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 0x80) != 0) {
    if (file.empty()) return 0;
    std::size_t n = static_cast<unsigned char>(file[0]);
    if (n > file.size() - 1) n = file.size() - 1;
    std::string directory = file.substr(1, n);
    directory.resize(formats::kDirectorySize, '\0');
    file = directory + file.substr(1 + n);
  }
  const std::string_view bytes = file;

  std::optional<formats::SlotDirectory> d = formats::DirectoryOfFile(bytes);
  FUZZ_CHECK(d.has_value() == (bytes.size() >= static_cast<std::size_t>(formats::kDirectorySize)));
  std::vector<std::string> faults = strdump::StructureFaults(bytes);
  if (!d) {
    FUZZ_CHECK(faults.size() == 1);
    strdump::StringFile f;
    FUZZ_CHECK(!strdump::OpenStringFile(bytes, group, &f));
    return 0;
  }
  unsigned char again[formats::kDirectorySize];
  formats::EncodeDirectory(*d, again);
  FUZZ_CHECK(bytes.compare(0, formats::kDirectorySize,
                           std::string_view(reinterpret_cast<const char*>(again), sizeof again)) == 0);
  FUZZ_CHECK(!formats::SlotBody(bytes, *d, 0) && !formats::SlotBody(bytes, *d, formats::kSlotCount + 1));
  for (int slot = 1; slot <= formats::kSlotCount; ++slot) {
    const formats::SlotEntry& e = d->slots[slot - 1];
    std::optional<std::string_view> body = formats::SlotBody(bytes, *d, slot);
    const bool inside = e.offset > 0 && static_cast<std::size_t>(e.offset) + e.length <= bytes.size();
    FUZZ_CHECK(body.has_value() == inside);
    if (body) {
      FUZZ_CHECK(body->data() == bytes.data() + e.offset && body->size() == e.length);
      // The visible form is plain printable text with line breaks.
      for (char c : strdump::VisibleBody(*body, false))
        FUZZ_CHECK(c == '\n' || (c >= 32 && c < 127));
    }
    if (faults.empty() && e.offset != 0) {
      FUZZ_CHECK(e.offset >= formats::kDirectorySize && inside);
      FUZZ_CHECK(e.length <= formats::kMaxStringSize && (e.flags & ~formats::kBangFlag) == 0);
    }
    if (faults.empty() && e.offset == 0) FUZZ_CHECK(e.length == 0 && e.flags == 0);
  }
  if (faults.empty()) FUZZ_CHECK(d->count == formats::kSlotCount);

  strdump::StringFile f;
  FUZZ_CHECK(strdump::OpenStringFile(bytes, group, &f));
  for (int slot = 1; slot <= formats::kSlotCount; ++slot) {
    int id = strdump::IdentifierOfSlot(f, slot);
    FUZZ_CHECK(id >= 0 && id <= formats::kIdentifierCount);
  }
  std::string listing = strdump::SlotListing(f, "FUZZ.DAT", true);
  FUZZ_CHECK(!listing.empty());
  strdump::UndefinedListing(f);
  strdump::Definitions defs = strdump::DefinitionFile(f, "FUZZ.DAT");
  // A definition file ends each definition with its "*" line.
  if (!defs.text.empty()) FUZZ_CHECK(defs.text.back() == '\n');
  return 0;
}
