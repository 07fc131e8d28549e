#include "kelmorn/sort.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/kelmorn_dat.h"
#include "platform/dosfile.h"
#include "platform/sortengine.h"
#include "platform/test_support.h"

namespace kelmorn {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kSize = formats::kIndexRecordSize;

Bytes Encoded(const formats::IndexRecord& rec) {
  Bytes r(kSize);
  formats::EncodeRecord(rec, r.data());
  return r;
}

Bytes Rec(uint8_t zone, uint16_t net, uint16_t node, uint8_t type = 4, uint32_t offset = 0, uint16_t cost = 0) {
  return Encoded({zone, net, node, type, offset, cost});
}

Bytes Header(uint16_t day) { return Encoded(formats::HeaderRecord(day)); }

Bytes Join(const std::vector<Bytes>& records) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

std::vector<Bytes> Split(const Bytes& all) {
  std::vector<Bytes> records;
  for (std::size_t i = 0; i + kSize <= all.size(); i += kSize) records.emplace_back(all.begin() + i, all.begin() + i + kSize);
  return records;
}

// The index with n records: a header and n - 1 entries of distinct keys in a
// scrambled order (so that exactly one sorted file is right).
std::vector<Bytes> ScrambledIndex(uint32_t n) {
  std::vector<Bytes> records{Header(42)};
  for (uint32_t i = 1; i < n; ++i) {
    uint32_t v = 1 + (i * 7919u) % (n - 1);  // 7919 is prime: each value once for n - 1 prime to it
    records.push_back(Rec(static_cast<uint8_t>(1 + v % 3), static_cast<uint16_t>(v >> 4), static_cast<uint16_t>(v & 0xF),
                          static_cast<uint8_t>(i % 8), i * 31, static_cast<uint16_t>(i)));
  }
  return records;
}

std::vector<Bytes> SortedByKey(std::vector<Bytes> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const Bytes& a, const Bytes& b) { return formats::RecordLess(a.data(), b.data()); });
  return records;
}

class SortIndexTest : public ::testing::Test {
 protected:
  static void WriteIndex(const Bytes& bytes) {
    platform::testing::WriteBytes(formats::kIndexFileName, std::string(bytes.begin(), bytes.end()));
  }
  static Bytes ReadIndex() {
    std::string bytes = platform::testing::ReadBytes(formats::kIndexFileName);
    return Bytes(bytes.begin(), bytes.end());
  }

  // Writes the records as the scan leaves them and runs the pass the way the
  // driver does: its own opening positioned at the end, n from the length.
  // The sorter gets budget_ bytes and threads_ threads.
  SortPassResult RunPassResult(const std::vector<Bytes>& records, const Progress& progress = {}) {
    WriteIndex(Join(records));
    platform::DosFile index;
    EXPECT_EQ(platform::OpenForUpdate(formats::kIndexFileName, &index).code, 0);
    int64_t size = 0;
    EXPECT_FALSE(platform::FileSize(index, &size));
    EXPECT_FALSE(platform::SeekFile(index, size));
    SortPassResult result =
        SortIndex(index, static_cast<int32_t>(records.size()), SortPassSetup{budget_, threads_}, progress);
    EXPECT_FALSE(platform::CloseFile(index));
    return result;
  }
  platform::SortStatus RunPass(const std::vector<Bytes>& records, const Progress& progress = {}) {
    SortPassResult result = RunPassResult(records, progress);
    EXPECT_FALSE(result.index) << platform::RuntimeErrorLine(result.index);
    EXPECT_EQ(result.status == platform::kSortTempFile, result.run_file.failed());
    return result.status;
  }

  // Names the sort may have left in the directory.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::string name = e.path().filename().string();
      if (name != formats::kIndexFileName && !e.is_directory()) names.push_back(name);
    }
    return names;
  }

  platform::testing::ScratchDir scratch_{"sort_test"};
  fs::path dir_ = scratch_.root;
  platform::testing::InDirectory in_dir_{dir_};
  std::size_t budget_ = platform::kDefaultSortMemory;
  int threads_ = 1;
};

TEST_F(SortIndexTest, RewritesTheFileInKeyOrder) {
  struct Case {
    const char* name;
    std::vector<Bytes> records;
  };
  const Case cases[] = {
      {"header only", {Header(123)}},
      {"already sorted", {Header(7), Rec(1, 1, 0, 0), Rec(1, 1, 1), Rec(1, 2, 0, 2)}},
      {"unsigned keys",
       {Header(1), Rec(200, 1, 0, 0), Rec(100, 1, 0, 0), Rec(1, 0x8000, 0, 2), Rec(1, 0x7FFF, 0, 2),
        Rec(1, 0x7FFF, 0xFFFF), Rec(1, 0x7FFF, 1), Rec(0, 3, 0, 1)}},
      {"reverse order", {Rec(3, 3, 3), Rec(3, 3, 2), Rec(3, 2, 9), Rec(2, 0, 0), Header(99)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunPass(c.records), platform::kSortOk);
    EXPECT_EQ(ReadIndex(), Join(SortedByKey(c.records)));
    EXPECT_TRUE(Leftovers().empty());
  }
}

// The i-th record of n in is reported as i of 2n, the i-th out as n + i.
TEST_F(SortIndexTest, ReportsEveryRecordInAndOut) {
  std::vector<std::pair<int64_t, int64_t>> reports;
  Progress progress;
  progress.context = &reports;
  progress.advanced = [](void* to, int64_t count, int64_t total) {
    static_cast<std::vector<std::pair<int64_t, int64_t>>*>(to)->emplace_back(count, total);
    return count + 1;
  };
  EXPECT_EQ(RunPass({Header(1), Rec(2, 1, 0), Rec(1, 1, 0)}, progress), platform::kSortOk);
  const std::vector<std::pair<int64_t, int64_t>> want = {{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}};
  EXPECT_EQ(reports, want);
}

TEST_F(SortIndexTest, EqualKeysStayTogetherWhateverTheirOtherFields) {
  // A HOST record and a node record with Node 0 in the same net share a key.
  std::vector<Bytes> records{Header(5),       Rec(1, 10, 0, 2, 300, 1), Rec(1, 9, 4),
                             Rec(1, 10, 0, 4, 100, 7), Rec(1, 10, 1),   Rec(1, 10, 0, 6, 200, 3)};
  EXPECT_EQ(RunPass(records), platform::kSortOk);
  std::vector<Bytes> got = Split(ReadIndex());
  ASSERT_EQ(got.size(), records.size());
  EXPECT_EQ(got[0], Header(5));
  EXPECT_EQ(got[1], Rec(1, 9, 4));
  std::vector<Bytes> middle(got.begin() + 2, got.begin() + 5);
  std::sort(middle.begin(), middle.end());
  std::vector<Bytes> want{Rec(1, 10, 0, 2, 300, 1), Rec(1, 10, 0, 4, 100, 7), Rec(1, 10, 0, 6, 200, 3)};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(middle, want);
  EXPECT_EQ(got[5], Rec(1, 10, 1));
}

// Around the 1024-record input block, in memory and through run files; the
// run files must give exactly what memory gives.
// Above 64K records the radix sort of each run takes more than one thread.
TEST_F(SortIndexTest, LargeIndexesInMemoryAndThroughRuns) {
  for (uint32_t n : {1023u, 1024u, 1025u, 2048u, 5000u, 70000u}) {
    std::vector<Bytes> records = ScrambledIndex(n);
    Bytes want = Join(SortedByKey(records));
    const std::size_t run_budget = n > 5000 ? 30000 * 24 : 100 * 24;
    for (std::size_t budget : {platform::kDefaultSortMemory, run_budget}) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", budget " + std::to_string(budget));
      budget_ = budget;
      threads_ = n > 5000 ? 4 : 1;
      EXPECT_EQ(RunPass(records), platform::kSortOk);
      Bytes got = ReadIndex();
      EXPECT_EQ(got.size(), kSize * n);
      EXPECT_TRUE(got == want) << "the sorted index differs";
      EXPECT_TRUE(Leftovers().empty());
    }
  }
}

TEST_F(SortIndexTest, FailedSortGivesStatusTwoAndLeavesNoRunFile) {
  struct Case {
    const char* name;
    std::size_t slots_left;  // the registry's slots left: the next temporary cannot be made
    std::size_t budget_records;
  };
  const Case cases[] = {
      {"a run cannot be created", 2, 100},
      // 5000 records in 100 runs of 50, merged 64 at a time; the first 37
      // are merged into run 101.
      {"the merged run cannot be created", 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    budget_ = c.budget_records * 24;
    std::vector<Bytes> records = ScrambledIndex(5000);
    platform::SortStatus status = platform::kSortOk;
    {
      platform::testing::TempSlotsLeft slots(c.slots_left);
      status = RunPass(records);
    }
    EXPECT_EQ(status, platform::kSortTempFile);
    EXPECT_TRUE(ReadIndex() == Join(records)) << "the records were written back";
    EXPECT_TRUE(Leftovers().empty());
  }
}

// A failed operation on the index itself comes back to the caller (which
// ends the run with it), in memory and through run files alike, and the
// pass can be run again in the same process; no run file is left.
TEST_F(SortIndexTest, FailedIndexOperationComesBack) {
  struct Case {
    const char* name;
    bool read_only;      // the driver's opening cannot be written
    const char* rename;  // the second opening finds no file by that name
    int code;
    const char* action;
  };
  const Case cases[] = {
      {"the sorted records cannot be written", true, nullptr, 6, "cannot write"},
      {"the index cannot be opened a second time", false, "moved.idx", 2, "cannot open"},
  };
  const std::vector<Bytes> records = ScrambledIndex(3000);
  for (const Case& c : cases) {
    for (std::size_t budget : {platform::kDefaultSortMemory, std::size_t{100 * 24}}) {
      for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(std::string(c.name) + ", budget " + std::to_string(budget));
        WriteIndex(Join(records));
        platform::DosFile index;
        ASSERT_EQ((c.read_only ? platform::OpenForRead(formats::kIndexFileName, &index)
                               : platform::OpenForUpdate(formats::kIndexFileName, &index))
                      .code,
                  0);
        if (c.rename) fs::rename(formats::kIndexFileName, c.rename);
        SortPassResult r = SortIndex(index, 3000, SortPassSetup{budget, 1});
        platform::CloseQuiet(index);
        if (c.rename) fs::rename(c.rename, formats::kIndexFileName);
        EXPECT_EQ(r.status, platform::kSortOk);
        EXPECT_EQ(r.index.code, c.code) << platform::RuntimeErrorLine(r.index);
        EXPECT_EQ(r.index.action, c.action);
        EXPECT_EQ(r.index.path, index.path);
        EXPECT_TRUE(ReadIndex() == Join(records));
        EXPECT_TRUE(Leftovers().empty());
      }
    }
  }
}

TEST_F(SortIndexTest, NotEnoughMemoryLeavesTheIndexUntouched) {
  budget_ = 0;
  std::vector<Bytes> records = ScrambledIndex(50);
  EXPECT_EQ(RunPass(records), platform::kSortNoMemory);
  EXPECT_TRUE(ReadIndex() == Join(records));
  EXPECT_TRUE(Leftovers().empty());
}

// Scanned records in memory, sorted by their nets where their runs are long
// enough and by the radix sort where not (a scrambled index): the same file
// either way, the records of equal keys in scan order.
TEST_F(SortIndexTest, ScannedRecordsInMemoryByNetsOrByRadix) {
  std::vector<Bytes> by_nets{Header(7)};
  for (uint16_t net : {300, 20, 1000, 20, 5})
    for (uint16_t node = 0; node < 40; ++node)
      by_nets.push_back(Rec(1, net, static_cast<uint16_t>(node == 7 ? 3 : node), 4, static_cast<uint32_t>(by_nets.size())));
  const std::vector<std::pair<const char*, std::vector<Bytes>>> cases{{"runs by net", by_nets},
                                                                      {"scrambled", ScrambledIndex(5000)}};
  for (const auto& [name, records] : cases)
    for (int threads : {1, 3}) {
      SCOPED_TRACE(std::string(name) + ", threads " + std::to_string(threads));
      // The header in a span of its own and the rest in two, as the scan
      // leaves them.
      Bytes entries = Join(std::vector<Bytes>(records.begin() + 1, records.end()));
      const std::size_t half = (records.size() - 1) / 2;
      ScannedIndex scanned;
      scanned.spans = {{records[0].data(), 1}, {entries.data(), half}, {entries.data() + half * kSize, records.size() - 1 - half}};
      scanned.count = records.size();
      platform::DosFile index;
      ASSERT_EQ(platform::CreateFile("new.idx", &index).code, 0);
      int64_t last = 0;
      Progress progress;
      progress.context = &last;
      progress.advanced = [](void* c, int64_t count, int64_t total) {
        EXPECT_GE(count, *static_cast<int64_t*>(c));
        EXPECT_LE(count, total);
        *static_cast<int64_t*>(c) = count;
        return count + 1;
      };
      SortPassResult result = SortIndexInMemory(scanned, index, threads, progress);
      EXPECT_EQ(result.status, platform::kSortOk);
      EXPECT_FALSE(result.index);
      EXPECT_FALSE(platform::CloseFile(index));
      EXPECT_EQ(last, 2 * static_cast<int64_t>(records.size()));
      std::string got = platform::testing::ReadBytes("new.idx");
      EXPECT_TRUE(Bytes(got.begin(), got.end()) == Join(SortedByKey(records))) << "the sorted index differs";
      fs::remove("new.idx");
    }
}

// The pass reads and writes the file it is given (the new index under its
// temporary name), never the file named KELMORN.DAT.
TEST_F(SortIndexTest, WorksOnTheGivenFileOnly) {
  for (std::size_t budget : {platform::kDefaultSortMemory, std::size_t{100 * 24}}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    budget_ = budget;
    platform::testing::WriteBytes(formats::kIndexFileName, "the previous index");
    std::vector<Bytes> records = ScrambledIndex(3000);
    Bytes scanned = Join(records);
    platform::testing::WriteBytes("new.idx", std::string(scanned.begin(), scanned.end()));
    platform::DosFile index;
    ASSERT_EQ(platform::OpenForUpdate("new.idx", &index).code, 0);
    EXPECT_EQ(SortIndex(index, 3000, SortPassSetup{budget_, 1}).status, platform::kSortOk);
    EXPECT_FALSE(platform::CloseFile(index));
    std::string got = platform::testing::ReadBytes("new.idx");
    Bytes want = Join(SortedByKey(records));
    EXPECT_TRUE(Bytes(got.begin(), got.end()) == want);
    EXPECT_EQ(platform::testing::ReadBytes(formats::kIndexFileName), "the previous index");
    fs::remove("new.idx");
    EXPECT_TRUE(Leftovers().empty());
  }
}

}  // namespace
}  // namespace kelmorn
