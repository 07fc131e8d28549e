#include "platform/sortengine.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using Record = std::vector<unsigned char>;

// Test records order by their first five bytes, read as one big-endian number.
const SortKeyBytes kFirstFive{5, {0, 1, 2, 3, 4}};
bool FirstFiveLess(const void* x, const void* y) { return std::memcmp(x, y, 5) < 0; }

std::vector<Record> MakeRecords(std::size_t n, std::size_t len, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Record> records(n, Record(len));
  for (Record& r : records) {
    for (std::size_t i = 0; i < len; ++i) r[i] = static_cast<unsigned char>(rng());
    r[0] = static_cast<unsigned char>(rng() % 3);  // many equal leading bytes
    r[2] = static_cast<unsigned char>(rng() % 2 ? 0xFF : 0x01);  // top bits set and not
  }
  return records;
}

// Records whose keys take a few values only, so that many are equal; each
// record's number in the bytes after the key tells them apart.
std::vector<Record> MakeEqualKeyRecords(std::size_t n, std::size_t len, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Record> records(n, Record(len));
  for (std::size_t i = 0; i < n; ++i) {
    Record& r = records[i];
    r[1] = static_cast<unsigned char>(rng() % 4);
    r[4] = static_cast<unsigned char>(rng() % 3);
    for (std::size_t b = 5; b < len; ++b) r[b] = static_cast<unsigned char>(i >> (8 * ((b - 5) % 4)));
  }
  return records;
}

// The order the engine promises: equal records as they were handed over.
std::vector<Record> StableSorted(std::vector<Record> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& x, const Record& y) { return FirstFiveLess(x.data(), y.data()); });
  return records;
}

using testing::TempFilesIn;

// One sort as a caller makes it: Start, every record through Add, Finish,
// and Next until it gives false.
struct Outcome {
  SortStatus status = kSortOk;  // Start's, or kSortTempFile for a failure
  Failure failure;
  std::size_t accepted = 0;
  std::vector<Record> out;
  std::vector<std::string> temp_files_after_finish;
  bool in_memory = false;
};

Outcome Sort(const SortSetup& setup, const std::vector<Record>& records, int64_t count, const fs::path& dir) {
  Outcome o;
  Sorter sorter(setup);
  o.status = sorter.Start(count);
  if (o.status != kSortOk) return o;
  for (const Record& r : records) {
    if (!sorter.Add(r.data())) break;
    ++o.accepted;
  }
  o.failure = sorter.Finish();
  o.temp_files_after_finish = TempFilesIn(dir);
  o.in_memory = sorter.InMemory();
  Record r(setup.record_len);
  while (sorter.Next(r.data())) o.out.push_back(r);
  if (!o.failure) o.failure = sorter.failure();
  if (o.failure) o.status = kSortTempFile;
  return o;
}

class SortEngineTest : public ::testing::Test {
 protected:
  SortSetup Setup(std::size_t len, std::size_t budget = kDefaultSortMemory, int threads = 1) const {
    SortSetup setup;
    setup.record_len = static_cast<uint16_t>(len);
    setup.key = kFirstFive;
    setup.memory = budget;
    setup.work_dir = dir_.string();
    setup.threads = threads;
    return setup;
  }
  Outcome SortAll(const std::vector<Record>& records, const SortSetup& setup, int64_t count = -1) const {
    return Sort(setup, records, count < 0 ? static_cast<int64_t>(records.size()) : count, dir_);
  }

  testing::ScratchDir scratch_{"sortengine_test"};
  fs::path dir_ = scratch_.root;
};

void ExpectSortedPermutation(std::vector<Record> in, const std::vector<Record>& out) {
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 1; i < out.size(); ++i)
    ASSERT_FALSE(FirstFiveLess(out[i].data(), out[i - 1].data())) << "out of order at " << i;
  // Compared as texts: the same multiset of records in and out.
  auto texts = [](const std::vector<Record>& records) {
    std::vector<std::string> t;
    for (const Record& r : records) t.emplace_back(r.begin(), r.end());
    std::sort(t.begin(), t.end());
    return t;
  };
  EXPECT_EQ(texts(out), texts(in)) << "records lost, doubled or changed";
}

// Every sort is stable: equal records (many of them in the cases with few
// keys) come back as std::stable_sort orders them, in memory and through run
// files, in one merge or in several passes, on one thread or several.
// Budgets: runs of budget / (2 * len) records, merged budget / len - 1 at a
// time (at most 64).
TEST_F(SortEngineTest, SortsInMemoryAndWithRuns) {
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t len;
    std::size_t budget;  // 0: the default
    bool runs;           // temporary files expected
    bool few_keys = false;
    int threads = 1;
  };
  const Case cases[] = {
      {"one record", 1, 12, 0, false},
      {"two records", 2, 12, 0, false},
      {"in memory", 5000, 12, 0, false},
      {"in memory, odd length", 777, 7, 0, false},
      {"exactly fits the budget", 100, 12, 100 * 24, false},
      {"one over the budget", 101, 12, 100 * 24, true},
      {"runs, one merge", 5000, 12, 64 * 1024, true},
      {"runs, merged in several passes", 3000, 12, 10 * 24, true},
      {"runs of one record", 50, 12, 2 * 12, true},
      {"runs, odd length", 999, 9, 40 * 18, true},
      {"in memory on four threads", 200000, 12, 0, false, false, 4},
      {"runs of 70000 on four threads", 200000, 12, 70000 * 24, true, false, 4},
      {"few keys, in memory", 5000, 12, 0, false, true},
      {"few keys, 5 runs in one merge", 5000, 12, 1000 * 24, true, true},
      {"few keys, 600 runs merged 9 at a time in two passes", 3000, 12, 5 * 24, true, true},
      {"few keys, 130 runs, merged groups of 64 and 4, then the final merge", 5200, 12, 40 * 24, true, true},
      {"few keys, runs of one record merged two at a time", 100, 12, 3 * 12, true, true},
      {"few keys, odd length", 999, 9, 40 * 18, true, true},
      {"few keys, in memory on four threads", 200000, 12, 0, false, true, 4},
      {"few keys, runs of 70000 on four threads", 200000, 12, 70000 * 24, true, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned seed = static_cast<unsigned>(c.count);
    std::vector<Record> records =
        c.few_keys ? MakeEqualKeyRecords(c.count, c.len, seed) : MakeRecords(c.count, c.len, seed);
    Outcome o = SortAll(records, Setup(c.len, c.budget ? c.budget : kDefaultSortMemory, c.threads));
    EXPECT_EQ(o.status, kSortOk) << RuntimeErrorLine(o.failure);
    EXPECT_EQ(o.accepted, c.count);
    ExpectSortedPermutation(records, o.out);
    EXPECT_TRUE(o.out == StableSorted(records)) << "equal records out of the order they came in";
    EXPECT_EQ(!o.temp_files_after_finish.empty(), c.runs);
    EXPECT_EQ(o.in_memory, !c.runs);
    EXPECT_TRUE(TempFilesIn(dir_).empty()) << "temporary files left";
  }
}

// Sorters are values: two live at once, one in memory and one through run
// files with their own budgets and record lengths, their records handed over
// in turn; each gives back its own records, and each removes its own run
// files when it goes.
TEST_F(SortEngineTest, TwoSortersAtOnce) {
  const std::vector<Record> small = MakeEqualKeyRecords(3000, 12, 11);
  const std::vector<Record> large = MakeEqualKeyRecords(3000, 9, 12);
  Sorter in_memory(Setup(12));
  Sorter through_runs(Setup(9, 50 * 18));
  ASSERT_EQ(in_memory.Start(3000), kSortOk);
  ASSERT_EQ(through_runs.Start(3000), kSortOk);
  for (std::size_t i = 0; i < 3000; ++i) {
    ASSERT_TRUE(in_memory.Add(small[i].data()));
    ASSERT_TRUE(through_runs.Add(large[i].data()));
  }
  ASSERT_FALSE(in_memory.Finish());
  ASSERT_FALSE(through_runs.Finish());
  EXPECT_TRUE(in_memory.InMemory());
  EXPECT_FALSE(through_runs.InMemory());
  std::vector<Record> out_small, out_large;
  Record a(12), b(9);
  for (bool more = true; more;) {
    more = false;
    if (in_memory.Next(a.data())) out_small.push_back(a), more = true;
    if (through_runs.Next(b.data())) out_large.push_back(b), more = true;
  }
  EXPECT_TRUE(out_small == StableSorted(small));
  EXPECT_TRUE(out_large == StableSorted(large));
  {
    // A third, dropped half way, takes its run files with it.
    Sorter dropped(Setup(12, 10 * 24));
    ASSERT_EQ(dropped.Start(3000), kSortOk);
    for (std::size_t i = 0; i < 100; ++i) ASSERT_TRUE(dropped.Add(small[i].data()));
    EXPECT_FALSE(TempFilesIn(dir_).empty());
  }
  EXPECT_FALSE(TempFilesIn(dir_).empty()) << "the second sorter's runs stand while it lives";
  through_runs = Sorter(Setup(9));
  EXPECT_TRUE(TempFilesIn(dir_).empty());
  EXPECT_EQ(RegisteredTempFiles(), 0u);
}

// The steps out of turn take and give nothing.
TEST_F(SortEngineTest, StepsOutOfTurn) {
  unsigned char r[12] = {};
  Sorter s(Setup(12));
  EXPECT_FALSE(s.Add(r)) << "before Start";
  EXPECT_FALSE(s.Next(r)) << "before Start";
  ASSERT_EQ(s.Start(2), kSortOk);
  EXPECT_EQ(s.Start(2), kSortNoMemory) << "a second Start";
  EXPECT_TRUE(s.Add(r));
  EXPECT_FALSE(s.Next(r)) << "before Finish";
  EXPECT_FALSE(s.Finish());
  EXPECT_FALSE(s.Add(r)) << "after Finish";
  EXPECT_TRUE(s.Next(r));
  EXPECT_FALSE(s.Next(r));
  EXPECT_FALSE(s.InMemory() && s.failure());
}

// A key without bytes leaves every record equal: they come back as they
// went in.
TEST_F(SortEngineTest, NoKeyBytesKeepsTheOrder) {
  std::vector<Record> records = MakeRecords(500, 12, 13);
  for (std::size_t budget : {kDefaultSortMemory, std::size_t{10 * 24}}) {
    SortSetup setup = Setup(12, budget);
    setup.key = SortKeyBytes{};
    Outcome o = SortAll(records, setup);
    EXPECT_EQ(o.status, kSortOk);
    EXPECT_TRUE(o.out == records);
  }
}

// The key bytes (the first five, most significant first) order as the
// order function of the test records does, in memory and through runs; a
// key the record cannot hold is refused before anything is taken.
TEST_F(SortEngineTest, KeyBytesOrderAsTheOrderFunction) {
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t budget;  // 0: the default
    bool runs;
  };
  const Case cases[] = {
      {"one record", 1, 0, false},
      {"in memory", 5000, 0, false},
      {"runs, merged in several passes", 3000, 10 * 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Record> records = MakeRecords(c.count, 12, static_cast<unsigned>(c.count) + 1);
    Outcome o = SortAll(records, Setup(12, c.budget ? c.budget : kDefaultSortMemory));
    EXPECT_EQ(o.status, kSortOk);
    ExpectSortedPermutation(records, o.out);
    EXPECT_EQ(!o.temp_files_after_finish.empty(), c.runs);
    EXPECT_EQ(o.in_memory, !c.runs);
    EXPECT_TRUE(TempFilesIn(dir_).empty()) << "temporary files left";
  }
  const SortKeyBytes outside{2, {0, 12}};
  const SortKeyBytes too_long{9, {0, 1, 2, 3, 4, 5, 6, 7}};
  for (const SortKeyBytes* key : {&outside, &too_long}) {
    SortSetup setup = Setup(12);
    setup.key = *key;
    Sorter s(setup);
    EXPECT_EQ(s.Start(10), kSortNoMemory);
    unsigned char r[12] = {};
    EXPECT_FALSE(s.Add(r));
  }
}

TEST_F(SortEngineTest, RunsGiveTheSameOrderAsMemory) {
  // Distinct keys, so that the one correct order is fixed.
  std::vector<Record> records;
  for (uint32_t i = 0; i < 4000; ++i) {
    uint32_t v = (i * 1237u) % 4000;  // 1237 is prime to 4000: each value once
    records.push_back({static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                       static_cast<unsigned char>(v), 0, 0, static_cast<unsigned char>(i), 7});
  }
  Outcome memory = SortAll(records, Setup(7));
  Outcome runs = SortAll(records, Setup(7, 32 * 14));
  ASSERT_EQ(memory.status, kSortOk);
  ASSERT_EQ(runs.status, kSortOk);
  EXPECT_FALSE(runs.temp_files_after_finish.empty());
  EXPECT_EQ(runs.out, memory.out);
}

TEST_F(SortEngineTest, EmptyWorkDirectoryIsTheCurrentDirectory) {
  Outcome o;
  std::vector<Record> records = MakeRecords(100, 12, 1);
  {
    testing::InDirectory in(dir_);
    SortSetup setup = Setup(12, 10 * 24);
    setup.work_dir = "";
    o = SortAll(records, setup);
  }
  EXPECT_EQ(o.status, kSortOk);
  EXPECT_FALSE(o.temp_files_after_finish.empty());
  ExpectSortedPermutation(records, o.out);
  EXPECT_TRUE(TempFilesIn(dir_).empty());
}

TEST_F(SortEngineTest, WorkDirectoryMatchedWithoutRegardToCase) {
  fs::create_directory(dir_ / "work");
  std::vector<Record> records = MakeRecords(100, 12, 2);
  SortSetup setup = Setup(12, 10 * 24);
  setup.work_dir = dir_.string() + "\\WORK\\";
  Outcome o = SortAll(records, setup);
  EXPECT_EQ(o.status, kSortOk);
  ExpectSortedPermutation(records, o.out);
  EXPECT_TRUE(fs::is_empty(dir_ / "work"));
}

TEST_F(SortEngineTest, NothingHandedOverGivesNothing) {
  for (int64_t count : {10, 0}) {
    Outcome o = SortAll({}, Setup(12), count);
    EXPECT_EQ(o.status, kSortOk);
    EXPECT_TRUE(o.out.empty());
  }
}

TEST_F(SortEngineTest, TakesNoMoreThanTheCount) {
  for (std::size_t budget : {kDefaultSortMemory, std::size_t{4 * 24}}) {
    std::vector<Record> records = MakeRecords(20, 12, 3);
    Outcome o = SortAll(records, Setup(12, budget), 15);
    EXPECT_EQ(o.status, kSortOk);
    EXPECT_EQ(o.accepted, 15u);
    ExpectSortedPermutation(std::vector<Record>(records.begin(), records.begin() + 15), o.out);
  }
}

TEST_F(SortEngineTest, FewerRecordsThanTheCount) {
  std::vector<Record> records = MakeRecords(30, 12, 4);
  Outcome o = SortAll(records, Setup(12, 4 * 24), 1000);
  EXPECT_EQ(o.status, kSortOk);
  ExpectSortedPermutation(records, o.out);
}

TEST_F(SortEngineTest, FailedChecksTakeNothing) {
  struct Case {
    const char* name;
    std::size_t budget;
    int64_t count;
    uint16_t len;
    SortStatus want;
  };
  const Case cases[] = {
      {"no memory for one record", 0, 5, 12, kSortNoMemory},
      {"budget below one record", 20, 5, 12, kSortNoMemory},
      {"more than the drive holds", 1 << 20, INT32_MAX, 65535, kSortNoDiskSpace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sorter s(Setup(c.len, c.budget));
    EXPECT_EQ(s.Start(c.count), c.want);
    std::vector<unsigned char> r(c.len);
    EXPECT_FALSE(s.Add(r.data()));
    EXPECT_FALSE(s.Finish());
    EXPECT_FALSE(s.Next(r.data()));
    EXPECT_TRUE(TempFilesIn(dir_).empty());
  }
}

// Each case arranges for a temporary file to fail while the runs are written
// or merged: the failure comes back, nothing is given back, and none of the
// sorter's files is left (200 records in runs of 10, run files 1 to 20,
// merged 19 at a time: the first two merged into run 21).
TEST_F(SortEngineTest, FailingTemporaryFileComesBackAsAFailure) {
  struct Case {
    const char* name;
    const char* work_sub;      // appended to the test directory
    std::size_t slots_left;    // the registry's slots left: the next file cannot be made
    bool file_size_limit;      // writes past a few bytes fail
    const char* action;
  };
  const Case cases[] = {
      {"work directory missing", "missing", kMaxTempFiles, false, "cannot create a temporary file in"},
      {"the third run file cannot be made", "", 2, false, "cannot create a temporary file in"},
      {"a run file cannot be written", "", kMaxTempFiles, true, "cannot write"},
      {"the merged run cannot be made", "", 20, false, "cannot create a temporary file in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path work = dir_ / c.name;
    fs::create_directory(work);
    std::vector<Record> records = MakeRecords(200, 12, 5);
    struct rlimit old_limit {};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    std::optional<testing::TempSlotsLeft> slots;
    if (c.slots_left < kMaxTempFiles) slots.emplace(c.slots_left);
    if (c.file_size_limit) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit small = old_limit;
      small.rlim_cur = 100;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    SortSetup setup = Setup(12, 10 * 24);  // runs of 10 records, merged 19 at a time
    setup.work_dir = (work / c.work_sub).string();
    Outcome o = Sort(setup, records, 200, work);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, SIG_DFL);
    slots.reset();
    EXPECT_EQ(o.status, kSortTempFile);
    EXPECT_NE(o.failure.code, 0);
    EXPECT_EQ(o.failure.action, c.action);
    EXPECT_TRUE(o.out.empty());
    if (fs::exists(work / c.work_sub)) {
      EXPECT_TRUE(TempFilesIn(work / c.work_sub).empty());
    }
    EXPECT_EQ(RegisteredTempFiles(), 0u);
  }
}

TEST_F(SortEngineTest, AddStopsAtTheFailingRun) {
  std::vector<Record> records = MakeRecords(100, 12, 6);
  Outcome o;
  {
    testing::TempSlotsLeft slots(1);  // the second run file cannot be made
    o = SortAll(records, Setup(12, 10 * 24));
  }
  EXPECT_EQ(o.status, kSortTempFile);
  EXPECT_EQ(o.accepted, 20u);  // two runs' worth; the record that needed the second run is refused
  EXPECT_TRUE(o.out.empty());
}

TEST_F(SortEngineTest, FailedReadWhileRecordsComeOut) {
  std::vector<Record> records = MakeRecords(60, 12, 7);
  std::size_t given = 0;
  {
    Sorter s(Setup(12, 10 * 24));
    ASSERT_EQ(s.Start(60), kSortOk);
    for (const Record& r : records) s.Add(r.data());
    ASSERT_FALSE(s.Finish());
    unsigned char r[12];
    ASSERT_TRUE(s.Next(r));
    ++given;
    for (const std::string& name : TempFilesIn(dir_)) fs::resize_file(dir_ / name, 0);
    while (s.Next(r)) ++given;
    EXPECT_EQ(s.failure().action, "cannot read");
    EXPECT_NE(s.failure().code, 0);
    EXPECT_FALSE(s.Next(r)) << "nothing more after a failure";
  }
  EXPECT_LT(given, records.size());
  EXPECT_TRUE(TempFilesIn(dir_).empty());
}

TEST_F(SortEngineTest, RunFilesRemovedWhenTheProgramEndsWhileRecordsComeOut) {
  EXPECT_EXIT(
      {
        std::vector<Record> records = MakeRecords(100, 12, 8);
        Sorter s(Setup(12, 10 * 24));
        s.Start(100);
        for (const Record& r : records) s.Add(r.data());
        (void)s.Finish();
        unsigned char r[12];
        s.Next(r);
        std::exit(TempFilesIn(dir_).empty() ? 9 : 7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_TRUE(TempFilesIn(dir_).empty());
}

}  // namespace
}  // namespace platform
