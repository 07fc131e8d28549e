// STRCOMP's own helpers for its tests, on top of platform/test_support.h:
// lines joined as a definition file holds them, a compile in this process
// and a run of the built strcomp program, the console lines they print, and
// the decoded directory of a data file.
#ifndef STRCOMP_TESTING_H_
#define STRCOMP_TESTING_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "strcomp/compile.h"
#include "strcomp/datafile.h"

namespace strcomp::testing {

namespace fs = std::filesystem;

using platform::testing::RunResult;
using platform::testing::ScratchDir;

// Lines joined with CR LF, each line ended.
inline std::string DosLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Runs strcomp in dir with its output captured (standard output to
// stdout_path instead when one is given; out is then empty).
inline RunResult RunStrcomp(const ScratchDir& dir, const std::vector<std::string>& args = {},
                            const char* stdout_path = nullptr) {
  std::vector<std::string> argv = {STRCOMP_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::testing::RunOptions options;
  if (stdout_path) options.stdout_path = stdout_path;
  return platform::testing::RunProgram(argv, dir.root, options);
}

// A compile of the groups in dir, in this process: how it ended and its
// console lines, each with its line end.
struct CompileRun {
  CompileStatus status;
  std::string out;
};
inline CompileRun CompileIn(const ScratchDir& dir) {
  platform::testing::InDirectory in(dir.root);
  CompileRun run;
  CompileFiles files;
  run.status = CompileGroups(files, [&run](std::string_view line) {
    run.out.append(line);
    run.out += '\n';
  });
  return run;
}

inline const std::string kBanner = "\n*** Ambrel 1.0 String Compiler ***\n\n";

// The console lines of a group up to and with its Reading line.
inline std::string GroupStart(const std::string& name) {
  return "Creating " + name + ".DAT ...\n\n  Reading \"" + name + ".TXT\".\n\n";
}

inline std::string DefaultReading(const std::string& base) {
  return "  Reading \"" + base + "DEF.TXT\".\n\n";
}

inline formats::SlotDirectory DirectoryOf(const std::string& data) {
  std::string head = data.substr(0, formats::kDirectorySize);
  head.resize(formats::kDirectorySize, '\0');
  return formats::DecodeDirectory(reinterpret_cast<const unsigned char*>(head.data()));
}

// True when the file starts with the count 235 and every entry zero.
inline bool DirectoryAllZero(const std::string& data) {
  if (data.size() < static_cast<std::size_t>(formats::kDirectorySize)) return false;
  if (data.substr(0, 2) != std::string("\xEB\x00", 2)) return false;
  return data.substr(2, formats::kDirectorySize - 2) == std::string(formats::kDirectorySize - 2, '\0');
}

// The body a slot points to.
inline std::string BodyOf(const std::string& data, int slot) {
  const formats::SlotEntry& e = DirectoryOf(data).slots[slot - 1];
  if (e.offset == 0) return "<undefined>";
  return data.substr(static_cast<std::size_t>(e.offset), e.length);
}

}  // namespace strcomp::testing

#endif  // STRCOMP_TESTING_H_
