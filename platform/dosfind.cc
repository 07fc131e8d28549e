/*
 * Searches directories in the DOS manner on top of opendir and readdir, and works out program and
 * path names. FindFirst splits the pattern into directory and mask, resolves and opens the
 * directory, then lets FindNext produce the first match, so both apply the same filters. The
 * SearchRec carries mask, wanted bits and open stream from call to call, and FindClose ends that
 * ownership. The path helpers keep no state; ExpandPath works on text alone, so the path it is
 * given need not exist.
 */
#include "platform/dosfind.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/doserror.h"
#include "platform/dosfile.h"
#include "platform/text.h"

namespace platform {

namespace {

// Matches without recursion by remembering only the latest star and where its run ends. On a
// mismatch the star takes one more character and matching resumes behind it. For "N*T.0?1" and
// "nodelist.001", resume moves from 1 to 7, where T meets t, and the rest then fits.
bool GlobMatch(std::string_view p, std::string_view n) {
  std::size_t pi = 0, ni = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (ni < n.size()) {
    // Tested before the plain comparison, so that a star in the pattern is a wildcard even when
    // the name holds a star too.
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = ni;
    } else if (pi < p.size() && (p[pi] == '?' || UpperChar(p[pi]) == UpperChar(n[ni]))) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // The name is used up; only trailing stars, which may match nothing, can be left over in the
  // pattern.
  return pi == p.size();
}

// The entry's attributes; 0xFF when it is gone or a dangling link, or when
// the look failed (then *err holds why).
uint8_t AttrOf(const std::string& full, const std::string& name, int64_t* size, int* err) {
  // stat follows links, so a link is listed with its target's kind and size.
  struct stat st;
  *err = 0;
  if (stat(full.c_str(), &st) != 0) {
    // These three mean that there is nothing to list, and the caller skips the entry; other errors
    // are passed on.
    if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) *err = errno;
    return 0xFF;
  }
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= kAttrDirectory;
  } else {
    attr |= kAttrArchive;
    // Devices, FIFOs and sockets count as system entries, so Listed drops them unless that bit is
    // wanted.
    if (!S_ISREG(st.st_mode)) attr |= kAttrSystem;
  }
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') attr |= kAttrHidden;
  *size = static_cast<int64_t>(st.st_size);
  return attr;
}

// Each special bit of the entry must be wanted. A hidden directory (0x12) searched with 0x10
// leaves 0x02 and is dropped; read-only and archive never exclude an entry.
bool Listed(uint8_t attr, uint8_t wanted) {
  uint8_t special = attr & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (special & ~wanted) == 0;
}

}  // namespace

bool MatchPattern(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

int FindFirst(std::string_view pattern, uint8_t wanted, SearchRec* rec) {
  // Ends a search still open in rec, so a record can be reused; its handle must be null or an open
  // stream.
  FindClose(rec);
  std::string native = NativePath(pattern);
  std::size_t slash = native.rfind('/');
  std::string dir = slash == std::string::npos ? "" : native.substr(0, slash + 1);
  rec->mask = slash == std::string::npos ? native : native.substr(slash + 1);
  rec->wanted = wanted;
  rec->dir.clear();
  if (!dir.empty()) {
    // A directory that a failed look could not find is not told as missing.
    if (int err = ResolveEntry(dir, EntryKind::kDirectory, &rec->dir))
      return err == ENOENT ? kPathNotFound : DosErrorFromErrno(err, IoOp::kOpen);
  }
  DIR* d = opendir(rec->dir.empty() ? "." : rec->dir.c_str());
  if (!d) return errno == ENOENT || errno == ENOTDIR ? kPathNotFound : DosErrorFromErrno(errno, IoOp::kOpen);
  rec->handle = d;
  int err = FindNext(rec);
  // A failed start leaves no stream open, and a later FindNext then gives 18.
  if (err != 0) FindClose(rec);
  return err;
}

int FindNext(SearchRec* rec) {
  DIR* d = static_cast<DIR*>(rec->handle);
  if (!d) return kNoMoreFiles;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // The name is tested before the look at the file, so an unreadable entry that does not match
    // cannot stop the search.
    if (!MatchPattern(rec->mask, name)) continue;
    std::string full = JoinDir(rec->dir, name);
    int64_t size = 0;
    int err = 0;
    uint8_t attr = AttrOf(full, name, &size, &err);
    if (err != 0) return DosErrorFromErrno(err, IoOp::kOpen);
    // 0xFF needs its own test: with hidden, system and directory all wanted, Listed would let it
    // through.
    if (attr == 0xFF || !Listed(attr, rec->wanted)) continue;
    rec->name = name;
    rec->attr = attr;
    rec->size = size;
    return 0;
  }
  return kNoMoreFiles;
}

void FindClose(SearchRec* rec) {
  if (rec->handle) closedir(static_cast<DIR*>(rec->handle));
  // Makes a second call do nothing instead of closing the stream twice.
  rec->handle = nullptr;
}

std::string ProgramPath() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  // readlink adds no terminating NUL, so the length must come from n.
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string DirPart(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return "";
  return std::string(path.substr(0, cut + 1));
}

std::vector<std::string> SplitPathList(std::string_view list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // "<=" lets an empty last piece pass through; setting start to end + 1 then goes past the size
  // and ends the loop.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) out.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<std::string> PathDirectories() {
  const char* p = std::getenv("PATH");
  return p ? SplitPathList(p) : std::vector<std::string>{};
}

std::string JoinDir(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
  out += name;
  return out;
}

std::string ExpandPath(std::string_view path) {
  std::string native = NativePath(path);
  std::string full;
  if (!native.empty() && native[0] == '/') {
    full = native;
  } else {
    // Of any length: a current directory deeper than PATH_MAX still has its name.
    char* cwd = getcwd(nullptr, 0);
    std::string base = cwd ? cwd : "/";
    std::free(cwd);
    // With "/" as base this gives a doubled slash, which the split below drops as an empty part.
    full = base + "/" + native;
  }
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= full.size()) {
    std::size_t end = full.find('/', i);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(i, end - i);
    if (part == "..") {
      // At the root there is nothing to remove, so "/../.." stays "/". Links are not followed: the
      // name before ".." is simply dropped.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) {
    out.push_back('/');
    out.append(part);
  }
  // A trailing separator names a directory: keep it (the root is one).
  if (parts.empty() || (!native.empty() && native.back() == '/')) out.push_back('/');
  return out;
}

}  // namespace platform
