// Fuzz target: STRCOMP's group compiler. The input is a byte choosing the
// group, a 16-bit little-endian length, that many bytes of the group's
// definition file and, for a message group, its default-definition file.
// A compile either ends with its own error (exit code 1) or writes a data
// file whose directory holds 235 slots, each defined one pointing at a body
// of at most 16384 bytes inside the file, no two bodies overlapping.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/string_data.h"
#include "formats/string_ids.h"
#include "fuzz/fuzz_support.h"
#include "strcomp/compile.h"

namespace {

void CheckDataFile(const std::string& bytes) {
  std::optional<formats::SlotDirectory> directory = formats::DirectoryOfFile(bytes);
  FUZZ_CHECK(directory.has_value());
  const formats::SlotDirectory& d = *directory;
  FUZZ_CHECK(d.count == formats::kSlotCount);
  std::vector<std::pair<int64_t, int64_t>> bodies;
  for (const formats::SlotEntry& slot : d.slots) {
    if (slot.offset == 0) {
      FUZZ_CHECK(slot.length == 0 && slot.flags == 0);
      continue;
    }
    FUZZ_CHECK(slot.offset >= formats::kDirectorySize);
    FUZZ_CHECK(slot.length <= formats::kMaxStringSize);
    FUZZ_CHECK(slot.flags == 0 || slot.flags == formats::kBangFlag);
    FUZZ_CHECK(static_cast<std::size_t>(slot.offset) + slot.length <= bytes.size());
    bodies.emplace_back(slot.offset, slot.offset + slot.length);
  }
  std::sort(bodies.begin(), bodies.end());
  for (std::size_t i = 1; i < bodies.size(); ++i) FUZZ_CHECK(bodies[i - 1].second <= bodies[i].first);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceStdout();  // the compiler's console lines
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::string group(formats::GroupName(1 + data[0] % formats::kGroupCount));
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t split = std::min<std::size_t>(data[1] | (data[2] << 8), rest.size());

  const std::string dir = fuzz::ScratchDir() + "/strings";
  fuzz::ClearDir(dir);
  fuzz::WriteFile(dir + "/" + strcomp::DefinitionFileName(group), rest.substr(0, split));
  const std::string defaults = strcomp::DefaultDefinitionFileName(group);
  if (!defaults.empty()) fuzz::WriteFile(dir + "/" + defaults, rest.substr(split));

  fuzz::InDirectory in_dir(dir);
  strcomp::CompileFiles files;
  int code = 0;
  bool finished = fuzz::ReturnsWithoutExit([&] { strcomp::CompileGroup(group, files); }, &code);
  platform::CloseQuiet(files.source.file);
  platform::CloseQuiet(files.data.file);
  if (!finished) {
    FUZZ_CHECK(code == strcomp::kFatalErrorExitCode);
    return 0;
  }
  CheckDataFile(fuzz::ReadFile(formats::DataFileName(group)));
  return 0;
}
