/*
 * Checks pattern matching, directory searches and path helpers, the searches against real entries
 * in a scratch directory. Names runs a search from FindFirst to the end of the list and returns
 * what it found, so most search tests only compare sets. Single records are examined where
 * attributes, size or error numbers matter. The expected paths are built from the current
 * directory at run time, so the tests can be started anywhere.
 */
#include "platform/dosfind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class DosFindTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "Lists"); }
  void Write(const fs::path& p) { testing::WriteBytes(p, "x"); }
  // Collects into a set because readdir promises no order. Ending on anything but 18, such as a
  // failed look, fails the calling test.
  std::set<std::string> Names(const std::string& pattern, uint8_t wanted) {
    std::set<std::string> names;
    SearchRec rec;
    int err = FindFirst(pattern, wanted, &rec);
    while (err == 0) {
      names.insert(rec.name);
      err = FindNext(&rec);
    }
    EXPECT_EQ(err, 18);
    // Reaching the end does not close the stream, so this is needed even after 18.
    FindClose(&rec);
    return names;
  }
  // Declared before dir_, whose initializer reads scratch_.root.
  testing::ScratchDir scratch_{"dosfind_test"};
  fs::path dir_ = scratch_.root;
};

TEST(MatchPatternTest, WildcardsWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"NODELIST.*", "nodelist.001", true},  {"NODELIST.*", "NodeList.Zip", true},
      {"NODELIST.*", "NODELIST", true},      {"NODELIST.*", "NODELISTS.001", false},
      {"NODELIST.*", "XNODELIST.001", false}, {"NODELIST.???", "NODELIST.12", false},
      {"NODELIST.???", "NODELIST.123", true}, {"*", "anything.at.all", true},
      {"N*T.0?1", "nodelist.001", true},     {"N*T.0?1", "nodelist.002", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST_F(DosFindTest, ListsMatchingFilesButNeverDirectories) {
  Write(dir_ / "Lists" / "nodelist.001");
  Write(dir_ / "Lists" / "NODELIST.357");
  Write(dir_ / "Lists" / "NODELIST");
  Write(dir_ / "Lists" / "other.txt");
  // Its name fits the mask, so only the attribute filter can keep it out.
  fs::create_directory(dir_ / "Lists" / "NODELIST.350");
  // A read-only file is listed like any other.
  fs::permissions(dir_ / "Lists" / "NODELIST.357", fs::perms::owner_read);
  // The directory part is matched without regard to case and may use "\".
  std::string pattern = dir_.string() + "\\LISTS\\NODELIST.*";
  // kAnyFile is 0x27 and lacks the directory bit 0x10, so NODELIST.350 is missing from the set.
  EXPECT_EQ(Names(pattern, kAnyFile),
            (std::set<std::string>{"nodelist.001", "NODELIST.357", "NODELIST"}));
  // Asked for directories too, the directory is listed.
  EXPECT_EQ(Names(pattern, kAnyFile | kAttrDirectory).count("NODELIST.350"), 1u);
}

TEST_F(DosFindTest, HiddenFilesNeedTheirBit) {
  Write(dir_ / ".hidden");
  // Wanting only read-only entries leaves the hidden bit unasked for, which drops the dot name
  // although "*" matches it.
  EXPECT_TRUE(Names(dir_.string() + "/*", kAttrReadOnly).count(".hidden") == 0);
  EXPECT_EQ(Names(dir_.string() + "/*", kAnyFile).count(".hidden"), 1u);
}

TEST_F(DosFindTest, ReportsAttributesAndSize) {
  testing::WriteBytes(dir_ / "Lists" / "NODELIST.123", "12345");
  fs::permissions(dir_ / "Lists" / "NODELIST.123", fs::perms::owner_read);
  SearchRec rec;
  // A mask without wildcards still goes through the search, and rec.name then gives the spelling
  // on disk.
  ASSERT_EQ(FindFirst(dir_.string() + "/lists/nodelist.123", kAnyFile, &rec), 0);
  EXPECT_EQ(rec.name, "NODELIST.123");
  EXPECT_EQ(rec.size, 5);
  EXPECT_NE(rec.attr & kAttrReadOnly, 0);
  EXPECT_EQ(rec.attr & kAttrDirectory, 0);
  FindClose(&rec);
}

TEST_F(DosFindTest, MissingDirectoryAndNoMatch) {
  SearchRec rec;
  // 3 comes from resolving the directory, before any stream is opened; 18 below comes from a
  // directory that exists but holds no match.
  EXPECT_EQ(FindFirst(dir_.string() + "/nowhere/NODELIST.*", kAnyFile, &rec), 3);
  EXPECT_EQ(FindFirst(dir_.string() + "/Lists/NODELIST.*", kAnyFile, &rec), 18);
  // Both searches failed and left a null handle, so this call does nothing.
  FindClose(&rec);
}

TEST(ProgramPathTest, NamesThisTestProgram) {
  std::string self = ProgramPath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self[0], '/');
  EXPECT_NE(self.find("platform_test"), std::string::npos);
  // Stricter than the search above: the last component must be exactly platform_test, which ties
  // this test to the name of its binary.
  EXPECT_EQ(DirPart(self) + "platform_test", self);
}

TEST(PathListTest, SplitsOnColonsAndSkipsEmptyEntries) {
  EXPECT_EQ(SplitPathList("/bin::/usr/bin:"), (std::vector<std::string>{"/bin", "/usr/bin"}));
  EXPECT_EQ(SplitPathList(""), std::vector<std::string>{});
  // Only ":" separates, so a DOS-style list is cut after its drive letters and keeps its
  // semicolons.
  EXPECT_EQ(SplitPathList("C:\\DOS;C:\\BBS"), (std::vector<std::string>{"C", "\\DOS;C", "\\BBS"}));
}

TEST(PathTest, JoinsAndExpands) {
  EXPECT_EQ(JoinDir("", "Status.Dat"), "Status.Dat");
  EXPECT_EQ(JoinDir("/bbs", "Status.Dat"), "/bbs/Status.Dat");
  EXPECT_EQ(JoinDir("/bbs/", "Status.Dat"), "/bbs/Status.Dat");
  // A closing backslash counts as a separator: no slash is added and the existing ones are not
  // converted.
  EXPECT_EQ(JoinDir("..\\bbs\\", "Status.Dat"), "..\\bbs\\Status.Dat");
  EXPECT_EQ(DirPart("a\\b/c"), "a\\b/");
  EXPECT_EQ(DirPart("c"), "");

  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  std::string cwd = buf;
  std::string parent = fs::path(cwd).parent_path().string();
  // In the root directory cwd is already "/", and adding "/NODELIST.001" to it would expect a
  // doubled slash.
  EXPECT_EQ(ExpandPath("./NODELIST.001"), (cwd == "/" ? "" : cwd) + "/NODELIST.001");
  EXPECT_EQ(ExpandPath("..\\nodes\\.\\NODELIST.001"),
            (parent == "/" ? "" : parent) + "/nodes/NODELIST.001");
  // The empty part vanishes, ".." removes b, and the closing slash is kept.
  EXPECT_EQ(ExpandPath("/a//b/../c/"), "/a/c/");
  EXPECT_EQ(ExpandPath("/../.."), "/");
}

}  // namespace
}  // namespace platform
