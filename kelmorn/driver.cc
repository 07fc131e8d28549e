#include "kelmorn/driver.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "kelmorn/chunkscan.h"
#include "kelmorn/index.h"
#include "formats/cost_table.h"
#include "formats/locate.h"
#include "kelmorn/screen.h"
#include "kelmorn/sort.h"
#include "platform/dirlock.h"
#include "platform/cmdline.h"
#include "platform/dosfile.h"
#include "platform/dosfind.h"
#include "platform/replace.h"
#include "platform/sortengine.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "platform/textfile.h"

namespace kelmorn {

namespace {

// Control byte 1: the line shows in the first alternate text colour.
constexpr char kAltColor = '\x01';

constexpr char kCountrySwitch[] = "/COUNTRY=";

enum class UsageCase { kPlain, kNoNodelist, kNoCostFile, kBadArgument };

// The row of the usage window's error line, and the room for it: from
// column 2 to the column before the interior's last.
constexpr uint8_t kErrorRow = 11;
constexpr uint8_t kErrorCol = 12;
constexpr std::size_t kErrorRoom = kUsageWidth - 2;

int UsageAndWait(Screen& s, UsageCase why, const ArgRefusal& refused = {}) {
  ShowUsage(s);
  const std::string alt(1, kAltColor);
  if (why == UsageCase::kNoNodelist) {
    WriteErrorText(s, alt + "ERROR - Unable to locate Raw Nodelist File!", kErrorRow, 8);
    WriteErrorText(s, alt + "        KELMORN should be run in your", kErrorRow + 1, 8);
    WriteErrorText(s, alt + "        nodelist directory.", kErrorRow + 2, 8);
  } else if (why == UsageCase::kNoCostFile) {
    WriteErrorText(s, alt + "ERROR - Unable to locate Cost File", kErrorRow, kErrorCol);
  } else if (why == UsageCase::kBadArgument) {
    UsageErrorLine line = FitUsageError(refused.screen);
    WriteErrorText(s, alt + line.text, kErrorRow, line.col, refused.line);
  }
  WaitForEnter(s);
  CloseWorkWindow(s);
  CloseTitleBar(s);
  CloseScreen(s);
  return kExitUsage;
}

int EndRun(Screen& s, int code) {
  CloseTitleBar(s);
  CloseScreen(s);
  return code;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// One run at a time in the index's directory (the current one); once it is
// ours, the temporaries that a run killed outright left there go. *busy:
// another run held it for the whole wait.
platform::Failure LockIndexDirectory(platform::DirLock* lock, bool* busy) {
  if (platform::Failure f = platform::TakeDirectoryLock("", kLockFileName, platform::kLockWaitMs, lock,
                                                        platform::LockUse::kWrite, busy))
    return f;
  if (!*busy) platform::RemoveStaleTempFiles("");
  return platform::Ok();
}

}  // namespace

ArgTable CollectArgs(int argc, const char* const* argv) {
  ArgTable args;
  for (int i = 1; i < argc && args.count < kMaxArgs; ++i)
    args.entries[args.count++] = platform::UpperCase(platform::Trim(argv[i]));
  return args;
}

Request FindRequest(const ArgTable& args) {
  Request request = Request::kRun;
  for (int i = 0; i < args.count; ++i) {
    const std::string& entry = args.entries[i];
    if (entry == "--HELP" || entry == "-H") return Request::kHelp;
    if (entry == "--VERSION") request = Request::kVersion;
  }
  return request;
}

std::string VersionLine() { return platform::VersionLine(kProgramName, platform::kVersion); }

ArgRefusal SeparateSwitches(ArgTable& args, ZoneList& zones, NetList& nets, SwitchSettings* settings) {
  SwitchSettings unused;
  if (settings == nullptr) settings = &unused;
  ArgRefusal error;
  // what: the usage window's words; why: the plain line's.
  auto refuse = [&](const char* what, const std::string& why, const std::string& entry) {
    if (!error.empty()) return;
    error.screen = std::string("ERROR - ") + what + " " + platform::Quoted(entry);
    error.line = platform::RefusalLine(kProgramName, why);
  };
  auto selection = [&](const std::string& entry) {
    settings->selection += (settings->selection.empty() ? "" : " ") + entry;
  };
  int i = 0, positional = 0;
  while (i < args.count) {
    const std::string& entry = args.entries[i];
    if (StartsWith(entry, "/ZONE=")) {
      if (!AddZoneSwitch(zones, entry)) refuse("Invalid zone list", "invalid zone list " + platform::Quoted(entry), entry);
      selection(entry);
    } else if (StartsWith(entry, "/NET=")) {
      if (!AddNetSwitch(nets, entry)) refuse("Invalid net list", "invalid net list " + platform::Quoted(entry), entry);
      selection(entry);
    } else if (StartsWith(entry, kCountrySwitch)) {
      if (!formats::ParseCountry(std::string_view(entry).substr(std::size(kCountrySwitch) - 1), &settings->country))
        refuse("Invalid country code", "invalid country code " + platform::Quoted(entry), entry);
    } else if (StartsWith(entry, "-")) {
      refuse("Unknown option", platform::UnknownOption(entry), entry);
    } else {
      if (++positional == 2) refuse("Extra argument", platform::UnexpectedArgument(entry), entry);
      ++i;
      continue;
    }
    for (int j = i + 1; j < args.count; ++j) args.entries[j - 1] = args.entries[j];
    --args.count;
    args.entries[args.count].clear();
  }
  return error;
}

UsageErrorLine FitUsageError(const std::string& text) {
  if (text.size() + kErrorCol - 1 <= kErrorRoom + 1) return {text, kErrorCol};
  if (text.size() <= kErrorRoom) return {text, static_cast<uint8_t>(kErrorRoom + 2 - text.size())};
  constexpr std::size_t kHead = (kErrorRoom - 3) / 2 + 1;
  constexpr std::size_t kTail = kErrorRoom - 3 - kHead;
  return {text.substr(0, kHead) + "..." + text.substr(text.size() - kTail), 2};
}

std::string EmptySelectionMessage(const std::string& selection) {
  return "No nodelist entry is in the selection " + platform::EscapeInput(selection);
}

std::string HelpText() {
  static constexpr char kCountryLines[] =
      "         /COUNTRY=cc    ... The board's own country calling code\n"
      "                            (1 to 3 digits, default 1): numbers\n"
      "                            beginning cc- that no entry of the\n"
      "                            cost file matches cost the first COST\n"
      "                            number, all others the second.\n";
  // Under the switches of the usage window, before its example.
  std::string help = UsageText();
  const std::size_t example = help.find("\nExample:");
  help.insert(example == std::string::npos ? help.size() : example, kCountryLines);
  return help;
}

std::string CostFileFailureMessage(const std::string& name, const std::string& reason) {
  return "Error reading cost file \"" + name + "\": " + reason;
}

std::string SortFailureMessage(platform::SortStatus status) {
  std::string why;
  switch (status) {
    case platform::kSortNoMemory:
      why = "not enough memory";
      break;
    case platform::kSortTempFile:
      why = "a temporary file failed";
      break;
    case platform::kSortNoDiskSpace:
      why = "not enough disk space";
      break;
    default:
      why = "status " + platform::NumberText(status);
      break;
  }
  return std::string("Error sorting file \"") + formats::kIndexFileName + "\": " + why;
}

std::size_t SortMemoryBudget(const char* variable) {
  if (variable == nullptr || *variable == '\0') return platform::kDefaultSortMemory;
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(variable, &end, 10);
  return *end == '\0' ? static_cast<std::size_t>(bytes) : platform::kDefaultSortMemory;
}

platform::RunEnd RunKelmorn(int argc, const char* const* argv, const platform::DisplayOutput& output,
                            std::size_t sort_memory) {
  ZoneList zones;
  NetList nets;
  ArgTable args = CollectArgs(argc, argv);
  switch (FindRequest(args)) {
    case Request::kHelp:
      platform::WriteAll(STDOUT_FILENO, HelpText());
      return kExitFinished;
    case Request::kVersion:
      platform::WriteAll(STDOUT_FILENO, VersionLine() + "\n");
      return kExitFinished;
    case Request::kRun:
      break;
  }
  SwitchSettings settings;
  const ArgRefusal refused = SeparateSwitches(args, zones, nets, &settings);

  Screen s;
  s.display.output = output;
  OpenScreen(s);
  OpenTitleBar(s, kProgramTitle, kProgramVersion, kTitleNotice);
  if (!refused.empty()) return UsageAndWait(s, UsageCase::kBadArgument, refused);
  if (args.count < 1) return UsageAndWait(s, UsageCase::kPlain);
  const std::string cost_file_name = args.entries[0];

  ScanState state;
  const formats::NodelistDirChoice choice = formats::ChooseNodelistDir(formats::ProgramStatusSearch());
  // Told on standard error once the screen is given back (at once without one).
  if (const std::string note = formats::NodelistDirNote(choice); !note.empty()) {
    platform::BatchLine(s.display, note);
    platform::KeepMessage(s.display, note);
  }
  const std::string& nodelist_dir = choice.dir;
  std::string found, on_disk;
  if (platform::Failure f = formats::FindNewestNodelist(formats::kNodelistBaseName, nodelist_dir, &found, &on_disk))
    return f;
  if (found.empty()) return UsageAndWait(s, UsageCase::kNoNodelist);
  // Opened by the name found (relative where the directory is, so that a
  // current directory too deep for an absolute path still works), as the
  // directory holds it where it does, shown expanded and upper-cased.
  const std::string nodelist_name = on_disk.empty() ? found : on_disk;
  const std::string nodelist_path = platform::UpperCase(platform::ExpandPath(found));

  // Looked up once: read by the name found (a directory listed again only
  // where a look failed).
  std::string cost_file_real;
  const int cost_look = cost_file_name.empty()
                            ? ENOENT
                            : platform::ResolveEntry(cost_file_name, platform::EntryKind::kRegularFile, &cost_file_real);
  if (cost_look == ENOENT) return UsageAndWait(s, UsageCase::kNoCostFile);

  platform::DirLock lock;
  bool busy = false;
  if (platform::Failure f = LockIndexDirectory(&lock, &busy)) return f;
  if (busy) {
    ShowErrorBox(s, kLockedMessage);
    return EndRun(s, platform::kExitLocked);
  }

  formats::CostTable costs;
  costs.country = settings.country;
  OpenStatusBox(s, "Reading Cost Control File", 0, 0);
  const platform::Failure cost_error = formats::ReadCostFile(cost_look == 0 ? cost_file_real : cost_file_name, costs);
  CloseStatusBox(s);
  if (cost_error) {
    ShowErrorBox(s, CostFileFailureMessage(cost_file_name, cost_error.reason));
    return EndRun(s, cost_error.code);
  }

  platform::TextFile nodelist;
  if (platform::Failure f = platform::OpenText(nodelist_name, &nodelist, /*lf_ends_line=*/true)) {
    ShowErrorBox(s, "Nodelist \"" + nodelist_path + "\" not found.");
    return EndRun(s, f.code);
  }
  // Measured by its opening: no second look.
  const int64_t nodelist_size = nodelist.file.size_at_open;

  // Built under a temporary name and put in place only once scanned and
  // sorted: until then KELMORN.DAT is the previous index, whole.
  platform::ReplacingFile index;
  if (platform::Failure f = platform::CreateReplacing(formats::kIndexFileName, &index)) {
    ShowErrorBox(s, std::string("Error opening file \"") + formats::kIndexFileName + "\"");
    if (!index.refusal.empty()) {  // a symbolic link to nothing: the error stream says so
      const std::string why = std::string(formats::kIndexFileName) + ": " + index.refusal;
      platform::BatchLine(s.display, why);
      platform::KeepMessage(s.display, why);
    }
    return EndRun(s, f.code);
  }

  // The nodelist is scanned into memory on all threads while its records fit
  // the sort's memory budget; beyond that, line by line into the index file.
  const int threads = WorkThreads();
  OpenWorkWindow(s, 29, 12, 52, 12);
  OpenProgress(s, "Reading " + nodelist_path);
  ScannedIndex scanned;
  ChunkScanSetup setup;
  setup.nodelist = nodelist_name;
  setup.opened = &nodelist.file;
  setup.size = nodelist_size;
  setup.threads = threads;
  setup.zones = &zones;
  setup.nets = &nets;
  setup.costs = &costs;
  setup.header = formats::HeaderRecord(formats::HeaderDayNumber(nodelist_path));
  setup.max_records = sort_memory / formats::kIndexRecordSize;
  setup.progress = ScreenProgress(s);
  const ChunkScanResult scan = ScanNodelistChunks(setup, &scanned);
  // Every scanning thread has stopped: the run ends here, on this thread.
  if (scan == ChunkScanResult::kFailed) return scanned.failure;
  const bool in_memory = scan == ChunkScanResult::kDone;
  int64_t out_written = 0;  // records of the line-by-line scan, header included
  if (!in_memory) {
    IndexWriter out;
    out.file = &index.file;
    WriteIndexHeader(out, nodelist_path);
    ScanContext ctx{zones, nets, costs, out, state};
    ctx.progress = ScreenProgress(s);
    ScanNodelist(ctx, nodelist, nodelist_size);
    if (nodelist.failure) return nodelist.failure;
    FlushIndex(out);
    if (out.failure) return out.failure;
    out_written = out.written;
  }
  // Closed before the index is put in place: a failure here must leave the
  // previous KELMORN.DAT.
  if (platform::Failure f = platform::CloseText(nodelist)) return f;
  CloseProgress(s);
  CloseWorkWindow(s);
  // A selection that leaves not one entry would make an index of its header
  // alone: the previous index stays.
  const int64_t records = in_memory ? static_cast<int64_t>(scanned.count) : out_written;
  if ((zones.count != 0 || nets.count != 0) && records <= 1) {
    platform::AbandonReplacing(index);
    ShowErrorBox(s, EmptySelectionMessage(settings.selection));
    return EndRun(s, kExitEmptySelection);
  }

  OpenProgress(s, std::string("Sorting ") + formats::kIndexFileName);
  SortPassResult sorted;
  if (in_memory) sorted = SortIndexInMemory(scanned, index.file, threads, ScreenProgress(s));
  if (!in_memory || sorted.status == platform::kSortNoMemory) {
    if (in_memory)
      if (platform::Failure f = WriteScannedIndex(scanned, index.file)) return f;
    scanned.Release();
    if (platform::Failure f = platform::SeekFile(index.file, 0)) return f;
    int64_t size = 0;
    if (platform::Failure f = platform::FileSize(index.file, &size)) return f;
    const int64_t records = size / static_cast<int64_t>(formats::kIndexRecordSize);
    sorted = SortIndex(index.file, static_cast<int32_t>(records), SortPassSetup{sort_memory, threads},
                       ScreenProgress(s));
  }
  if (sorted.index) return sorted.index;
  const platform::SortStatus status = sorted.status;
  CloseProgress(s);
  if (status == platform::kSortOk) {
    if (platform::Failure f = platform::CommitReplacing(index)) return f;
  } else {
    platform::AbandonReplacing(index);
    ShowErrorBox(s, SortFailureMessage(status));
  }
  return EndRun(s, status != platform::kSortOk ? kExitSortFailed : kExitFinished);
}

}  // namespace kelmorn
