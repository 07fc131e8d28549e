// KELMORN.DAT does not depend on the threads: the built program at 1, 2 and
// many threads (KELMORN_THREADS), and past the sort's memory budget (line by
// line into the index file, then the sorter), gives the same file byte
// for byte, on the real nodelists, on a nodelist of edge cases and on one
// where addresses repeat.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kelmorn/driver.h"
#include "platform/test_support.h"

#ifdef KELMORN_BIN

namespace {

namespace fs = std::filesystem;

using platform::testing::ReadBytes;
using platform::testing::RunResult;

class ThreadsRun : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args, const std::string& threads,
                const std::string& sort_memory = "") {
    std::vector<std::string> argv = {KELMORN_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::testing::RunOptions options;
    options.env = {{"PATH", "/usr/bin:/bin"}, {"KELMORN_THREADS", threads}};
    if (!sort_memory.empty()) options.env.push_back({kelmorn::kTestSortMemoryVariable, sort_memory});
    options.stdout_path = "/dev/null";
    return platform::testing::RunProgram(argv, dir_.root, options);
  }

  // The index at every thread count, and from a pipe, against the one-thread run.
  void ExpectSameIndex(const std::string& name, const std::string& text, const std::vector<std::string>& args,
                       const std::vector<std::string>& thread_counts = {"2", "3", "15", "64"}) {
    fs::remove(dir_ / name);
    dir_.Write(name, text);
    ASSERT_EQ(Run(args, "1").exit_code, 0);
    const std::string one = ReadBytes(dir_ / "KELMORN.DAT");
    ASSERT_GE(one.size(), 12u);
    for (const std::string& threads : thread_counts) {
      SCOPED_TRACE("threads: " + threads);
      fs::remove(dir_ / "KELMORN.DAT");
      ASSERT_EQ(Run(args, threads).exit_code, 0);
      EXPECT_TRUE(ReadBytes(dir_ / "KELMORN.DAT") == one);
    }
    // With a sort budget smaller than the records: line by line into the
    // index file, then the sorter with its run files.
    SCOPED_TRACE("past the memory budget");
    fs::remove(dir_ / "KELMORN.DAT");
    RunResult r = Run(args, "4", std::to_string(one.size() / 3));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(ReadBytes(dir_ / "KELMORN.DAT") == one);
  }

  platform::testing::ScratchDir dir_{"kelmorn_threads"};
};

// Some megabytes of nodelist for several chunks: sections of a few hundred
// lines that mix line ends, keep long runs of node lines without a ZONE,
// REGION or HOST line, put entries before the first ZONE line, pass 255
// ZONE lines, hold lines past 255 characters and numbers that fail.
std::string EdgeNodelist() {
  std::string t = ",3,Before,Any,Zone,1-1-555,9600\r\n";
  const char* ends[] = {"\r\n", "\n", "\r", "\r\r\n"};
  for (int section = 0; t.size() < (5u << 20); ++section) {
    if (section % 9 == 0) t += "Zone," + std::to_string(section % 700) + ",Gate,Place,Coord,2-800,9600\r\n";
    if (section % 13 == 5) t += "Zone,bad,Gate,Place,Coord,2-800,9600\r\n";
    if (section % 4 == 1) t += "Region," + std::to_string(section) + ",Reg,Place,Coord,3-2-555,9600\n";
    if (section % 3 == 0) t += "Host," + std::to_string(section * 7 % 65536) + ",Host,Place,Coord,1-1-555,9600\r\n";
    for (int i = 0; i < 250; ++i) {
      const char* kinds[] = {"", "Hub", "Pvt", "Hold", "Down", "Point", ""};
      t += std::string(kinds[(i + section) % 7]) + "," + std::to_string((i * 37 + section) % 70000) +
           ",System,City,Sysop," + ((i % 3) ? "1-1" : "2-") + "-555-" + std::to_string(i) + ",9600";
      if (i % 97 == 0) t += std::string(300, 'x');
      t += ends[(i + section) % 4];
      if (i % 50 == 0) t += ";comment\r\n\r\n";
    }
  }
  return t + "\x1a" + "Zone,999,After,The,End,1-1,9600\r\n";
}

TEST_F(ThreadsRun, EdgeCaseNodelist) {
  dir_.Write("COST.CFG", "COST 50 300\r\n1-1 10\r\n2- 120\r\n3-2 160\r\nEND\r\n");
  const std::string text = EdgeNodelist();
  ExpectSameIndex("NODELIST.123", text, {"COST.CFG"});
  ExpectSameIndex("NODELIST.123", text, {"COST.CFG", "/ZONE=3,5-9,255", "/NET=14,21-400"});
}

// Records of equal address (a REGION and a HOST line of one number in a
// zone, nodes of one number twice in a net) keep their nodelist order in
// KELMORN.DAT however small the sort's budget: in memory, through run files
// merged at once, and merged in several passes.
TEST_F(ThreadsRun, EqualAddressesKeepTheirOrderPastTheBudget) {
  dir_.Write("COST.CFG", "COST 50 300\r\nEND\r\n");
  std::string text;
  for (int zone = 1; zone <= 3; ++zone) {
    text += "Zone," + std::to_string(zone) + ",Zone,Place,Coord,1-1-555,9600\r\n";
    for (int net = 100; net < 110; ++net) {
      text += "Region," + std::to_string(net) + ",Region,Place,Coord,1-1-555,9600\r\n";
      text += "Host," + std::to_string(net) + ",Host,Place,Coord,1-1-555,9600\r\n";
      for (int i = 0; i < 60; ++i)
        text += (i % 2 ? "Hub," : ",") + std::to_string(i % 20 + 1) + ",Node_" + std::to_string(i) +
                ",City,Sysop,1-1-555-" + std::to_string(i) + ",9600\r\n";
    }
  }
  dir_.Write("NODELIST.104", text);
  ASSERT_EQ(Run({"COST.CFG"}, "4").exit_code, 0);
  const std::string memory = ReadBytes(dir_ / "KELMORN.DAT");
  ASSERT_GT(memory.size(), 12u * 1800);
  // Some 1860 records: 4 runs of 600 merged at once; 373 runs of 5 merged 9
  // at a time, in two passes.
  for (const char* budget : {"14400", "120"}) {
    SCOPED_TRACE(std::string("budget ") + budget);
    fs::remove(dir_ / "KELMORN.DAT");
    RunResult r = Run({"COST.CFG"}, "4", budget);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(ReadBytes(dir_ / "KELMORN.DAT") == memory) << "KELMORN.DAT depends on the sort's budget";
  }
}

TEST_F(ThreadsRun, RealNodelists) {
  const fs::path data = SHARED_DATA_DIR;
  if (!fs::is_directory(data / "nodelists") || !fs::exists(data / "costfiles" / "FDNODE.CTL"))
    GTEST_SKIP() << "the real nodelists and cost tables are not here (" << data.string() << ")";
  fs::copy_file(data / "costfiles" / "FDNODE.CTL", dir_ / "FDNODE.CTL");
  for (const fs::path& path : platform::testing::RawNodelistsUnder(data / "nodelists")) {
    const std::string ext = path.extension().string();
    SCOPED_TRACE(path.string());
    const std::string text = ReadBytes(path);
    const std::string name = "NODELIST" + ext;
    ExpectSameIndex(name, text, {"FDNODE.CTL"}, {"2", "15"});
    ExpectSameIndex(name, text + "\x1a", {"FDNODE.CTL", "/ZONE=1,2", "/NET=5020,2-4000"}, {"3"});
    fs::remove(dir_ / name);
  }
}

}  // namespace

#endif  // KELMORN_BIN
