#include "formats/locate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "platform/dosfile.h"
#include "platform/dosfind.h"
#include "platform/fatal.h"
#include "platform/text.h"

namespace formats {

StatusSearch ProgramStatusSearch() {
  StatusSearch where;
  std::string self = platform::ProgramPath();
  if (!self.empty()) where.program_dir = platform::DirPart(self);
  where.path_dirs = platform::PathDirectories();
  return where;
}

namespace {

// A regular file of exactly that name: one stat, no directory listed.
bool ExactFileExists(const std::string& path) {
  struct stat st;
  return stat(platform::NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The name as written is tried in every place first, so that a directory is
// listed for the name in another letter case only when no place holds it as
// written.
std::string FindStatusFile(const StatusSearch& where) {
  std::vector<std::string> places{kStatusFileName};
  if (!where.program_dir.empty()) places.push_back(platform::JoinDir(where.program_dir, kStatusFileName));
  for (const std::string& dir : where.path_dirs) places.push_back(platform::JoinDir(dir, kStatusFileName));
  for (const std::string& p : places)
    if (ExactFileExists(p)) return p;
  for (const std::string& p : places)
    if (platform::FileExists(p)) return p;
  return "";
}

bool ReadStatusRecord(const std::string& path, StatusRecord* rec) {
  platform::DosFile f;
  if (platform::OpenForRead(path, &f) != 0) return false;
  std::string buf(StatusRecord::kSize, '\0');
  // A failed read counts as a short record.
  int64_t got = platform::ReadUpTo(f.fd, buf.data(), buf.size());
  platform::CloseQuiet(f);
  if (got < static_cast<int64_t>(StatusRecord::kSize)) return false;
  std::size_t n = static_cast<unsigned char>(buf[StatusRecord::kNodelistDirOffset]);
  rec->NodelistDir = buf.substr(StatusRecord::kNodelistDirOffset + 1, n);
  return true;
}

std::string ReadNodelistDir(const StatusSearch& where) {
  std::string found = FindStatusFile(where);
  if (found.empty()) return kDefaultNodelistDir;
  StatusRecord rec;
  if (!ReadStatusRecord(found, &rec)) return kDefaultNodelistDir;
  if (!platform::DirExists(rec.NodelistDir)) return kDefaultNodelistDir;
  return rec.NodelistDir;
}

int CandidateDay(const std::string& name) {
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) return 0;
  // A name with more after its first "." than an extension holds (a copy
  // such as NODELIST.045.bak or NODELIST.045~) is no nodelist.
  if (name.size() - dot - 1 > kExtensionChars) return 0;
  platform::ParsedNumber n = platform::ParseNumber(name.substr(dot + 1));
  if (n.fault != 0) return 0;
  uint16_t day = static_cast<uint16_t>(n.value);
  return day >= 1 && day <= 366 ? day : 0;
}

int ChooseNewestDay(std::vector<int> days) {
  std::sort(days.begin(), days.end());
  while (days.size() > 1 && days.back() - days.front() > kNewestWindowDays) days.pop_back();
  return days.back();
}

namespace {

// The names of dir that match mask and that keep takes, in the order the
// directory gives them. A directory that could not be looked through is not
// told as one without nodelists: that ends the run.
template <class Keep>
void SearchNames(const std::string& dir, const std::string& mask, Keep keep) {
  platform::SearchRec rec;
  int err = platform::FindFirst(platform::JoinDir(dir, mask), platform::kAnyFile, &rec);
  while (err == 0) {
    keep(rec.name);
    err = platform::FindNext(&rec);
  }
  platform::FindClose(&rec);
  if (err != platform::kNoMoreFiles && err != platform::kFileNotFound && err != platform::kPathNotFound)
    platform::RuntimeErrorCode(err, platform::IoOp::kOpen, "cannot search " + (dir.empty() ? "." : dir));
}

}  // namespace

std::vector<DayFile> ListCandidates(const std::string& base, const std::string& dir) {
  std::vector<DayFile> found;
  SearchNames(dir, base + ".*", [&](const std::string& name) {
    if (int day = CandidateDay(name)) found.push_back({day, name});
  });
  return found;
}

std::vector<BaseFile> ListBaseFiles(const std::vector<std::string>& bases, const std::string& dir) {
  std::vector<BaseFile> found;
  SearchNames(dir, "*", [&](const std::string& name) {
    for (std::size_t b = 0; b < bases.size(); ++b)
      if (platform::MatchPattern(bases[b] + ".*", name)) {
        found.push_back({b, name});
        break;
      }
  });
  return found;
}

std::string DayExtension(int day) {
  std::string digits = platform::NumberText(day);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return digits;
}

int DaysAfter(int day, int than) { return ((day - than) % 366 + 366) % 366; }

std::string FindNewestNodelist(const std::string& base, const std::string& dir) {
  std::vector<int> days;
  // Regular files only: a device or a FIFO of a nodelist's name is no nodelist.
  for (const DayFile& f : ListCandidates(base, dir))
    if (platform::FileExists(platform::JoinDir(dir, f.name))) days.push_back(f.day);
  if (days.empty()) return "";
  return NodelistPath(base, dir, ChooseNewestDay(days));
}

std::string NodelistPath(const std::string& base, const std::string& dir, int day) {
  return platform::UpperCase(platform::JoinDir(dir, base + "." + DayExtension(day)));
}

}  // namespace formats
