// Directory search and program-location services in the manner of DOS:
// find first / find next over a name pattern such as NODELIST.* (matched
// without regard to case, "*" and "?" as wildcards) with an attribute mask,
// the path of the running program's own file, the PATH variable split into
// its directories, and the expansion of a relative path to an absolute one.
#ifndef PLATFORM_DOSFIND_H_
#define PLATFORM_DOSFIND_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// DOS file attribute bits.
enum FileAttr : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// Every attribute of a plain file: normal, read-only, hidden, system.
inline constexpr uint8_t kAnyFile = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// FindFirst's and FindNext's answer at the end of the list.
inline constexpr int kNoMoreFiles = 18;

struct SearchRec {
  std::string name;  // the name as it stands in the directory
  uint8_t attr = 0;
  int64_t size = 0;
  // Search state.
  std::string dir;  // real directory searched ("" for the current one)
  std::string mask;
  uint8_t wanted = 0;
  void* handle = nullptr;
};

// True when name matches the pattern without regard to case. "*" matches
// any run of characters, "?" any one; "NAME.*" also matches "NAME".
bool MatchPattern(std::string_view pattern, std::string_view name);

// Starts a search for pattern (a directory part, "\" or "/" separated, and
// a name mask). Normal and read-only files are always listed; hidden (a
// name starting with "."), system and directory entries only when wanted
// holds their bit; volume labels never. Returns 0 and fills rec with the
// first match, otherwise a DOS error number (18: no more files, 3: the
// directory does not exist; the number of a failed look, such as 100 for a
// disk read error, otherwise). After a 0, call FindClose when done.
int FindFirst(std::string_view pattern, uint8_t wanted, SearchRec* rec);
// The next match, 18 at the end of the list, or the number of a look that
// failed.
int FindNext(SearchRec* rec);
void FindClose(SearchRec* rec);

// The full path of the running program's file, or "" when the system does
// not say.
std::string ProgramPath();

// The directory part of a path ("a/b/c" gives "a/b/", "c" gives "").
std::string DirPart(std::string_view path);

// The entries of a PATH-style list separated by ':', empty ones skipped.
std::vector<std::string> SplitPathList(std::string_view list);

// The directories named by the PATH environment variable.
std::vector<std::string> PathDirectories();

// dir joined with name by "/" unless dir is empty or already ends in a
// separator ("/" or "\").
std::string JoinDir(std::string_view dir, std::string_view name);

// path made absolute against the current directory, "\" turned into "/",
// "." and ".." components and doubled separators removed.
std::string ExpandPath(std::string_view path);

}  // namespace platform

#endif  // PLATFORM_DOSFIND_H_
