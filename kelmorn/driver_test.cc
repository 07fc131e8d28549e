#include "kelmorn/driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sortengine.h"
#include "platform/test_support.h"

namespace kelmorn {
namespace {

std::vector<std::string> Entries(const ArgTable& t) {
  return {t.entries.begin(), t.entries.begin() + t.count};
}

TEST(ArgTableTest, TrimmedUpperCasedAndCut) {
  const char* argv[] = {"kelmorn", "  Parselst.Cfg\t", "/net=120",
                        "c:\\a\\very\\long\\path\\to\\the\\cost\\file.cfg", ""};
  ArgTable t = CollectArgs(5, argv);
  EXPECT_EQ(Entries(t), (std::vector<std::string>{"PARSELST.CFG", "/NET=120",
                                                  "C:\\A\\VERY\\LONG\\PATH\\TO\\THE\\COST\\",
                                                  ""}));
}

TEST(ArgTableTest, TheFirst20ArgumentsAreKept) {
  std::vector<std::string> args = {"kelmorn"};
  for (int i = 1; i <= 25; ++i) args.push_back("A" + std::to_string(i));
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  ArgTable t = CollectArgs(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(t.count, 20);
  EXPECT_EQ(t.entries[19], "A20");
}

TEST(SeparateSwitchesTest, SwitchesGoToTheListsInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> positional;
    std::vector<int> zones;
    std::vector<int> nets;
  } cases[] = {
      {{"PARSELST.CFG", "/ZONE=1", "/NET=120,2201"}, {"PARSELST.CFG"}, {1}, {120, 2201}},
      {{"/ZONE=1", "/ZONE=3", "COST.CFG", "SECOND"}, {"COST.CFG", "SECOND"}, {1, 3}, {}},
      {{"/ZONE=1"}, {}, {1}, {}},
      {{"/ZONE", "/NET", "/NET=5"}, {"/ZONE", "/NET"}, {}, {5}},
      {{"/NET=1", "/NET=2", "/NET=3"}, {}, {}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    ArgTable t;
    for (const std::string& a : c.args) t.entries[t.count++] = a;
    ZoneList zones;
    NetList nets;
    SeparateSwitches(t, zones, nets);
    EXPECT_EQ(Entries(t), c.positional) << c.args[0];
    EXPECT_EQ(std::vector<int>(zones.zones.begin(), zones.zones.begin() + zones.count), c.zones);
    EXPECT_EQ(std::vector<int>(nets.nets.begin(), nets.nets.begin() + nets.count), c.nets);
  }
}

TEST(SortFailureTest, MessageNamesWhatFailedAndFitsTheBox) {
  EXPECT_EQ(SortFailureMessage(1), "Error sorting file \"KELMORN.DAT\": not enough memory");
  EXPECT_EQ(SortFailureMessage(2), "Error sorting file \"KELMORN.DAT\": a temporary file failed");
  for (int s = 1; s <= 255; ++s) EXPECT_LE(SortFailureMessage(static_cast<uint8_t>(s)).size(), 74u);
}

// A sort that cannot get its memory: the run ends with its own exit code and
// leaves the index exactly as the scan wrote it.
TEST(SortFailureTest, FailedSortLeavesTheScanOrderAndExits90) {
  platform::testing::ScratchDir dir("driver_test");
  platform::testing::InDirectory in_dir(dir.root);
  platform::testing::WriteBytes("NODELIST.010", "Zone,2,a,b,c,1-1,\r\nHost,9,a,b,c,1-1,\r\nZone,1,a,b,c,1-1,\r\n");
  platform::testing::WriteBytes("COST.CFG", "COST 5 6\r\nEND\r\n");
  // No screen: standard output is sent away while the run takes place.
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  std::size_t budget = platform::SortMemoryBudget();
  platform::SetSortMemoryBudget(1);
  const char* argv[] = {"kelmorn", "cost.cfg"};
  int code = RunKelmorn(2, argv);
  platform::SetSortMemoryBudget(budget);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(code, kExitSortFailed);
  std::string bytes = platform::testing::ReadBytes("KELMORN.DAT");
  ASSERT_EQ(bytes.size(), 48u);
  EXPECT_EQ(bytes[12], 1);   // Zone 1 (the first ZONE line, number 2)
  EXPECT_EQ(bytes[13], 2);
  EXPECT_EQ(bytes[36], 2);   // the second ZONE line stays last
}

}  // namespace
}  // namespace kelmorn
