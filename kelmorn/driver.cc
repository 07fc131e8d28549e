#include "kelmorn/driver.h"

#include "kelmorn/cost.h"
#include "kelmorn/index.h"
#include "formats/locate.h"
#include "kelmorn/screen.h"
#include "kelmorn/sort.h"
#include "platform/dosfile.h"
#include "platform/dosfind.h"
#include "platform/text.h"
#include "platform/textfile.h"

namespace kelmorn {

namespace {

// Control byte 1: the line shows in the first alternate text colour.
constexpr char kAltColour = '\x01';

enum class UsageCase { kPlain, kNoNodelist, kNoCostFile };

int UsageAndWait(UsageCase why) {
  ShowUsage();
  if (why == UsageCase::kNoNodelist) {
    WriteWorkText(std::string(1, kAltColour) + "ERROR - Unable to locate Raw Nodelist File!", 11, 8);
    WriteWorkText(std::string(1, kAltColour) + "        KELMORN should be run in your", 12, 8);
    WriteWorkText(std::string(1, kAltColour) + "        nodelist directory.", 13, 8);
  } else if (why == UsageCase::kNoCostFile) {
    WriteWorkText(std::string(1, kAltColour) + "ERROR - Unable to locate Cost File", 11, 12);
  }
  WaitForEnter();
  CloseWorkWindow();
  CloseTitleBar();
  CloseScreen();
  return kExitUsage;
}

int EndRun(int code) {
  CloseTitleBar();
  CloseScreen();
  return code;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The nodelist's length, or 0 when it cannot be opened to measure it.
int64_t MeasureNodelist(const std::string& path) {
  platform::DosFile f;
  if (platform::OpenForRead(path, &f) != 0) return 0;
  int64_t size = platform::SizeOrDie(f);
  platform::CloseOrDie(f);
  return size;
}

}  // namespace

ArgTable CollectArgs(int argc, const char* const* argv) {
  ArgTable args;
  for (int i = 1; i < argc && args.count < kMaxArgs; ++i)
    args.entries[args.count++] = platform::UpperCase(platform::Trim(argv[i])).substr(0, kArgWidth);
  return args;
}

void SeparateSwitches(ArgTable& args, ZoneList& zones, NetList& nets) {
  int i = 0;
  while (i < args.count) {
    const std::string& entry = args.entries[i];
    bool zone = StartsWith(entry, "/ZONE=");
    bool net = !zone && StartsWith(entry, "/NET=");
    if (!zone && !net) {
      ++i;
      continue;
    }
    if (zone)
      AddZoneSwitch(zones, entry);
    else
      AddNetSwitch(nets, entry);
    for (int j = i + 1; j < args.count; ++j) args.entries[j - 1] = args.entries[j];
    --args.count;
    args.entries[args.count].clear();
  }
}

std::string SortFailureMessage(uint8_t status) {
  std::string why;
  switch (status) {
    case 1:
      why = "not enough memory";
      break;
    case 2:
      why = "a temporary file failed";
      break;
    case 3:
      why = "not enough disk space";
      break;
    default:
      why = "status " + platform::NumberText(status);
      break;
  }
  return std::string("Error sorting file \"") + formats::kIndexFileName + "\": " + why;
}

int RunKelmorn(int argc, const char* const* argv) {
  ZoneList zones;
  NetList nets;
  ArgTable args = CollectArgs(argc, argv);
  SeparateSwitches(args, zones, nets);

  OpenScreen();
  OpenTitleBar(kProgramTitle, kProgramVersion, kTitleNotice);
  if (args.count < 1) return UsageAndWait(UsageCase::kPlain);
  const std::string cost_file_name = args.entries[0];

  ScanState state;
  std::string nodelist_dir = formats::ReadNodelistDir(formats::ProgramStatusSearch());
  std::string found = formats::FindNewestNodelist(formats::kNodelistBaseName, nodelist_dir);
  if (found.empty()) return UsageAndWait(UsageCase::kNoNodelist);
  // Opened by its expanded name (real directory names kept), shown upper-cased.
  const std::string nodelist_name = platform::ExpandPath(found);
  const std::string nodelist_path = platform::UpperCase(nodelist_name);

  if (!platform::FileExists(cost_file_name)) return UsageAndWait(UsageCase::kNoCostFile);

  CostTable costs;
  ReadCostFile(cost_file_name, costs);

  const int64_t nodelist_size = MeasureNodelist(nodelist_name);

  platform::TextFile nodelist;
  if (int err = platform::OpenText(nodelist_name, &nodelist, /*lf_ends_line=*/true)) {
    ShowErrorBox("Nodelist \"" + nodelist_path + "\" not found.");
    return EndRun(err);
  }

  platform::DosFile index;
  if (int err = platform::CreateFile(formats::kIndexFileName, &index)) {
    ShowErrorBox(std::string("Error opening file \"") + formats::kIndexFileName + "\"");
    platform::CloseText(nodelist);
    return EndRun(err);
  }

  IndexWriter out;
  out.file = &index;
  WriteIndexHeader(out, nodelist_path);

  OpenWorkWindow(29, 12, 52, 12);
  OpenProgress("Reading " + nodelist_path);
  ScanContext ctx{zones, nets, costs, out, state};
  ScanNodelist(ctx, nodelist, nodelist_size);
  FlushIndex(out);
  CloseProgress();
  CloseWorkWindow();

  OpenProgress(std::string("Sorting ") + formats::kIndexFileName);
  platform::SeekOrDie(index, 0);
  int64_t records = platform::SizeOrDie(index) / static_cast<int64_t>(formats::kIndexRecordSize);
  uint8_t status = SortIndex(index, static_cast<int32_t>(records));
  CloseProgress();
  platform::CloseOrDie(index);
  if (status != 0) ShowErrorBox(SortFailureMessage(status));

  platform::CloseText(nodelist);
  return EndRun(status != 0 ? kExitSortFailed : kExitFinished);
}

}  // namespace kelmorn
