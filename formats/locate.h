// Where the nodelist lives: the board's Status.Dat (found in the current
// directory, beside the program or along the PATH) names the nodelist
// directory, and the newest raw nodelist there (NODELIST with a day-of-year
// extension, 1 to 366, the year's wrap taken into account) is chosen.
#ifndef FORMATS_LOCATE_H_
#define FORMATS_LOCATE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace formats {

// The first record of Status.Dat, of which only the nodelist directory (a
// length byte and the text after it) is read.
struct StatusRecord {
  static constexpr std::size_t kSize = 6253;
  static constexpr std::size_t kNodelistDirOffset = 1025;
  // The widest directory text: what the length byte can tell, which fits
  // the record (1026 + 255 bytes of 6253).
  static constexpr std::size_t kNodelistDirMax = 255;
  std::string NodelistDir;
};
static_assert(StatusRecord::kNodelistDirOffset + 1 + StatusRecord::kNodelistDirMax <= StatusRecord::kSize);

inline constexpr char kDefaultNodelistDir[] = "./";
inline constexpr char kStatusFileName[] = "Status.Dat";
// The base name of raw nodelists: NODELIST.nnn, nnn the day of the year.
inline constexpr char kNodelistBaseName[] = "NODELIST";
// The base name of nodelist difference files: NODEDIFF.nnn.
inline constexpr char kNodediffBaseName[] = "NODEDIFF";

// The places searched for Status.Dat after the current directory.
struct StatusSearch {
  std::string program_dir;             // "" when unknown
  std::vector<std::string> path_dirs;  // PATH entries in order
};

// The search of the running program: its own directory and the PATH.
StatusSearch ProgramStatusSearch();

// The path of the first Status.Dat found, "" when there is none.
std::string FindStatusFile(const StatusSearch& where);

// The first record of a Status.Dat's bytes; false when they are shorter than
// one record.
bool DecodeStatusRecord(std::string_view bytes, StatusRecord* rec);

// Reads the first record of the file; false when it cannot be opened or is
// shorter than one record. (ReadNodelistDir's own step; the fuzz target of
// the locator checks it apart.)
bool ReadStatusRecord(const std::string& path, StatusRecord* rec);

// The nodelist directory: the text Status.Dat names when that directory
// exists, "./" otherwise.
std::string ReadNodelistDir(const StatusSearch& where);

// How the nodelist directory was chosen: the Status.Dat taken (its path as
// on disk, made absolute; "" when none was found), the directory that
// ReadNodelistDir gives, and why the Status.Dat taken gave none ("" when it
// gave one or none was found), such as "it is 18 bytes, shorter than one
// 6253-byte record".
struct NodelistDirChoice {
  std::string status_file;
  std::string dir = kDefaultNodelistDir;
  std::string problem;
};
NodelistDirChoice ChooseNodelistDir(const StatusSearch& where);

// The same for one given Status.Dat (path as given, not searched for):
// status_file is path made absolute, as on disk.
NodelistDirChoice ChooseNodelistDirOf(const std::string& path);

// Why a nodelist directory text names no directory from the current
// directory ("" when it names one): empty, a NUL in it, missing, or no
// directory. The text is quoted escaped.
std::string NodelistDirProblem(const std::string& text);

// The line that tells a sysop why Status.Dat gave no nodelist directory
// ("FILE gives no nodelist directory: PROBLEM; the current directory
// serves"), or "" when there is nothing to tell.
std::string NodelistDirNote(const NodelistDirChoice& choice);

// Status.Dat's bytes with the nodelist directory of the first record set to
// dir: the length byte and the dir.size() bytes after it change, no other.
// False, bytes unchanged, when they hold no whole record or dir is longer
// than kNodelistDirMax.
bool SetNodelistDir(std::string* bytes, const std::string& dir);

// A new Status.Dat: one record of zero bytes but the nodelist directory.
// dir must not be longer than kNodelistDirMax.
std::string NewStatusFile(const std::string& dir);

// *path: "" when there is no candidate (a regular file: a FIFO or a device of
// such a name is none), else dir, a "/" where needed, base, "." and the
// chosen day number in three digits, upper-cased as a whole. A directory
// that cannot be looked through is a failure, as in ListCandidates.
// *on_disk, where given: dir, a "/" where needed, and the chosen file's name
// as the directory holds it, so that it opens with no directory listed again;
// "" when no file of the three-digit name (in any case) stands there, as
// for NODELIST.7 chosen as NODELIST.007.
platform::Failure FindNewestNodelist(const std::string& base, const std::string& dir, std::string* path,
                                     std::string* on_disk = nullptr);

// The nodelist of a day: dir, a "/" where needed, base, "." and the day in
// three digits, upper-cased as a whole.
std::string NodelistPath(const std::string& base, const std::string& dir, int day);

// How far above the smallest day number a candidate may lie and still be
// chosen: a larger distance is taken for the turn of the year.
inline constexpr int kNewestWindowDays = 305;

// Picks among candidate day numbers: the largest once every number more than
// kNewestWindowDays above the smallest has been dropped. days must not be
// empty.
int ChooseNewestDay(std::vector<int> days);

// A candidate file found in a directory: its day number and its name as it
// stands there.
struct DayFile {
  int day = 0;
  std::string name;
};

// Every candidate base.nnn in dir (names matched without regard to case;
// normal, read-only, hidden and system files), in the order the directory
// gives them; empty when there is none or dir does not exist. A look that
// fails gives "cannot search DIR" with its DOS error number.
platform::Failure ListCandidates(const std::string& base, const std::string& dir, std::vector<DayFile>* found);

// A name found in a directory for one of several bases: which of them (its
// place in the list given) and the name as it stands there.
struct BaseFile {
  std::size_t base = 0;
  std::string name;
};

// Every name in dir of the form base.* (matched without regard to case;
// normal, read-only, hidden and system files) for any of the bases, from one
// look through the directory, in the order it gives them; empty when there
// is none or dir does not exist. A look that fails is a failure, as in
// ListCandidates.
platform::Failure ListBaseFiles(const std::vector<std::string>& bases, const std::string& dir,
                                std::vector<BaseFile>* found);

// The three-digit extension of a day number (7 gives "007").
std::string DayExtension(int day);

// How many days day lies after than, counted forward across the new year
// (1 to 365); orders the days that are newer than a given one.
int DaysAfter(int day, int than);

// The day number of a name's extension (the one to three characters after
// the first "."), or 0 when it is not a day number of 1 to 366 or more than
// three characters follow the ".".
inline constexpr std::size_t kExtensionChars = 3;
int CandidateDay(const std::string& name);

}  // namespace formats

#endif  // FORMATS_LOCATE_H_
