#include "formats/locate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_support.h"

namespace formats {
namespace {

namespace fs = std::filesystem;

class LocateTest : public ::testing::Test {
 protected:
  static void Touch(const fs::path& p) { platform::testing::WriteBytes(p, "x"); }
  // A Status.Dat whose nodelist directory field holds text.
  static void WriteStatus(const fs::path& p, const std::string& text, std::size_t size = 6253) {
    std::string rec(size, '\xEE');
    if (size > 1025) rec[1025] = static_cast<char>(text.size());
    rec.replace(1026, text.size(), text);
    rec.resize(size);
    platform::testing::WriteBytes(p, rec);
  }
  platform::testing::ScratchDir scratch_{"locate_test"};
  fs::path dir_ = scratch_.root;
  platform::testing::InDirectory in_dir_{dir_};
};

TEST(ChooseNewestDayTest, DropsDaysMoreThan305AboveTheSmallest) {
  struct Case {
    std::vector<int> days;
    int chosen;
  } cases[] = {
      {{350, 357, 1}, 1},    {{3, 352, 359}, 3},  {{51, 58, 365}, 58},
      {{60, 365}, 365},      {{120, 127}, 127},   {{10, 200, 320}, 200},
      {{366}, 366},          {{7, 7}, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseNewestDay(c.days), c.chosen);
}

TEST(CandidateDayTest, ExtensionRules) {
  struct Case {
    const char* name;
    int day;
  } cases[] = {
      {"NODELIST.001", 1}, {"nodelist.366", 366}, {"NODELIST.367", 0}, {"NODELIST.000", 0},
      {"NODELIST.ZIP", 0}, {"NODELIST.A12", 0},   {"NODELIST", 0},     {"NODELIST.7", 7},
      {"NODELIST.-12", 0}, {"NODELIST.$FF", 255},
      // Copies a sysop or an editor leaves beside the lists.
      {"NODELIST.1234", 0}, {"NODELIST.045.bak", 0}, {"NODELIST.045~", 0}, {"NODELIST.045.", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CandidateDay(c.name), c.day) << c.name;
}

TEST_F(LocateTest, FindNewestNodelist) {
  EXPECT_EQ(FindNewestNodelist("NODELIST", "./"), "");
  Touch("NODELIST.ZIP");
  Touch("NODELIST.A12");
  Touch("NODELIST");
  fs::create_directory("NODELIST.200");
  EXPECT_EQ(FindNewestNodelist("NODELIST", "./"), "");
  Touch("nodelist.350");
  Touch("NodeList.357");
  Touch("NODELIST.1");
  Touch("NODELIST.010.bak");  // a copy, not day 10
  // A read-only candidate counts like any other.
  fs::permissions("NodeList.357", fs::perms::owner_read);
  EXPECT_EQ(FindNewestNodelist("NODELIST", "./"), "./NODELIST.001");
  EXPECT_EQ(FindNewestNodelist("NODELIST", "."), "./NODELIST.001");
  EXPECT_EQ(FindNewestNodelist("NODELIST", "/no/such/dir"), "");
}

TEST_F(LocateTest, ListCandidatesGivesEveryDayWithItsName) {
  Touch("nodediff.003");
  Touch("NODEDIFF.Z10");
  Touch("NodeDiff.362");
  fs::create_directory("NODEDIFF.017");
  std::vector<DayFile> found = ListCandidates("NODEDIFF", ".");
  std::sort(found.begin(), found.end(), [](const DayFile& a, const DayFile& b) { return a.day < b.day; });
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].day, 3);
  EXPECT_EQ(found[0].name, "nodediff.003");
  EXPECT_EQ(found[1].day, 362);
  EXPECT_EQ(found[1].name, "NodeDiff.362");
  EXPECT_TRUE(ListCandidates("NODEDIFF", "/no/such/dir").empty());
}

// One look gives the names of every base asked for, under any case, each
// with its base; other names, directories and the bases' look-alikes stay out.
TEST_F(LocateTest, ListBaseFilesGivesEveryBaseFromOneLook) {
  for (const char* name : {"nodediff.003", "NODELIST.Z10", "NodeList.362", "NODELIST", "NODELISTS.001", "KELMORN.DAT",
                           "NODEDIFF.A03", ".hidden"})
    Touch(name);
  fs::create_directory("NODEDIFF.017");
  std::vector<BaseFile> found = ListBaseFiles({"NODELIST", "NODEDIFF"}, ".");
  std::sort(found.begin(), found.end(), [](const BaseFile& a, const BaseFile& b) { return a.name < b.name; });
  std::vector<std::pair<std::size_t, std::string>> got;
  for (const BaseFile& f : found) got.emplace_back(f.base, f.name);
  EXPECT_EQ(got, (std::vector<std::pair<std::size_t, std::string>>{
                     {1, "NODEDIFF.A03"}, {0, "NODELIST"}, {0, "NODELIST.Z10"}, {0, "NodeList.362"}, {1, "nodediff.003"}}));
  EXPECT_TRUE(ListBaseFiles({"NODELIST", "NODEDIFF"}, "/no/such/dir").empty());
}

TEST(DaysTest, ExtensionsAndDaysAfterAcrossTheNewYear) {
  EXPECT_EQ(DayExtension(7), "007");
  EXPECT_EQ(DayExtension(366), "366");
  EXPECT_EQ(DaysAfter(3, 362), 7);
  EXPECT_EQ(DaysAfter(10, 3), 7);
  EXPECT_EQ(DaysAfter(3, 3), 0);
  EXPECT_EQ(DaysAfter(362, 3), 359);
}

TEST_F(LocateTest, DirectoryTextIsKeptAndResultUpperCased) {
  fs::create_directories("fido/nodes");
  Touch("fido/nodes/nodelist.045");
  EXPECT_EQ(FindNewestNodelist("NODELIST", "fido\\nodes"), "FIDO\\NODES/NODELIST.045");
  EXPECT_EQ(FindNewestNodelist("NODELIST", "fido/nodes/"), "FIDO/NODES/NODELIST.045");
}

TEST_F(LocateTest, MoreThan255CandidatesAllCount) {
  fs::create_directory("many");
  for (int d = 1; d <= 300; ++d) Touch(fs::path("many") / ("NODELIST." + std::to_string(d)));
  EXPECT_EQ(FindNewestNodelist("NODELIST", "many"), "MANY/NODELIST.300");
}

TEST_F(LocateTest, ReadNodelistDirFromTheCurrentDirectory) {
  StatusSearch none;
  EXPECT_EQ(ReadNodelistDir(none), "./");
  fs::create_directory("nodes");
  WriteStatus("STATUS.DAT", "nodes");
  EXPECT_EQ(ReadNodelistDir(none), "nodes");
  WriteStatus("STATUS.DAT", "NODES\\");  // case and separators as stored
  EXPECT_EQ(ReadNodelistDir(none), "NODES\\");
  WriteStatus("STATUS.DAT", "missing");
  EXPECT_EQ(ReadNodelistDir(none), "./");
  WriteStatus("STATUS.DAT", "");
  EXPECT_EQ(ReadNodelistDir(none), "./");
  WriteStatus("STATUS.DAT", "nodes", 6252);  // shorter than one record
  EXPECT_EQ(ReadNodelistDir(none), "./");
  fs::remove("STATUS.DAT");
  fs::create_directory("Status.Dat");  // a directory is not the file
  EXPECT_EQ(ReadNodelistDir(none), "./");
}

TEST_F(LocateTest, StatusDatBesideTheProgramThenAlongThePath) {
  fs::create_directories("prog");
  fs::create_directories("p1");
  fs::create_directories("p2");
  fs::create_directories("nodes/a");
  fs::create_directories("nodes/b");
  WriteStatus("p2/status.dat", (dir_ / "nodes/b").string());
  StatusSearch where;
  where.program_dir = (dir_ / "prog").string() + "/";
  where.path_dirs = {(dir_ / "p1").string(), (dir_ / "p2").string()};
  EXPECT_EQ(ReadNodelistDir(where), (dir_ / "nodes/b").string());
  WriteStatus("prog/Status.Dat", (dir_ / "nodes/a").string());
  EXPECT_EQ(ReadNodelistDir(where), (dir_ / "nodes/a").string());
}

TEST_F(LocateTest, TheNameAsWrittenIsFoundBeforeAnyOtherLetterCase) {
  fs::create_directories("p1");
  fs::create_directories("p2");
  fs::create_directories("nodes/a");
  fs::create_directories("nodes/b");
  StatusSearch where;
  where.path_dirs = {(dir_ / "p1").string(), (dir_ / "p2").string()};
  WriteStatus("p1/STATUS.DAT", (dir_ / "nodes/a").string());
  EXPECT_EQ(ReadNodelistDir(where), (dir_ / "nodes/a").string());  // in another case, where nothing else is
  WriteStatus("p2/Status.Dat", (dir_ / "nodes/b").string());
  EXPECT_EQ(ReadNodelistDir(where), (dir_ / "nodes/b").string());  // as written, further along the PATH
}

}  // namespace
}  // namespace formats
