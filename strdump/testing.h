// STRDUMP's helpers for its tests: a string data file built from slots and
// bodies, and runs of the built strdump and strcomp programs.
#ifndef STRDUMP_TESTING_H_
#define STRDUMP_TESTING_H_

#include <string>
#include <vector>

#include "formats/string_data.h"
#include "platform/test_support.h"

namespace strdump::testing {

using platform::testing::RunResult;
using platform::testing::ScratchDir;

struct Slot {
  int slot;
  std::string body;
  uint8_t flags;
};

// A data file whose bodies lie in the order given, right after the directory.
inline std::string DataFileOf(const std::vector<Slot>& slots) {
  formats::SlotDirectory d;
  std::string bodies;
  for (const Slot& s : slots) {
    d.slots[s.slot - 1] = {static_cast<int32_t>(formats::kDirectorySize + bodies.size()),
                           static_cast<uint16_t>(s.body.size()), s.flags};
    bodies += s.body;
  }
  std::string data(formats::kDirectorySize, '\0');
  formats::EncodeDirectory(d, reinterpret_cast<unsigned char*>(data.data()));
  return data + bodies;
}

inline RunResult RunStrdump(const ScratchDir& dir, const std::vector<std::string>& args,
                            const std::vector<platform::testing::EnvChange>& env = {}) {
  std::vector<std::string> argv = {STRDUMP_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::testing::RunOptions options;
  options.env = env;
  return platform::testing::RunProgram(argv, dir.root, options);
}

inline RunResult RunStrcomp(const ScratchDir& dir) {
  return platform::testing::RunProgram({STRCOMP_BIN}, dir.root);
}

}  // namespace strdump::testing

#endif  // STRDUMP_TESTING_H_
