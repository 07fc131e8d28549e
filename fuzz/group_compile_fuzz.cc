// Fuzz target: STRCOMP's group compiler. The input is a byte choosing the
// group, a 16-bit little-endian length, that many bytes of the group's
// definition file and, for a message group, its default-definition file.
// A compile either stops with its own error, leaving the data file that was
// there before byte for byte, or replaces it with one whose directory holds
// 235 slots, each defined one pointing at a body of at most 16384 bytes
// inside the file, no two bodies overlapping. Either way no other file is
// left in the directory, and no run ends with a "Runtime error ". The check
// of the same files ("strcomp --check") writes nothing and notes something
// whenever the compile stops.
#include <dirent.h>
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
#include "strcomp/check.h"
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

// The names in dir, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A data file of an earlier compile (its contents do not matter here).
constexpr char kPreviousFile[] = "the data file of an earlier compile\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::string group(formats::GroupName(1 + data[0] % formats::kGroupCount));
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t split = std::min<std::size_t>(data[1] | (data[2] << 8), rest.size());

  const std::string dir = fuzz::ScratchDir() + "/strings";
  fuzz::ClearDir(dir);
  const std::string definitions = strcomp::DefinitionFileName(group);
  const std::string defaults = strcomp::DefaultDefinitionFileName(group);
  const std::string data_file = formats::DataFileName(group);
  fuzz::WriteFile(dir + "/" + definitions, rest.substr(0, split));
  if (!defaults.empty()) fuzz::WriteFile(dir + "/" + defaults, rest.substr(split));
  fuzz::WriteFile(dir + "/" + data_file, kPreviousFile);
  const std::vector<std::string> before = Names(dir);

  fuzz::InDirectory in_dir(dir);
  platform::Failure check_failure;
  const long notes = strcomp::CheckDefinitionFiles([](const strcomp::CheckNote&) {}, &check_failure);
  FUZZ_CHECK(!check_failure);
  FUZZ_CHECK(Names(dir) == before);
  strcomp::CompileFiles files;
  strcomp::CompileStatus status = strcomp::CompileGroup(group, files, [](std::string_view) {});
  platform::CloseQuiet(files.source.file);
  platform::CloseQuiet(files.data.output.file);
  FUZZ_CHECK(!status.failure);  // no failed file operation from a definition file
  FUZZ_CHECK(Names(dir) == before);
  if (!status.ok()) {
    FUZZ_CHECK(notes > 0);
    FUZZ_CHECK(fuzz::ReadFile(data_file) == kPreviousFile);
    return 0;
  }
  CheckDataFile(fuzz::ReadFile(data_file));
  return 0;
}
