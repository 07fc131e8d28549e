// The weekly update of a nodelist directory. The newest raw list there (the
// locator's choice) is the start; a newer whole list in an archive replaces
// it, and then every newer difference file, raw or archived, is applied in
// day order, each result checked against its CRC and written as the next
// NODELIST.nnn. Each step is reported as a plain line; the first failure
// ends the chain and leaves the last good list the newest. The steps are
// chosen so that each list written becomes the one the locator chooses.
#ifndef NODEUPDATE_UPDATE_H_
#define NODEUPDATE_UPDATE_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "nodeupdate/archive.h"
#include "platform/text.h"
#include "platform/fatal.h"

namespace nodeupdate {

// A file of the nodelist directory that the update may use.
struct Source {
  bool is_list = false;   // a whole nodelist, else a difference file
  bool archived = false;  // NODELIST.Znn / NODEDIFF.Znn
  int day = 0;            // its day number; 0 when an archive cannot be read
  int digits = -1;        // an archive's two digits
  std::string name;       // as it stands in the directory
  std::string error;      // an archive that cannot be used: why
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

// The directory looked through into *files; a look that fails is a failure.
platform::Failure ScanDirectory(const std::string& dir, DirectoryFiles* files);

// The most file names one message lists, or one run reports in lines of
// their own; the rest are counted.
inline constexpr std::size_t kMaxNamesShown = platform::kProblemsShown;

struct UpdateOptions {
  std::string dir;     // the nodelist directory
  bool check = false;  // write and remove nothing
  int keep = 0;        // 0: remove nothing
};

// Runs the update; report lines go to out, errors to err. Gives the exit
// code (exitcodes.h), or the failure that ends the run.
platform::RunEnd RunUpdate(const UpdateOptions& options, std::FILE* out, std::FILE* err);

// n with a comma between groups of three digits ("34,788").
std::string GroupedNumber(long long n);

}  // namespace nodeupdate

#endif  // NODEUPDATE_UPDATE_H_
