// nodeupdate's exit codes, one table: the value, and the line that --help
// shows for it. A Runtime error ends the run with its DOS error number
// instead (2 file not found, 5 access denied, 100 read error, 101 write
// error or disk full).
#ifndef NODEUPDATE_EXITCODES_H_
#define NODEUPDATE_EXITCODES_H_

#include <string>
#include <string_view>

#include "platform/dirlock.h"

namespace nodeupdate {

enum ExitCode : int {
  kExitCurrent = 0,      // the newest list is current
  kExitRefused = 2,      // the command line was refused
  kExitNoNodelist = 10,  // no nodelist in the directory
  kExitDoesNotFit = 11,  // a difference file does not fit the list, or a new list names another day
  kExitGap = 12,         // a difference file is for a list that is not there
  kExitCrcFails = 13,    // a list's CRC does not match its first line, or it cannot be read
  kExitBadArchive = 14,  // an archive is damaged or refused
  kExitAmbiguous = 15,   // the lists span too many days to tell the newest
  kExitLocked = platform::kExitLocked,  // another run held the directory's lock
};

struct ExitCodeRow {
  ExitCode code;
  std::string_view meaning;
};

inline constexpr ExitCodeRow kExitCodes[] = {
    {kExitCurrent, "the newest list is current (steps applied, or none to apply)"},
    {kExitRefused, "the command line was refused"},
    {kExitNoNodelist, "no nodelist (nor an archive of one) in the directory"},
    {kExitDoesNotFit, "a difference file does not fit the list, or the new list's first line names another day"},
    {kExitGap, "a gap in the chain: a difference file is for a list that is not there"},
    {kExitCrcFails,
     "a list's CRC does not match its first line: a new list is not written, the newest is damaged "
     "(or cannot be read)"},
    {kExitBadArchive, "an archive is damaged or refused"},
    {kExitAmbiguous, "the lists (and newer files) span over 305 days: the newest cannot be told; remove old lists (--keep)"},
    {kExitLocked, "another nodeupdate run works in the directory"},
};

// The exit codes as --help shows them.
std::string ExitCodeText();

}  // namespace nodeupdate

#endif  // NODEUPDATE_EXITCODES_H_
