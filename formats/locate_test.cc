/*
 * Checks the locator in three parts: how day numbers are read and ranked, how Status.Dat is
 * searched for and judged, and how its directory field is written. The LocateTest cases work on
 * real files in a scratch directory that is also the current directory, so "./" and "STATUS.DAT"
 * mean files there; the plain TEST cases touch no files. Record sizes and offsets are mostly
 * spelled out as 6253, 1025 and 1026, so a changed constant in locate.h makes these tests fail
 * instead of following it.
 */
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
    // The filler is not zero, so a reader that ignores the length byte or looks at the wrong
    // offset gets a wrong directory.
    std::string rec(size, '\xEE');
    if (size > 1025) rec[1025] = static_cast<char>(text.size());
    // replace throws when 1026 lies past the end, so size must be at least 1026. Close to that
    // bound the text lengthens the string, and resize brings it back.
    rec.replace(1026, text.size(), text);
    rec.resize(size);
    platform::testing::WriteBytes(p, rec);
  }
  // The order of these three members matters: dir_ is read from scratch_ and in_dir_ is built from
  // dir_. Destruction runs in reverse, so in_dir_ ends before scratch_ does.
  platform::testing::ScratchDir scratch_{"locate_test"};
  fs::path dir_ = scratch_.root;
  platform::testing::InDirectory in_dir_{dir_};
};

// The newest nodelist's path, "" for none; a failed look fails the test.
std::string Newest(const std::string& base, const std::string& dir) {
  std::string path;
  // A Failure tests true when something went wrong, so EXPECT_FALSE is the check for success.
  EXPECT_FALSE(FindNewestNodelist(base, dir, &path)) << dir;
  return path;
}

TEST(ChooseNewestDayTest, DropsDaysMoreThan305AboveTheSmallest) {
  // With 1, 350 and 357, the distances 356 and 349 both exceed 305, so 1 is left. With 60 and 365
  // the distance is exactly 305, which still counts as the same year, while 51 and 365 lie 314
  // apart and 365 is dropped.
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
  // "$FF" is read as hexadecimal and passes as day 255. "NODELIST.045." fails on length alone:
  // four characters follow the first dot, the last dot included.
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
  EXPECT_EQ(Newest("NODELIST", "./"), "");
  Touch("NODELIST.ZIP");
  Touch("NODELIST.A12");
  Touch("NODELIST");
  // A directory must not become a candidate, even though its name carries a valid day.
  fs::create_directory("NODELIST.200");
  EXPECT_EQ(Newest("NODELIST", "./"), "");
  Touch("nodelist.350");
  Touch("NodeList.357");
  Touch("NODELIST.1");
  Touch("NODELIST.010.bak");  // a copy, not day 10
  // A read-only candidate counts like any other.
  fs::permissions("NodeList.357", fs::perms::owner_read);
  // Days 357 and 350 lie more than 305 above day 1 and drop out. The path is built from the
  // number, so the file NODELIST.1 is reported as NODELIST.001. Had the .bak copy counted, day 10
  // would have won.
  EXPECT_EQ(Newest("NODELIST", "./"), "./NODELIST.001");
  EXPECT_EQ(Newest("NODELIST", "."), "./NODELIST.001");
  EXPECT_EQ(Newest("NODELIST", "/no/such/dir"), "");
}

// The chosen nodelist's name as the directory holds it: the three-digit name
// as written before any other case of it, "" where only another spelling of
// the day stands there.
TEST_F(LocateTest, FindNewestNodelistGivesTheNameOnDisk) {
  // In the fourth case no listed name equals NODELIST.007 even when upper-cased, so on_disk stays
  // empty although a path is given. In the last case both files count as day 7, but only one has
  // the three-digit name.
  struct Case {
    std::vector<const char*> files;
    const char* path;
    const char* on_disk;
  } cases[] = {
      {{"nodelist.362"}, "./NODELIST.362", "./nodelist.362"},
      {{"NodeList.362", "NODELIST.300"}, "./NODELIST.362", "./NodeList.362"},
      {{"nodelist.362", "NODELIST.362"}, "./NODELIST.362", "./NODELIST.362"},
      {{"NODELIST.7"}, "./NODELIST.007", ""},
      {{"nodelist.7", "nodelist.007"}, "./NODELIST.007", "./nodelist.007"},
  };
  for (const Case& c : cases) {
    fs::create_directory("lists");
    for (const char* name : c.files) Touch(std::string("lists/") + name);
    std::string path, on_disk;
    // The search runs inside lists so that its directory can be "./". Each round must step back
    // out before the removal, since "lists" is relative to the parent.
    fs::current_path("lists");
    EXPECT_FALSE(FindNewestNodelist("NODELIST", "./", &path, &on_disk));
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(on_disk, c.on_disk) << c.files[0];
    fs::current_path("..");
    fs::remove_all("lists");
  }
  // The stale value shows that on_disk is cleared before the search, not just when a file is
  // chosen.
  std::string path, on_disk = "stale";
  EXPECT_FALSE(FindNewestNodelist("NODELIST", "/no/such/dir", &path, &on_disk));
  EXPECT_EQ(on_disk, "");
}

TEST_F(LocateTest, ListCandidatesGivesEveryDayWithItsName) {
  Touch("nodediff.003");
  Touch("NODEDIFF.Z10");
  Touch("NodeDiff.362");
  fs::create_directory("NODEDIFF.017");
  std::vector<DayFile> found;
  ASSERT_FALSE(ListCandidates("NODEDIFF", ".", &found));
  // Candidates come in directory order, which is not fixed, so they are sorted before being
  // compared by position.
  std::sort(found.begin(), found.end(), [](const DayFile& a, const DayFile& b) { return a.day < b.day; });
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].day, 3);
  EXPECT_EQ(found[0].name, "nodediff.003");
  EXPECT_EQ(found[1].day, 362);
  EXPECT_EQ(found[1].name, "NodeDiff.362");
  // found still holds two entries here, so this also proves that an earlier result is cleared when
  // the directory does not exist.
  EXPECT_FALSE(ListCandidates("NODEDIFF", "/no/such/dir", &found));
  EXPECT_TRUE(found.empty());
}

// One look gives the names of every base asked for, under any case, each
// with its base; other names, directories and the bases' look-alikes stay out.
TEST_F(LocateTest, ListBaseFilesGivesEveryBaseFromOneLook) {
  for (const char* name : {"nodediff.003", "NODELIST.Z10", "NodeList.362", "NODELIST", "NODELISTS.001", "KELMORN.DAT",
                           "NODEDIFF.A03", ".hidden"})
    Touch(name);
  fs::create_directory("NODEDIFF.017");
  std::vector<BaseFile> found;
  ASSERT_FALSE(ListBaseFiles({"NODELIST", "NODEDIFF"}, ".", &found));
  std::sort(found.begin(), found.end(), [](const BaseFile& a, const BaseFile& b) { return a.name < b.name; });
  std::vector<std::pair<std::size_t, std::string>> got;
  for (const BaseFile& f : found) got.emplace_back(f.base, f.name);
  // Upper-case letters sort before lower-case ones, which gives this order. The number is the
  // base's place in the list passed in, so NODEDIFF is 1. Extensions are not checked for a day:
  // Z10, A03 and even no extension all match.
  EXPECT_EQ(got, (std::vector<std::pair<std::size_t, std::string>>{
                     {1, "NODEDIFF.A03"}, {0, "NODELIST"}, {0, "NODELIST.Z10"}, {0, "NodeList.362"}, {1, "nodediff.003"}}));
  EXPECT_FALSE(ListBaseFiles({"NODELIST", "NODEDIFF"}, "/no/such/dir", &found));
  EXPECT_TRUE(found.empty());
}

TEST(DaysTest, ExtensionsAndDaysAfterAcrossTheNewYear) {
  EXPECT_EQ(DayExtension(7), "007");
  EXPECT_EQ(DayExtension(366), "366");
  // 3 - 362 is -359, whose remainder is negative in C++; adding 366 and reducing again gives 7.
  EXPECT_EQ(DaysAfter(3, 362), 7);
  EXPECT_EQ(DaysAfter(10, 3), 7);
  EXPECT_EQ(DaysAfter(3, 3), 0);
  EXPECT_EQ(DaysAfter(362, 3), 359);
}

TEST_F(LocateTest, DirectoryTextIsKeptAndResultUpperCased) {
  fs::create_directories("fido/nodes");
  Touch("fido/nodes/nodelist.045");
  // The backslash stays as given while the file is found in fido/nodes. A slash is added only
  // where the directory text does not already end in a separator.
  EXPECT_EQ(Newest("NODELIST", "fido\\nodes"), "FIDO\\NODES/NODELIST.045");
  EXPECT_EQ(Newest("NODELIST", "fido/nodes/"), "FIDO/NODES/NODELIST.045");
}

TEST_F(LocateTest, MoreThan255CandidatesAllCount) {
  fs::create_directory("many");
  // The days 1 to 300 span 299, inside the window of 305, so the largest must win. The count
  // exceeds what one byte can hold.
  for (int d = 1; d <= 300; ++d) Touch(fs::path("many") / ("NODELIST." + std::to_string(d)));
  EXPECT_EQ(Newest("NODELIST", "many"), "MANY/NODELIST.300");
}

TEST_F(LocateTest, ReadNodelistDirFromTheCurrentDirectory) {
  // With no program directory and no PATH entries, only the current directory is searched.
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
  // The length byte and the text are intact in these 6252 bytes; it is the size check alone that
  // refuses them.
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
  // No place holds the name as written, so the second pass, which ignores letter case, goes by
  // prog and p1 and stops at p2.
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

// Every way a Status.Dat that is found gives no nodelist directory, each
// told with its reason; the directory is then "./", as ReadNodelistDir gives.
TEST_F(LocateTest, ChooseNodelistDirTellsWhyStatusDatGaveNone) {
  fs::create_directory("nodes");
  // This regular file serves the records that name it: the name resolves but is no directory,
  // which has its own message apart from a missing one.
  Touch("PARSELST.CFG");
  const std::string shown = (fs::current_path() / "STATUS.DAT").string();
  auto record = [](const std::string& text) {
    std::string rec(6253, '\xEE');
    rec[1025] = static_cast<char>(text.size());
    // No resize is needed here: 1026 plus at most 255 bytes stays within 6253.
    rec.replace(1026, text.size(), text);
    return rec;
  };
  // A short file is called text only if it holds no control characters but tabs and line ends. The
  // 6252-byte record would pass on its 0xEE filler, but its length byte 5 is a control character.
  // The explicit length 6 keeps the NUL in the "nodes" string, and the 255-character name is
  // quoted with its first 200 characters.
  struct Case {
    std::string bytes;
    std::string dir;
    std::string problem;
  } cases[] = {
      {record("nodes"), "nodes", ""},
      {record("NODES\\"), "NODES\\", ""},
      {"/srv/bbs/nodelist\n", "./", "it is 18 bytes of text (\"/srv/bbs/nodelist\\x0a\"), not one 6253-byte record"},
      {record("nodes").substr(0, 6252), "./", "it is 6252 bytes, shorter than one 6253-byte record"},
      {"", "./", "it is 0 bytes, shorter than one 6253-byte record"},
      {std::string(3000, '\0'), "./", "it is 3000 bytes, shorter than one 6253-byte record"},
      {record(""), "./", "its nodelist directory is empty (the length byte at offset 1025 is 0)"},
      {record("C:\\AMBREL\\NL\\"), "./",
       "its nodelist directory \"C:\\AMBREL\\NL\\\" does not exist (a DOS drive letter names no directory here)"},
      {record("/nonexistent/"), "./", "its nodelist directory \"/nonexistent/\" does not exist"},
      {record("PARSELST.CFG"), "./", "its nodelist directory \"PARSELST.CFG\" is no directory"},
      {record("parselst.cfg"), "./", "its nodelist directory \"parselst.cfg\" is no directory"},
      {record(std::string("nodes\0", 6)), "./", "its nodelist directory \"nodes\\x00\" holds a NUL byte"},
      {record("nodes\x1b[2J"), "./", "its nodelist directory \"nodes\\x1b[2J\" does not exist"},
      {record(std::string(255, 'd')), "./",
       "its nodelist directory \"" + std::string(200, 'd') + "...\" does not exist"},
  };
  for (const Case& c : cases) {
    platform::testing::WriteBytes("STATUS.DAT", c.bytes);
    NodelistDirChoice got = ChooseNodelistDir(StatusSearch{});
    EXPECT_EQ(got.status_file, shown);
    EXPECT_EQ(got.dir, c.dir) << c.problem;
    EXPECT_EQ(ReadNodelistDir(StatusSearch{}), c.dir);
    EXPECT_EQ(got.problem, c.problem);
    EXPECT_EQ(NodelistDirNote(got),
              c.problem.empty() ? "" : shown + " gives no nodelist directory: " + c.problem + "; the current directory serves");
  }
  fs::remove("STATUS.DAT");
  NodelistDirChoice none = ChooseNodelistDir(StatusSearch{});
  EXPECT_EQ(none.status_file, "");
  EXPECT_EQ(none.dir, "./");
  EXPECT_EQ(NodelistDirNote(none), "");
}

// Setting the directory changes the length byte and the directory's bytes
// of the first record and nothing else, longer or shorter than before.
TEST(SetNodelistDirTest, OnlyTheFieldChanges) {
  std::string file;
  // The factor 131 is odd, so the bytes take all 256 values before repeating and a shifted byte
  // shows up. The size is two records and 7 bytes more, so changes beyond the first record are
  // seen too.
  for (std::size_t i = 0; i < 2 * StatusRecord::kSize + 7; ++i) file += static_cast<char>(i * 131 + 7);
  const std::string original = file;
  for (const std::string& dir : {std::string("/srv/bbs/nodelist/"), std::string(255, 'x'), std::string("n")}) {
    // Edits pile up in file from round to round, so each round compares with the state just before
    // it.
    const std::string before = file;
    ASSERT_TRUE(SetNodelistDir(&file, dir));
    ASSERT_EQ(file.size(), original.size());
    // The cast matters for length 255, which a signed char would give as -1.
    EXPECT_EQ(static_cast<unsigned char>(file[1025]), dir.size());
    EXPECT_EQ(file.substr(1026, dir.size()), dir);
    EXPECT_EQ(file.substr(0, 1025), before.substr(0, 1025));
    EXPECT_EQ(file.substr(1026 + dir.size()), before.substr(1026 + dir.size()));
  }
  EXPECT_EQ(file.substr(1026 + 255), original.substr(1026 + 255));
  // "n" written after 255 "x": the bytes beyond the new text keep the old.
  EXPECT_EQ(file.substr(1027, 254), std::string(254, 'x'));
  std::string refused = file;
  // 256 is one more than the length byte can tell, and the refusal must leave the bytes untouched.
  EXPECT_FALSE(SetNodelistDir(&refused, std::string(256, 'y')));
  EXPECT_EQ(refused, file);
  std::string short_file = original.substr(0, StatusRecord::kSize - 1);
  EXPECT_FALSE(SetNodelistDir(&short_file, "n"));
  EXPECT_EQ(short_file, original.substr(0, StatusRecord::kSize - 1));
}

TEST(NewStatusFileTest, OneZeroRecordButTheDirectory) {
  // The example of docs/status_dat.md, as its dump shows it.
  const std::string example = NewStatusFile("/srv/bbs/nodelist/");
  ASSERT_EQ(example.size(), 6253u);
  // 0x401 is offset 1025, the length byte, and 0x12 is the 18 characters of the path. The explicit
  // length 20 keeps the leading NUL, and 12 more zeros fill the 32 bytes compared. The text ends
  // before 0x414.
  EXPECT_EQ(example.substr(0x400, 0x20), std::string("\0\x12/srv/bbs/nodelist/", 20) + std::string(12, '\0'));
  EXPECT_EQ(example.find_first_not_of('\0', 0x414), std::string::npos);
  EXPECT_EQ(example.find_first_not_of('\0'), 0x401u);
  std::string set = example;
  ASSERT_TRUE(SetNodelistDir(&set, "/nl"));
  // Only the length byte and three characters change, so "/nl" covers "/sr" and the rest of the
  // old path stays behind it, outside the new length.
  EXPECT_EQ(set.substr(0x401, 0x13), std::string("\x03/nlv/bbs/nodelist/"));

  std::string want(StatusRecord::kSize, '\0');
  // The text is 9 bytes with its final backslash, which is stored as given and not normalised.
  want[1025] = 9;
  want.replace(1026, 9, "/srv/nl/\\");
  EXPECT_EQ(NewStatusFile("/srv/nl/\\"), want);
}

}  // namespace
}  // namespace formats
