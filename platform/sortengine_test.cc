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

class SortEngineTest : public ::testing::Test {
 protected:
  void TearDown() override { SetSortMemoryBudget(kDefaultSortMemory); }

  struct Outcome {
    SortStatus status = kSortOk;
    int input_calls = 0;
    int output_calls = 0;
    std::size_t accepted = 0;
    std::vector<Record> out;
    std::vector<std::string> temp_files_during_output;
    bool in_memory_during_output = false;
  };

  // Sorts records with the given work directory, handing over every record.
  Outcome Sort(const std::vector<Record>& records, std::size_t len, const std::string& work_dir,
               bool with_key, int32_t count = -1) {
    Outcome o;
    auto input = [&] {
      ++o.input_calls;
      for (const Record& r : records) {
        if (!AcceptRecord(r.data())) break;
        ++o.accepted;
      }
    };
    auto output = [&] {
      ++o.output_calls;
      o.temp_files_during_output = TempFilesIn(dir_);
      o.in_memory_during_output = SortInMemory();
      Record r(len);
      while (NextRecord(r.data())) o.out.push_back(r);
    };
    if (count < 0) count = static_cast<int32_t>(records.size());
    const SortKeyBytes key = key_bytes_ ? *key_bytes_ : with_key ? kFirstFive : SortKeyBytes{};
    o.status = RunSort(count, static_cast<uint16_t>(len), work_dir, input, FirstFiveLess, output, key);
    return o;
  }

  testing::ScratchDir scratch_{"sortengine_test"};
  fs::path dir_ = scratch_.root;
  const SortKeyBytes* key_bytes_ = nullptr;  // set: Sort gives the key as record bytes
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
// files, in one merge or in several passes, by key bytes or by the order
// function alone. Budgets: runs of budget / (2 * len) records with key bytes,
// budget / (len + 4) without, merged budget / len - 1 at a time (at most 64).
TEST_F(SortEngineTest, SortsInMemoryAndWithRuns) {
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t len;
    bool with_key;
    std::size_t budget;  // 0: the default
    bool runs;           // temporary files expected
    bool few_keys = false;
  };
  const Case cases[] = {
      {"one record", 1, 12, true, 0, false},
      {"two records", 2, 12, true, 0, false},
      {"in memory, key", 5000, 12, true, 0, false},
      {"in memory, order function only", 5000, 12, false, 0, false},
      {"in memory, odd length", 777, 7, false, 0, false},
      {"exactly fits the budget", 100, 12, true, 100 * 24, false},
      {"one over the budget", 101, 12, true, 100 * 24, true},
      {"runs, one merge", 5000, 12, true, 64 * 1024, true},
      {"runs, merged in several passes", 3000, 12, true, 10 * 24, true},
      {"runs, order function only", 3000, 12, false, 10 * 16, true},
      {"runs of one record", 50, 12, true, 2 * 12, true},
      {"runs, odd length", 999, 9, false, 40 * 13, true},
      {"few keys, in memory, key", 5000, 12, true, 0, false, true},
      {"few keys, in memory, order function only", 5000, 12, false, 0, false, true},
      {"few keys, 5 runs in one merge, key", 5000, 12, true, 1000 * 24, true, true},
      {"few keys, 5 runs in one merge, order function only", 5000, 12, false, 1000 * 16, true, true},
      {"few keys, 600 runs merged 9 at a time in two passes, key", 3000, 12, true, 5 * 24, true, true},
      {"few keys, 600 runs merged 5 at a time in three passes, order function only", 3000, 12, false, 5 * 16,
       true, true},
      {"few keys, 130 runs, merged groups of 64 and 4, then the final merge", 5200, 12, true, 40 * 24, true, true},
      {"few keys, runs of one record merged two at a time", 100, 12, true, 3 * 12, true, true},
      {"few keys, odd length", 999, 9, false, 40 * 13, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSortMemoryBudget(c.budget ? c.budget : kDefaultSortMemory);
    const unsigned seed = static_cast<unsigned>(c.count);
    std::vector<Record> records =
        c.few_keys ? MakeEqualKeyRecords(c.count, c.len, seed) : MakeRecords(c.count, c.len, seed);
    Outcome o = Sort(records, c.len, dir_.string(), c.with_key);
    EXPECT_EQ(o.status, kSortOk);
    EXPECT_EQ(o.input_calls, 1);
    EXPECT_EQ(o.output_calls, 1);
    EXPECT_EQ(o.accepted, c.count);
    ExpectSortedPermutation(records, o.out);
    EXPECT_TRUE(o.out == StableSorted(records)) << "equal records out of the order they came in";
    EXPECT_EQ(!o.temp_files_during_output.empty(), c.runs);
    EXPECT_EQ(o.in_memory_during_output, !c.runs);
    EXPECT_TRUE(TempFilesIn(dir_).empty()) << "temporary files left";
  }
}

// The key given as record bytes (the first five, most significant first)
// orders as the order function does, in memory and through runs; positions
// outside the record leave the order function alone to sort.
TEST_F(SortEngineTest, KeyBytesOrderAsTheOrderFunction) {
  const SortKeyBytes first_five{5, {0, 1, 2, 3, 4}};
  const SortKeyBytes outside{2, {0, 12}};
  struct Case {
    const char* name;
    const SortKeyBytes* key;
    std::size_t count;
    std::size_t budget;  // 0: the default
    bool runs;
  };
  const Case cases[] = {
      {"one record", &first_five, 1, 0, false},
      {"in memory", &first_five, 5000, 0, false},
      {"runs, merged in several passes", &first_five, 3000, 10 * 24, true},
      {"a position outside the record", &outside, 3000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSortMemoryBudget(c.budget ? c.budget : kDefaultSortMemory);
    key_bytes_ = c.key;
    std::vector<Record> records = MakeRecords(c.count, 12, static_cast<unsigned>(c.count) + 1);
    Outcome o = Sort(records, 12, dir_.string(), true);
    EXPECT_EQ(o.status, kSortOk);
    ExpectSortedPermutation(records, o.out);
    EXPECT_EQ(!o.temp_files_during_output.empty(), c.runs);
    EXPECT_EQ(o.in_memory_during_output, !c.runs);
    EXPECT_TRUE(TempFilesIn(dir_).empty()) << "temporary files left";
  }
  EXPECT_FALSE(SortInMemory()) << "outside a sort";
}

TEST_F(SortEngineTest, RunsGiveTheSameOrderAsMemory) {
  // Distinct keys, so that the one correct order is fixed.
  std::vector<Record> records;
  for (uint32_t i = 0; i < 4000; ++i) {
    uint32_t v = (i * 1237u) % 4000;  // 1237 is prime to 4000: each value once
    records.push_back({static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                       static_cast<unsigned char>(v), 0, 0, static_cast<unsigned char>(i), 7});
  }
  Outcome memory = Sort(records, 7, "", true);
  SetSortMemoryBudget(32 * 14);
  Outcome runs = Sort(records, 7, dir_.string(), true);
  ASSERT_EQ(memory.status, kSortOk);
  ASSERT_EQ(runs.status, kSortOk);
  EXPECT_FALSE(runs.temp_files_during_output.empty());
  EXPECT_EQ(runs.out, memory.out);
}

TEST_F(SortEngineTest, EmptyWorkDirectoryIsTheCurrentDirectory) {
  Outcome o;
  std::vector<Record> records = MakeRecords(100, 12, 1);
  {
    testing::InDirectory in(dir_);
    SetSortMemoryBudget(10 * 24);
    o = Sort(records, 12, "", true);
  }
  EXPECT_EQ(o.status, kSortOk);
  EXPECT_FALSE(o.temp_files_during_output.empty());
  ExpectSortedPermutation(records, o.out);
  EXPECT_TRUE(TempFilesIn(dir_).empty());
}

TEST_F(SortEngineTest, WorkDirectoryMatchedWithoutRegardToCase) {
  fs::create_directory(dir_ / "work");
  SetSortMemoryBudget(10 * 24);
  std::vector<Record> records = MakeRecords(100, 12, 2);
  Outcome o = Sort(records, 12, dir_.string() + "\\WORK\\", true);
  EXPECT_EQ(o.status, kSortOk);
  ExpectSortedPermutation(records, o.out);
  EXPECT_TRUE(fs::is_empty(dir_ / "work"));
}

TEST_F(SortEngineTest, NothingHandedOverCallsNoOutput) {
  Outcome o = Sort({}, 12, "", true, 10);
  EXPECT_EQ(o.status, kSortOk);
  EXPECT_EQ(o.input_calls, 1);
  EXPECT_EQ(o.output_calls, 0);
  Outcome none = Sort({}, 12, "", true, 0);
  EXPECT_EQ(none.status, kSortOk);
  EXPECT_EQ(none.output_calls, 0);
}

TEST_F(SortEngineTest, TakesNoMoreThanTheCount) {
  for (std::size_t budget : {kDefaultSortMemory, std::size_t{4 * 24}}) {
    SetSortMemoryBudget(budget);
    std::vector<Record> records = MakeRecords(20, 12, 3);
    Outcome o = Sort(records, 12, dir_.string(), true, 15);
    EXPECT_EQ(o.status, kSortOk);
    EXPECT_EQ(o.accepted, 15u);
    ExpectSortedPermutation(std::vector<Record>(records.begin(), records.begin() + 15), o.out);
  }
}

TEST_F(SortEngineTest, FewerRecordsThanTheCount) {
  SetSortMemoryBudget(4 * 24);
  std::vector<Record> records = MakeRecords(30, 12, 4);
  Outcome o = Sort(records, 12, dir_.string(), true, 1000);
  EXPECT_EQ(o.status, kSortOk);
  ExpectSortedPermutation(records, o.out);
}

TEST_F(SortEngineTest, OutsideARunNothingIsTakenOrGiven) {
  unsigned char r[12] = {};
  EXPECT_FALSE(AcceptRecord(r));
  EXPECT_FALSE(NextRecord(r));
  // Inside the output procedure records are no longer taken, and inside the
  // input procedure none is given.
  bool accepted_late = true, given_early = true;
  RunSort(
      1, 12, "", [&] { AcceptRecord(r); given_early = NextRecord(r); }, FirstFiveLess,
      [&] { accepted_late = AcceptRecord(r); }, kFirstFive);
  EXPECT_FALSE(given_early);
  EXPECT_FALSE(accepted_late);
}

TEST_F(SortEngineTest, FailedChecksCallNothing) {
  struct Case {
    const char* name;
    std::size_t budget;
    int32_t count;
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
    SetSortMemoryBudget(c.budget);
    int calls = 0;
    SortStatus s = RunSort(
        c.count, c.len, dir_.string(), [&] { ++calls; }, FirstFiveLess, [&] { ++calls; }, kFirstFive);
    EXPECT_EQ(s, c.want);
    EXPECT_EQ(calls, 0);
  }
}

// Each case arranges for a temporary file to fail while the runs are written
// or merged: status 2, no output, and none of the engine's files left (200
// records in runs of 10, run files 1 to 20, merged 19 at a time: the first
// two merged into run 21).
TEST_F(SortEngineTest, FailingTemporaryFileGivesStatusTwo) {
  struct Case {
    const char* name;
    const char* work_sub;      // appended to the test directory
    std::size_t slots_left;    // the registry's slots left: the next file cannot be made
    bool file_size_limit;      // writes past a few bytes fail
  };
  const Case cases[] = {
      {"work directory missing", "missing", kMaxTempFiles, false},
      {"the third run file cannot be made", "", 2, false},
      {"a run file cannot be written", "", kMaxTempFiles, true},
      {"the merged run cannot be made", "", 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path work = dir_ / c.name;
    fs::create_directory(work);
    SetSortMemoryBudget(10 * 24);  // runs of 10 records, merged 9 at a time
    std::vector<Record> records = MakeRecords(200, 12, 5);
    int input_calls = 0, output_calls = 0;
    std::size_t accepted = 0;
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
    SortStatus s = RunSort(
        static_cast<int32_t>(records.size()), 12, (work / c.work_sub).string(),
        [&] {
          ++input_calls;
          for (const Record& r : records) {
            if (!AcceptRecord(r.data())) break;
            ++accepted;
          }
        },
        FirstFiveLess, [&] { ++output_calls; }, kFirstFive);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, SIG_DFL);
    slots.reset();
    EXPECT_EQ(s, kSortTempFile);
    EXPECT_EQ(input_calls, 1);
    EXPECT_EQ(output_calls, 0);
    if (fs::exists(work / c.work_sub)) {
      EXPECT_TRUE(TempFilesIn(work / c.work_sub).empty());
    }
    EXPECT_EQ(RegisteredTempFiles(), 0u);
  }
}

TEST_F(SortEngineTest, AcceptStopsAtTheFailingRun) {
  SetSortMemoryBudget(10 * 24);
  std::vector<Record> records = MakeRecords(100, 12, 6);
  Outcome o;
  {
    testing::TempSlotsLeft slots(1);  // the second run file cannot be made
    o = Sort(records, 12, dir_.string(), true);
  }
  EXPECT_EQ(o.status, kSortTempFile);
  EXPECT_EQ(o.accepted, 20u);  // two runs' worth; the record that needed the second run is refused
  EXPECT_EQ(o.output_calls, 0);
}

TEST_F(SortEngineTest, FailedReadWhileRecordsComeOut) {
  SetSortMemoryBudget(10 * 24);
  std::vector<Record> records = MakeRecords(60, 12, 7);
  std::size_t given = 0;
  SortStatus s = RunSort(
      60, 12, dir_.string(),
      [&] {
        for (const Record& r : records) AcceptRecord(r.data());
      },
      FirstFiveLess,
      [&] {
        unsigned char r[12];
        ASSERT_TRUE(NextRecord(r));
        ++given;
        for (const std::string& name : TempFilesIn(dir_)) fs::resize_file(dir_ / name, 0);
        while (NextRecord(r)) ++given;
      },
      kFirstFive);
  EXPECT_EQ(s, kSortTempFile);
  EXPECT_LT(given, records.size());
  EXPECT_TRUE(TempFilesIn(dir_).empty());
}

TEST_F(SortEngineTest, RunFilesRemovedWhenTheProgramEndsWhileRecordsComeOut) {
  EXPECT_EXIT(
      {
        SetSortMemoryBudget(10 * 24);
        std::vector<Record> records = MakeRecords(100, 12, 8);
        RunSort(
            100, 12, dir_.string(),
            [&] {
              for (const Record& r : records) AcceptRecord(r.data());
            },
            FirstFiveLess,
            [&] {
              unsigned char r[12];
              NextRecord(r);
              std::exit(TempFilesIn(dir_).empty() ? 9 : 7);
            },
            kFirstFive);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_TRUE(TempFilesIn(dir_).empty());
}

}  // namespace
}  // namespace platform
