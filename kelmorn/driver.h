// KELMORN's main sequence: the command line into the argument table, the
// zone and net switches into the selection lists, the checks of the inputs
// in their fixed order (usage screen on failure), the cost table, the scan of
// the newest nodelist into KELMORN.DAT, the sort pass, and the exit code.
//
// Exit codes: 0 a finished run; 1 the usage screen was shown; the DOS error
// number of the failed open when the nodelist cannot be opened (2) or
// KELMORN.DAT cannot be created (such as 5); 90 the sort failed (the index is
// left as the scan wrote it); any other file failure ends with "Runtime
// error N" and exit code N.
#ifndef KELMORN_DRIVER_H_
#define KELMORN_DRIVER_H_

#include <array>
#include <cstdint>
#include <string>

#include "kelmorn/select.h"

namespace kelmorn {

inline constexpr int kMaxArgs = 20;
inline constexpr std::size_t kArgWidth = 32;

inline constexpr int kExitFinished = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitSortFailed = 90;

inline constexpr char kProgramTitle[] = "Ambrel Nodelist Index Builder";
inline constexpr char kProgramVersion[] = "1.0";

// The command line: at most 20 entries (further arguments are dropped), each
// trimmed, upper-cased and cut to 32 characters.
struct ArgTable {
  uint8_t count = 0;
  std::array<std::string, kMaxArgs> entries;  // entries[0] is entry 1
};

ArgTable CollectArgs(int argc, const char* const* argv);

// Hands every "/ZONE=" and "/NET=" entry to its list, in command-line order,
// and removes it from the table; the positional arguments remain in order.
void SeparateSwitches(ArgTable& args, ZoneList& zones, NetList& nets);

// The error box text for a non-zero sort status.
std::string SortFailureMessage(uint8_t status);

// The whole run; gives the exit code.
int RunKelmorn(int argc, const char* const* argv);

}  // namespace kelmorn

#endif  // KELMORN_DRIVER_H_
