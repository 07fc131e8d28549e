#include "formats/locate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/cmdline.h"
#include "platform/dosfile.h"
#include "platform/dosfind.h"
#include "platform/failure.h"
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
  // A directory named twice on the PATH is looked in once.
  for (const std::string& dir : where.path_dirs) {
    std::string place = platform::JoinDir(dir, kStatusFileName);
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(std::move(place));
  }
  for (const std::string& p : places)
    if (ExactFileExists(p)) return p;
  for (const std::string& p : places)
    if (platform::FileExists(p)) return p;
  return "";
}

namespace {

// Whether bytes read as lines of text: printable characters, tabs and line
// ends only (a path written with an editor, not a record).
bool LooksLikeText(std::string_view bytes) {
  if (bytes.empty()) return false;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
    if (u == 0x7F) return false;
  }
  return true;
}

// Why a file of got bytes (fewer than a record) holds no record.
std::string ShortFileProblem(std::string_view bytes) {
  const std::string record = "one " + platform::NumberText(StatusRecord::kSize) + "-byte record";
  const std::string size = "it is " + platform::NumberText(static_cast<int64_t>(bytes.size())) + " bytes";
  if (LooksLikeText(bytes)) return size + " of text (" + platform::Quoted(bytes) + "), not " + record;
  return size + ", shorter than " + record;
}

// Reads the first record into rec; "" or why it could not be.
std::string ReadFirstRecord(const std::string& path, StatusRecord* rec) {
  platform::DosFile f;
  if (platform::OpenForRead(path, &f)) return "it cannot be opened: " + platform::OpenFailureText(path, errno);
  std::string buf(StatusRecord::kSize, '\0');
  int64_t got = platform::ReadUpTo(f.fd, buf.data(), buf.size());
  const int read_errno = errno;
  if (got < 0) return std::string("it cannot be read: ") + std::strerror(read_errno);
  const std::string_view bytes = std::string_view(buf).substr(0, got);
  return DecodeStatusRecord(bytes, rec) ? "" : ShortFileProblem(bytes);
}

// Where the directory text names a DOS drive ("C:"), which names nothing here.
bool HasDriveLetter(const std::string& text) {
  return text.size() >= 2 && text[1] == ':' && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

}  // namespace

bool DecodeStatusRecord(std::string_view bytes, StatusRecord* rec) {
  if (bytes.size() < StatusRecord::kSize) return false;
  std::size_t n = static_cast<unsigned char>(bytes[StatusRecord::kNodelistDirOffset]);
  rec->NodelistDir = std::string(bytes.substr(StatusRecord::kNodelistDirOffset + 1, n));
  return true;
}

bool ReadStatusRecord(const std::string& path, StatusRecord* rec) { return ReadFirstRecord(path, rec).empty(); }

std::string NodelistDirProblem(const std::string& text) {
  if (text.empty())
    return "its nodelist directory is empty (the length byte at offset " +
           platform::NumberText(StatusRecord::kNodelistDirOffset) + " is 0)";
  const std::string named = "its nodelist directory " + platform::Quoted(text);
  if (text.find('\0') != std::string::npos) return named + " holds a NUL byte";
  // A look that failed (a disk error) is no proof that the directory is
  // missing: the directory is taken, and the search in it tells the failure.
  if (platform::DirExists(text)) return "";
  std::string real;
  if (platform::ResolvePath(text, platform::EntryKind::kAny, &real)) return named + " is no directory";
  if (HasDriveLetter(text)) return named + " does not exist (a DOS drive letter names no directory here)";
  return named + " does not exist";
}

NodelistDirChoice ChooseNodelistDirOf(const std::string& path) {
  NodelistDirChoice c;
  std::string real;
  c.status_file = platform::ExpandPath(platform::ResolvePath(path, platform::EntryKind::kFile, &real) ? real : path);
  StatusRecord rec;
  c.problem = ReadFirstRecord(path, &rec);
  if (c.problem.empty()) c.problem = NodelistDirProblem(rec.NodelistDir);
  if (c.problem.empty()) c.dir = rec.NodelistDir;
  return c;
}

NodelistDirChoice ChooseNodelistDir(const StatusSearch& where) {
  std::string found = FindStatusFile(where);
  if (found.empty()) return {};
  return ChooseNodelistDirOf(found);
}

std::string ReadNodelistDir(const StatusSearch& where) { return ChooseNodelistDir(where).dir; }

std::string NodelistDirNote(const NodelistDirChoice& choice) {
  if (choice.problem.empty()) return "";
  return platform::EscapeInput(choice.status_file) + " gives no nodelist directory: " + choice.problem +
         "; the current directory serves";
}

bool SetNodelistDir(std::string* bytes, const std::string& dir) {
  if (bytes->size() < StatusRecord::kSize || dir.size() > StatusRecord::kNodelistDirMax) return false;
  (*bytes)[StatusRecord::kNodelistDirOffset] = static_cast<char>(dir.size());
  bytes->replace(StatusRecord::kNodelistDirOffset + 1, dir.size(), dir);
  return true;
}

std::string NewStatusFile(const std::string& dir) {
  std::string bytes(StatusRecord::kSize, '\0');
  SetNodelistDir(&bytes, dir);
  return bytes;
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
// told as one without nodelists: that is a failure.
template <class Keep>
platform::Failure SearchNames(const std::string& dir, const std::string& mask, Keep keep) {
  platform::SearchRec rec;
  int err = platform::FindFirst(platform::JoinDir(dir, mask), platform::kAnyFile, &rec);
  while (err == 0) {
    keep(rec.name);
    err = platform::FindNext(&rec);
  }
  platform::FindClose(&rec);
  if (err != platform::kNoMoreFiles && err != platform::kFileNotFound && err != platform::kPathNotFound)
    return platform::FailureFromCode(err, errno, platform::IoOp::kOpen, "cannot search", dir.empty() ? "." : dir);
  return platform::Ok();
}

}  // namespace

platform::Failure ListCandidates(const std::string& base, const std::string& dir, std::vector<DayFile>* found) {
  found->clear();
  return SearchNames(dir, base + ".*", [&](const std::string& name) {
    if (int day = CandidateDay(name)) found->push_back({day, name});
  });
}

platform::Failure ListBaseFiles(const std::vector<std::string>& bases, const std::string& dir,
                                std::vector<BaseFile>* found) {
  found->clear();
  return SearchNames(dir, "*", [&](const std::string& name) {
    for (std::size_t b = 0; b < bases.size(); ++b)
      if (platform::MatchPattern(bases[b] + ".*", name)) {
        found->push_back({b, name});
        break;
      }
  });
}

std::string DayExtension(int day) {
  std::string digits = platform::NumberText(day);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return digits;
}

int DaysAfter(int day, int than) { return ((day - than) % 366 + 366) % 366; }

platform::Failure FindNewestNodelist(const std::string& base, const std::string& dir, std::string* path,
                                     std::string* on_disk) {
  path->clear();
  if (on_disk) on_disk->clear();
  std::vector<DayFile> found;
  if (platform::Failure f = ListCandidates(base, dir, &found)) return f;
  std::vector<int> days;
  std::vector<const DayFile*> files;
  // Regular files only: a device or a FIFO of a nodelist's name is no nodelist.
  for (const DayFile& f : found)
    if (platform::FileExists(platform::JoinDir(dir, f.name))) {
      days.push_back(f.day);
      files.push_back(&f);
    }
  if (days.empty()) return platform::Ok();
  const int day = ChooseNewestDay(days);
  *path = NodelistPath(base, dir, day);
  if (!on_disk) return platform::Ok();
  // The name that opening the path finds in the directory: the three-digit
  // name as written, else the first one listed that differs only in case.
  const std::string want = platform::UpperCase(base + "." + DayExtension(day));
  const DayFile* chosen = nullptr;
  for (const DayFile* f : files)
    if (f->name == want) chosen = f;
  for (const DayFile* f : files)
    if (!chosen && platform::UpperCase(f->name) == want) chosen = f;
  if (chosen) *on_disk = platform::JoinDir(dir, chosen->name);
  return platform::Ok();
}

std::string NodelistPath(const std::string& base, const std::string& dir, int day) {
  return platform::UpperCase(platform::JoinDir(dir, base + "." + DayExtension(day)));
}

}  // namespace formats
