/*
 * Reports the differences between two nodelists as text or JSON Lines. RunChanges reads both lists
 * whole before it prints anything, passes their bytes to formats::CompareNodelists, gathers the
 * report in one string and writes it in a single call. In text form Headline puts the two paths
 * above the counts and the changes.
 */
#include "nodelookup/changes.h"

#include <cstdio>
#include <string>
#include <vector>

#include "formats/nodelist_changes.h"
#include "nodelookup/report.h"
#include "platform/text.h"
#include "platform/wholefile.h"

namespace nodelookup {
namespace {

// The widest line of the text.
constexpr std::size_t kColumns = 80;

// Reads a list whole; the exit code, with a message, when it cannot be read.
platform::RunEnd ReadList(const std::string& path, platform::WholeFile* bytes) {
  const platform::WholeFileResult read = platform::ReadWholeFile(path, platform::kNoSizeLimit, bytes);
  // An open failure is told here with the path; other faults go back as the read's own failure,
  // for the caller to pass on.
  if (read.fault == platform::WholeFileFault::kOpen) {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", kProgramName, platform::EscapeInput(path).c_str(),
                 read.failure.reason.c_str());
    return kExitError;
  }
  if (read.fault != platform::WholeFileFault::kNone) return read.failure;
  return kExitOk;
}

// "OLD -> NEW" as given, or where that is wider than the text, their file
// names, cut to fit.
std::string Headline(const std::string& old_path, const std::string& new_path) {
  auto line = [](const std::string& a, const std::string& b) {
    return std::vector<Row>{{{platform::EscapeInput(a)}, {"->"}, {platform::EscapeInput(b)}}};
  };
  // A path that ends in a slash stays whole, as nothing would be left after the cut: "lists/A.233"
  // gives "A.233", but "lists/" stays "lists/".
  auto file_name = [](const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
  };
  std::string text = AlignedRows(line(old_path, new_path), false);
  // The text ends with a line feed, so a row of exactly 80 columns has 81 bytes and still fits.
  if (text.size() <= kColumns + 1) return text;
  std::vector<Row> rows = line(file_name(old_path), file_name(new_path));
  FitToWidth(rows, 0, kColumns);
  return AlignedRows(rows, false);
}

}  // namespace

platform::RunEnd RunChanges(const Options& options) {
  const std::string& old_path = options.operands[0];
  const std::string& new_path = options.operands[1];
  platform::WholeFile old_bytes, new_bytes;
  if (platform::RunEnd end = ReadList(old_path, &old_bytes); end.code != kExitOk) return end;
  if (platform::RunEnd end = ReadList(new_path, &new_bytes); end.code != kExitOk) return end;
  const formats::NodelistChanges changes = formats::CompareNodelists(old_bytes.bytes(), new_bytes.bytes());
  std::string out;
  if (options.json) {
    out = formats::ChangeJsonLines(changes, old_path, new_path);
  } else {
    out = Headline(old_path, new_path) + formats::ChangeCounts(changes) + "\n" +
          formats::ChangeLines(changes, old_path, new_path);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitOk;
}

}  // namespace nodelookup
