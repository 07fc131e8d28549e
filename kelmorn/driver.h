// KELMORN's main sequence: the command line into the argument table, the
// zone and net switches into the selection lists, the checks of the inputs
// in their fixed order (usage screen on failure), the cost table, the scan of
// the newest nodelist into KELMORN.DAT, the sort pass, and the exit code.
//
// Exit codes: 0 a finished run, and after --help or --version; 1 the usage
// screen was shown (also for a refused argument), or /ZONE= and /NET=
// selected no entry of the nodelist (an error box says so); the DOS error number of
// the failed open or read when the cost file cannot be read (such as 5), the
// nodelist cannot be opened (2) or KELMORN.DAT cannot be created (such as
// 5); 75 another run held the directory's lock for the whole wait; 90 the
// sort failed; any other file failure comes back as the run's failure, which
// main ends with "Runtime error N" and exit code N. Whenever the run does not end with 0, KELMORN.DAT is as it was
// before the run.
#ifndef KELMORN_DRIVER_H_
#define KELMORN_DRIVER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/cost_table.h"
#include "kelmorn/select.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/sortengine.h"
#include "platform/version.h"

namespace kelmorn {

inline constexpr int kMaxArgs = 20;

inline constexpr int kExitFinished = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitEmptySelection = 1;
inline constexpr int kExitSortFailed = 90;

// The lock file of the index's directory, and the message when another run
// holds it.
inline constexpr char kLockFileName[] = ".KELMORN.LCK";
inline constexpr char kLockedMessage[] = "Another KELMORN run is working in this directory";
// The start of KELMORN's temporary file names.
inline constexpr char kTempPrefix[] = ".KELMORN-";

inline constexpr char kProgramName[] = "kelmorn";
inline constexpr char kProgramTitle[] = "Ambrel Nodelist Index Builder";
// The title bar's version: the tools' one (platform/version.h).
inline constexpr const char* kProgramVersion = platform::kVersion;

// The command line: at most 20 entries (further arguments are dropped), each
// trimmed and upper-cased, whole.
struct ArgTable {
  uint8_t count = 0;
  std::array<std::string, kMaxArgs> entries;  // entries[0] is entry 1
};

ArgTable CollectArgs(int argc, const char* const* argv);

// What the command line asks for: "--help" or "-h" anywhere, else
// "--version" anywhere, else a run.
enum class Request { kRun, kHelp, kVersion };
Request FindRequest(const ArgTable& args);

// The --version line, the tools' one: "kelmorn 1.0".
std::string VersionLine();

// What the switches set besides the lists.
struct SwitchSettings {
  // "/COUNTRY=cc": the board's own calling code, whose numbers take the
  // first COST number; the last one given counts.
  uint16_t country = formats::kDefaultCountry;
  // The "/ZONE=" and "/NET=" entries as given, one blank between them.
  std::string selection;
};

// An argument refused, told twice: the error line of the usage window
// ("ERROR - Invalid zone list "/ZONE=ABC"") and the plain line of the error
// stream, worded as every tool's refusals are ("kelmorn: invalid zone list
// "/ZONE=ABC""). Both empty when nothing is refused.
struct ArgRefusal {
  std::string screen;
  std::string line;
  bool empty() const { return screen.empty(); }
};

// Hands every "/ZONE=" and "/NET=" entry to its list, in command-line order,
// takes "/COUNTRY=" into settings, and removes them from the table; the
// positional arguments remain in order. Gives the first argument refused (a
// list with an item that is no valid number or range, a country code that
// is not 1 to 3 digits, any other argument beginning "-", a second
// positional argument), or an empty refusal when none is.
ArgRefusal SeparateSwitches(ArgTable& args, ZoneList& zones, NetList& nets, SwitchSettings* settings = nullptr);

// The error box text when the selection leaves no entry of the nodelist.
std::string EmptySelectionMessage(const std::string& selection);

// The --help text: the usage window's lines, then the switches it has no
// room for.
std::string HelpText();

// An error line of the usage screen fitted into its window: the column to
// write it at (12 where it fits, as the cost-file line) and the text, its
// middle shortened with "..." where even column 2 leaves too little room.
struct UsageErrorLine {
  std::string text;
  uint8_t col;
};
UsageErrorLine FitUsageError(const std::string& text);

// The error box text for a cost file that cannot be read.
std::string CostFileFailureMessage(const std::string& name, const std::string& reason);

// The error box text for a non-zero sort status.
std::string SortFailureMessage(platform::SortStatus status);

// The environment variable through which a test gives the sort a memory
// budget in bytes, so that a small index takes the run-file path. No sysop
// sets it.
inline constexpr char kTestSortMemoryVariable[] = "AMBREL_TEST_SORT_MEMORY";

// The sort's memory budget for a run: the variable's value (a decimal number
// of bytes) when it holds one, otherwise the sorter's default.
std::size_t SortMemoryBudget(const char* variable);

// The whole run, its screen shown on output, sorting within sort_memory
// bytes; gives the exit code, or the failure that ends the run (the screen
// then left for the exit clean-up).
platform::RunEnd RunKelmorn(int argc, const char* const* argv, const platform::DisplayOutput& output,
                            std::size_t sort_memory = platform::kDefaultSortMemory);

}  // namespace kelmorn

#endif  // KELMORN_DRIVER_H_
