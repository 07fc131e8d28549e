#include "kelmorn/netruns.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/kelmorn_dat.h"

namespace kelmorn {
namespace {

constexpr std::size_t kLen = formats::kIndexRecordSize;

using Record = std::vector<unsigned char>;

Record Rec(uint8_t zone, uint16_t net, uint16_t node, uint32_t offset) {
  Record r(kLen);
  formats::EncodeRecord({zone, net, node, 4, offset, 0}, r.data());
  return r;
}

// The records as the radix sort leaves them: stably by zone, net and node.
std::vector<Record> StableSorted(std::vector<Record> recs) {
  std::stable_sort(recs.begin(), recs.end(),
                   [](const Record& a, const Record& b) { return formats::RecordLess(a.data(), b.data()); });
  return recs;
}

// The records cut into spans of the given sizes (the rest in a last one).
struct Spans {
  std::vector<std::vector<unsigned char>> memory;
  std::vector<platform::RecordSpan> spans;
};
Spans CutIntoSpans(const std::vector<Record>& recs, const std::vector<std::size_t>& sizes) {
  Spans s;
  std::size_t at = 0;
  auto take = [&](std::size_t count) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = at; i < at + count; ++i) bytes.insert(bytes.end(), recs[i].begin(), recs[i].end());
    s.memory.push_back(std::move(bytes));
    at += count;
  };
  for (std::size_t size : sizes) take(std::min(size, recs.size() - at));
  if (at < recs.size()) take(recs.size() - at);
  for (const auto& m : s.memory) s.spans.push_back({m.data(), m.size() / kLen});
  return s;
}

std::vector<Record> PutInOrder(const std::vector<NetRun>& runs) {
  std::vector<Record> out;
  std::size_t done = 0;
  PutSortedRuns(runs, [&](const unsigned char* data, std::size_t count, bool, std::size_t runs_done) {
    EXPECT_GT(runs_done, done);
    done = runs_done;
    for (std::size_t i = 0; i < count; ++i) out.emplace_back(data + i * kLen, data + (i + 1) * kLen);
  });
  EXPECT_EQ(done, runs.size());
  return out;
}

// A net's block of lines: its host and nodes from..to, offsets counting on.
void AddNet(std::vector<Record>& recs, uint8_t zone, uint16_t net, std::vector<uint16_t> nodes) {
  for (uint16_t node : nodes) recs.push_back(Rec(zone, net, node, static_cast<uint32_t>(recs.size())));
}

struct Case {
  const char* name;
  std::vector<Record> records;
  std::vector<std::size_t> spans;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  {
    // Nets of a zone out of order, each one block with its nodes ascending,
    // a span boundary inside a net.
    std::vector<Record> r{Rec(0, 0, 0, 0)};
    AddNet(r, 1, 1, {0});
    AddNet(r, 1, 120, {0, 1, 2, 3, 5, 8});
    AddNet(r, 1, 2, {0});
    AddNet(r, 1, 100, {0, 1, 7, 9});
    AddNet(r, 2, 2, {0});
    AddNet(r, 2, 40, {0, 3});
    cases.push_back({"nets out of order, nodes in order", r, {1, 5, 6}});
  }
  {
    // A net whose nodes go down within its block, and equal nodes whose
    // nodelist order must stay (their offsets tell them apart).
    std::vector<Record> r{Rec(0, 0, 0, 0)};
    AddNet(r, 1, 300, {0, 5, 2, 2, 9, 1});
    AddNet(r, 1, 200, {0, 4, 4, 3});
    cases.push_back({"nodes out of order within a run", r, {}});
  }
  {
    // One net in two blocks (a REGION line with the number of a later net,
    // a net listed twice): merged by node, the first block's first on ties.
    std::vector<Record> r{Rec(0, 0, 0, 0)};
    AddNet(r, 1, 10, {0});
    AddNet(r, 1, 5, {0, 3, 4});
    AddNet(r, 1, 10, {0, 1, 2});
    AddNet(r, 1, 5, {2, 6});
    AddNet(r, 1, 10, {7});
    cases.push_back({"one net in blocks apart", r, {2, 3}});
  }
  {
    // Many blocks of two nets taking turns, all nodes equal: only the
    // blocks' nodelist order tells the records of a net apart.
    std::vector<Record> r{Rec(0, 0, 0, 0)};
    for (int i = 0; i < 40; ++i) {
      AddNet(r, 1, 10, {0});
      AddNet(r, 1, 5, {0, 0});
    }
    cases.push_back({"blocks of equal nodes taking turns", r, {}});
  }
  {
    // Blocks of one net next to each other in node order, across spans.
    std::vector<Record> r{Rec(0, 0, 0, 0)};
    AddNet(r, 3, 7, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    AddNet(r, 3, 6, {0, 1});
    cases.push_back({"a net across spans", r, {3, 2, 2, 1}});
  }
  {
    // Entries before the first zone share the header's key.
    std::vector<Record> r{Rec(0, 0, 0, 0)};
    AddNet(r, 0, 0, {5, 0, 3});
    AddNet(r, 1, 1, {0});
    cases.push_back({"before the first zone", r, {1}});
  }
  return cases;
}

TEST(NetRunsTest, GiveTheStableSortOrder) {
  for (const Case& c : Cases())
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      Spans s = CutIntoSpans(c.records, c.spans);
      std::vector<NetRun> runs;
      ASSERT_TRUE(FindNetRuns(s.spans, threads, &runs, /*min_per_run=*/1));
      OrderNetRuns(&runs);
      EXPECT_EQ(PutInOrder(runs), StableSorted(c.records));
    }
}

TEST(NetRunsTest, ManyRecordsOnThreadsInTheirOwnSpans) {
  // Enough records that the runs are found on several threads; nets of
  // several zones in a shuffled order, one net split in two blocks.
  std::vector<Record> r{Rec(0, 0, 0, 0)};
  std::mt19937 rng(7);
  for (uint8_t zone = 1; zone <= 4; ++zone) {
    std::vector<uint16_t> nets;
    for (uint16_t net = 1; net <= 400; ++net) nets.push_back(net);
    std::shuffle(nets.begin(), nets.end(), rng);
    for (uint16_t net : nets) {
      std::vector<uint16_t> nodes;
      for (uint16_t node = 0; node < 500; ++node) nodes.push_back(node);
      if (net % 50 == 0) std::swap(nodes[3], nodes[4]);
      AddNet(r, zone, net, nodes);
    }
  }
  AddNet(r, 4, 17, {1, 2});
  Spans s = CutIntoSpans(r, {1, 200000, 150000, 300000});
  std::vector<NetRun> runs;
  ASSERT_TRUE(FindNetRuns(s.spans, 4, &runs));
  OrderNetRuns(&runs);
  EXPECT_EQ(PutInOrder(runs), StableSorted(r));
}

TEST(NetRunsTest, RunsTooShortAreRefused) {
  // Every record a net of its own: one run a record, far fewer than asked.
  std::vector<Record> r;
  for (uint16_t i = 0; i < 100; ++i) r.push_back(Rec(1, static_cast<uint16_t>((i * 37) % 100), 0, i));
  Spans s = CutIntoSpans(r, {});
  std::vector<NetRun> runs;
  EXPECT_FALSE(FindNetRuns(s.spans, 1, &runs, 8));
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(FindNetRuns(s.spans, 1, &runs, 1));
  EXPECT_EQ(runs.size(), 100u);
}

}  // namespace
}  // namespace kelmorn
