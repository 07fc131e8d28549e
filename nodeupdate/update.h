// The weekly update of a nodelist directory. The newest raw list there (the
// locator's choice) is the start; a newer whole list in an archive replaces
// it, and then every newer difference file, raw or archived, is applied in
// day order, each result checked against its CRC and written as the next
// NODELIST.nnn. Each step is reported as a plain line, and the new list's
// entries that came, went and changed since the list before it are counted
// in a line of their own (formats/nodelist_changes.h); the first failure
// ends the chain and leaves the last good list the newest. The steps are
// chosen so that each list written becomes the one the locator chooses.
#ifndef NODEUPDATE_UPDATE_H_
#define NODEUPDATE_UPDATE_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/locate.h"
#include "nodeupdate/archive.h"
#include "platform/text.h"
#include "platform/fatal.h"

namespace nodeupdate {

// The names of one network's files in the nodelist directory, matched
// without regard to case: its lists list.nnn, packed as list.Pnn (P the
// packer's letter, nn the day's last two digits) holding list.nnn; its
// difference files diff.nnn, packed as diff.Pnn holding diff.nnn or
// list.nnn, or, where diff_letter is set, diff.Lnn (L that letter, either
// case), never packed; none where diff is "". A new list is written as
// list.nnn, list as given. By default FidoNet's NODELIST and NODEDIFF.
struct Naming {
  std::string list = formats::kNodelistBaseName;
  std::string diff = formats::kNodediffBaseName;
  char diff_letter = 0;
};

// A file of the nodelist directory that the update may use.
struct Source {
  bool is_list = false;   // a whole nodelist, else a difference file
  bool archived = false;  // NODELIST.Znn / NODEDIFF.Znn
  int day = 0;            // its day number; 0 when an archive (or a diff.Lnn) cannot be read
  int digits = -1;        // an archive's (or a diff.Lnn's) two digits
  std::string name;       // as it stands in the directory
  std::string error;      // an archive (or a diff.Lnn) that cannot be used: why
  ArchiveMember member;   // an archive's member chosen by the names, unread
};

// What the directory holds: raw lists, and the sources (archived lists,
// raw and archived difference files), from one look through the
// directory. Archives are opened to choose their members and learn their
// day numbers.
struct DirectoryFiles {
  std::vector<Source> lists;    // raw NODELIST.nnn
  std::vector<Source> sources;  // everything else
};

// The directory looked through for the files of naming into *files; a look
// that fails is a failure.
platform::Failure ScanDirectory(const std::string& dir, const Naming& naming, DirectoryFiles* files);

// The most file names one message lists, or one run reports in lines of
// their own; the rest are counted.
inline constexpr std::size_t kMaxNamesShown = platform::kProblemsShown;

struct UpdateOptions {
  std::string dir;     // the nodelist directory
  Naming naming;       // the network's file names
  bool check = false;  // write and remove nothing
  int keep = 0;        // 0: remove nothing
  bool changes = false;  // each change of a new list, after its counts
  bool json = false;     // the changes as JSON Lines
};

// Runs the update; report lines go to out, errors to err. Gives the exit
// code (exitcodes.h), or the failure that ends the run.
platform::RunEnd RunUpdate(const UpdateOptions& options, std::FILE* out, std::FILE* err);

// n with a comma between groups of three digits ("34,788").
std::string GroupedNumber(long long n);

}  // namespace nodeupdate

#endif  // NODEUPDATE_UPDATE_H_
