// Fuzz target: Status.Dat and the nodelist locator. The input is a 16-bit
// little-endian word, that many bytes for Status.Dat, and the names of the
// files in the nodelist directory, one a line. Without the word's top bit
// the bytes are the record from the nodelist directory's length byte on
// (the rest of the record zero); with it they are the whole file. The
// directory read must be "./" or the record's text naming a directory that
// exists (a text holding a NUL names none), with a reason told exactly when
// it is "./" for a file that names no directory, in one line of escaped
// text; the nodelist chosen there must carry the day of one of the names.
// Setting the directory of the file (to the text of the names' first line)
// must change its length byte and the text's bytes and no other, and read
// back as the text set.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/locate.h"
#include "fuzz/fuzz_support.h"
#include "platform/dosfile.h"
#include "platform/dosfind.h"
#include "platform/text.h"

namespace {

constexpr char kListDir[] = "nodelist";

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The real path of a directory as the locator names it, "" when none.
std::string RealDir(const std::string& path) {
  std::string resolved;
  if (!platform::ResolvePath(path, platform::EntryKind::kDirectory, &resolved)) return "";
  return RealPath(resolved);
}

// names: the files in dir.
void CheckNewest(const std::string& dir, const std::vector<std::string>& names) {
  std::string found;
  FUZZ_CHECK(!formats::FindNewestNodelist(formats::kNodelistBaseName, dir, &found));
  std::vector<int> days;
  for (const std::string& name : names)
    if (int day = formats::CandidateDay(name)) days.push_back(day);
  if (found.empty()) return;
  const std::string stem = platform::UpperCase(platform::JoinDir(dir, std::string(formats::kNodelistBaseName) + "."));
  FUZZ_CHECK(found.size() == stem.size() + 3 && found.compare(0, stem.size(), stem) == 0);
  platform::ParsedNumber day = platform::ParseNumber(found.substr(stem.size()));
  FUZZ_CHECK(day.fault == 0 && day.value >= 1 && day.value <= 366);
  bool known = false;
  for (int d : days) known = known || d == day.value;
  FUZZ_CHECK(known);
}

void CheckChoice(const std::vector<std::string>& names) {
  std::vector<int> days;
  for (const std::string& name : names) {
    int day = formats::CandidateDay(name);
    FUZZ_CHECK(day >= 0 && day <= 366);
    if (day) days.push_back(day);
  }
  if (days.empty()) return;
  int chosen = formats::ChooseNewestDay(days);
  int lowest = 366;
  for (int d : days) lowest = d < lowest ? d : lowest;
  // The largest day not more than 305 above the smallest.
  int expected = 0;
  for (int d : days)
    if (d - lowest <= 305 && d > expected) expected = d;
  FUZZ_CHECK(chosen == expected);
}

// The choice with its reason: the same directory, a reason exactly when the
// file names no directory, and a note of one line with nothing raw in it.
void CheckReason(bool have, const formats::StatusRecord& rec, const std::string& dir) {
  formats::NodelistDirChoice choice = formats::ChooseNodelistDir(formats::StatusSearch{});
  FUZZ_CHECK(choice.dir == dir);
  FUZZ_CHECK(!choice.status_file.empty());
  const bool names_one = have && rec.NodelistDir.find('\0') == std::string::npos && platform::DirExists(rec.NodelistDir);
  FUZZ_CHECK(choice.problem.empty() == names_one);
  if (!choice.problem.empty()) FUZZ_CHECK(choice.dir == formats::kDefaultNodelistDir);
  const std::string note = formats::NodelistDirNote(choice);
  FUZZ_CHECK(note.empty() == choice.problem.empty());
  for (char c : note) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != '\x7f');
  // The path and the text are quoted at most 200 characters long each.
  FUZZ_CHECK(note.size() <= 2000);
}

// The directory set to text in the file's bytes: only the field changes, and
// the file reads back with that text.
void CheckSet(const std::string& status, const std::string& text) {
  std::string bytes = status;
  const bool set = formats::SetNodelistDir(&bytes, text);
  const std::size_t at = formats::StatusRecord::kNodelistDirOffset;
  FUZZ_CHECK(set == (status.size() >= formats::StatusRecord::kSize && text.size() <= formats::StatusRecord::kNodelistDirMax));
  FUZZ_CHECK(bytes.size() == status.size());
  if (!set) {
    FUZZ_CHECK(bytes == status);
    return;
  }
  FUZZ_CHECK(bytes.compare(0, at, status, 0, at) == 0);
  FUZZ_CHECK(static_cast<unsigned char>(bytes[at]) == text.size());
  FUZZ_CHECK(bytes.compare(at + 1, text.size(), text) == 0);
  FUZZ_CHECK(bytes.compare(at + 1 + text.size(), std::string::npos, status, at + 1 + text.size()) == 0);
  fuzz::WriteFile(formats::kStatusFileName, bytes);
  formats::StatusRecord back;
  FUZZ_CHECK(formats::ReadStatusRecord(formats::kStatusFileName, &back));
  FUZZ_CHECK(back.NodelistDir == text);
  if (text.size() <= formats::StatusRecord::kNodelistDirMax) {
    const std::string fresh = formats::NewStatusFile(text);
    FUZZ_CHECK(fresh.size() == formats::StatusRecord::kSize);
    FUZZ_CHECK(fresh[at] == static_cast<char>(text.size()) && fresh.compare(at + 1, text.size(), text) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned word = data[0] | (data[1] << 8);
  const bool whole_file = (word & 0x8000) != 0;
  std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::size_t status_size = word & 0x7FFF;
  if (status_size > rest.size()) status_size = rest.size();
  std::string status = rest.substr(0, status_size);
  std::vector<std::string> names;
  for (std::size_t at = status_size; at < rest.size();) {
    std::size_t end = rest.find('\n', at);
    if (end == std::string::npos) end = rest.size();
    std::string name = rest.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name.size() > 255 || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos || names.size() == 16)
      continue;
    names.push_back(name);
  }
  if (!whole_file) {
    std::string record(formats::StatusRecord::kSize, '\0');
    std::copy_n(status.begin(), std::min(status.size(), record.size() - formats::StatusRecord::kNodelistDirOffset),
                record.begin() + formats::StatusRecord::kNodelistDirOffset);
    status = record;
  }

  const std::string root = fuzz::ScratchDir() + "/board";
  fuzz::ClearDir(root);
  fuzz::ClearDir(root + "/" + kListDir);
  for (const std::string& name : names) fuzz::WriteFile(root + "/" + kListDir + "/" + name, "");
  fuzz::WriteFile(root + "/" + formats::kStatusFileName, status);
  const std::string real_root = RealPath(root);

  fuzz::InDirectory in_board(root);
  formats::StatusRecord rec;
  bool have = formats::ReadStatusRecord(formats::kStatusFileName, &rec);
  FUZZ_CHECK(have == (status.size() >= formats::StatusRecord::kSize));
  if (have)
    FUZZ_CHECK(rec.NodelistDir.size() ==
               static_cast<unsigned char>(status[formats::StatusRecord::kNodelistDirOffset]));

  std::string dir = formats::ReadNodelistDir(formats::StatusSearch{});
  FUZZ_CHECK(dir == formats::kDefaultNodelistDir || (have && dir == rec.NodelistDir && platform::DirExists(dir)));
  // A directory text holding a NUL names no directory (not the text cut there).
  if (have && rec.NodelistDir.find('\0') != std::string::npos) FUZZ_CHECK(dir == formats::kDefaultNodelistDir);
  CheckReason(have, rec, dir);
  // The search reads a directory; only those of the scratch board are ours,
  // and only the nodelist directory holds files of a nodelist's name.
  const std::string real_dir = RealDir(dir);
  const std::string real_list = real_root + "/" + kListDir;
  if (real_dir == real_list) CheckNewest(dir, names);
  if (real_dir == real_root) CheckNewest(dir, {});
  CheckNewest(kListDir, names);
  CheckChoice(names);
  const std::size_t first_end = rest.find('\n', status_size);
  CheckSet(status, rest.substr(status_size, first_end == std::string::npos ? std::string::npos : first_end - status_size));
  return 0;
}
