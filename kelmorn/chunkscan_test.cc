// The chunked scan against the whole-file scan on the same nodelists: the
// same records in the same order, the same last progress and zone and net,
// for every way of cutting the nodelist into chunks.
#include "kelmorn/chunkscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kelmorn/screen.h"
#include "platform/cells.h"
#include "platform/dosfile.h"
#include "platform/test_support.h"
#include "platform/textfile.h"

namespace kelmorn {
namespace {

namespace fs = std::filesystem;

// What a scan reported through its progress interface.
struct Seen {
  std::vector<int64_t> bytes;
  int zone_nets = 0;
  int zone = -1;
  int net = -1;
};

Progress Recorder(Seen* seen) {
  Progress p;
  p.context = seen;
  p.advanced = [](void* c, int64_t count, int64_t) {
    static_cast<Seen*>(c)->bytes.push_back(count);
    return count + 1;
  };
  p.zone_net = [](void* c, uint8_t zone, uint16_t net) {
    auto* s = static_cast<Seen*>(c);
    ++s->zone_nets;
    s->zone = zone;
    s->net = net;
  };
  return p;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  static const char digits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    out += digits[c >> 4];
    out += digits[c & 15];
    out += (i % 12 == 11) ? '\n' : ' ';
  }
  return out;
}

class ChunkScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string costs = "COST 50 300\r\n1-1 10\r\n2- 120\r\n3-2 160\r\nEND\r\n";
    formats::ParseCostBytes(costs.data(), costs.size(), costs_);
  }

  std::string Write(const std::string& text) {
    std::string path = (scratch_.root / "NODELIST.123").string();
    platform::testing::WriteBytes(path, text);
    return path;
  }

  // The index as the whole-file scan writes it, header first, unsorted.
  std::string WholeFileScan(const std::string& text, Seen* seen) {
    std::string path = Write(text);
    platform::TextFile in;
    EXPECT_EQ(platform::OpenText(path, &in, true).code, 0);
    platform::DosFile file;
    EXPECT_EQ(platform::CreateFile((scratch_.root / "KELMORN.DAT").string(), &file).code, 0);
    IndexWriter out;
    out.file = &file;
    WriteIndexHeader(out, path);
    ScanState state;
    ScanContext ctx{zones_, nets_, costs_, out, state};
    ctx.progress = Recorder(seen);
    ScanNodelist(ctx, in, static_cast<int64_t>(text.size()));
    FlushIndex(out);
    EXPECT_FALSE(platform::CloseText(in));
    EXPECT_FALSE(platform::CloseFile(file));
    return scratch_.Read("KELMORN.DAT");
  }

  // A chunked scan of text with about `chunks` chunks (pieces of at least
  // size / chunks bytes) on `threads` threads.
  ChunkScanSetup Setup(const std::string& text, int chunks, int threads, Seen* seen) {
    std::string path = Write(text);
    ChunkScanSetup setup;
    setup.nodelist = path;
    // Open as the driver holds it while the chunks are cut.
    EXPECT_FALSE(platform::OpenForRead(path, &opened_));
    setup.opened = &opened_;
    setup.size = opened_.size_at_open;
    setup.threads = threads;
    setup.min_chunk_bytes = std::max<int64_t>(1, setup.size / chunks);
    setup.selecting_chunk_bytes = selecting_chunk_bytes_;
    setup.zones = &zones_;
    setup.nets = &nets_;
    setup.costs = &costs_;
    setup.header.Cost = formats::HeaderDayNumber(path);
    setup.max_records = 1 << 20;
    setup.progress = Recorder(seen);
    return setup;
  }

  // The records of that scan, header first, unsorted.
  std::string ChunkedScan(const std::string& text, int chunks, int threads, Seen* seen) {
    const ChunkScanSetup setup = Setup(text, chunks, threads, seen);
    ScannedIndex index;
    EXPECT_EQ(ScanNodelistChunks(setup, &index), ChunkScanResult::kDone);
    std::string bytes;
    std::size_t count = 0;
    for (const platform::RecordSpan& s : index.spans) {
      bytes.append(reinterpret_cast<const char*>(s.data), s.count * formats::kIndexRecordSize);
      count += s.count;
    }
    EXPECT_EQ(count, index.count);
    return bytes;
  }

  // The chunked scan at every chunk count up to max_parts gives what the
  // whole-file scan gives: with a few chunks to each thread, and with more
  // threads than chunks; and on one thread, which takes one chunk.
  void ExpectSameAtEveryCut(const std::string& text, int max_parts) {
    Seen whole;
    const std::string expected = WholeFileScan(text, &whole);
    std::vector<std::pair<int, int>> runs = {{1, 1}};  // chunks, threads
    for (int parts = 2; parts <= max_parts; ++parts) {
      runs.push_back({parts, std::max(2, (parts + kChunksPerThread - 1) / kChunksPerThread)});
      runs.push_back({parts, parts + 3});
    }
    for (const auto& [parts, threads] : runs) {
      SCOPED_TRACE("chunks: " + std::to_string(parts) + ", threads: " + std::to_string(threads));
      Seen chunked;
      ASSERT_EQ(Hex(ChunkedScan(text, parts, threads, &chunked)), Hex(expected));
      ASSERT_EQ(chunked.zone_nets > 0, whole.zone_nets > 0);
      EXPECT_EQ(chunked.zone, whole.zone);
      EXPECT_EQ(chunked.net, whole.net);
      if (!whole.bytes.empty()) {
        ASSERT_FALSE(chunked.bytes.empty());
        EXPECT_EQ(chunked.bytes.back(), whole.bytes.back());
      }
      for (std::size_t i = 1; i < chunked.bytes.size(); ++i) EXPECT_GE(chunked.bytes[i], chunked.bytes[i - 1]);
    }
  }

  void TearDown() override { platform::CloseQuiet(opened_); }

  platform::testing::ScratchDir scratch_{"chunkscan_test"};
  platform::DosFile opened_;  // the nodelist the last Setup wrote
  int64_t selecting_chunk_bytes_ = kSelectingChunkBytes;
  ZoneList zones_;
  NetList nets_;
  formats::CostTable costs_;
};

// A nodelist with what a cut can get wrong: entries before the first ZONE
// line, long runs of node lines without a ZONE, REGION or HOST line, a ZONE
// line whose number fails, line ends of every kind, lines past 255
// characters, keywords the scan does not know, and, at the end, more than
// 255 ZONE lines.
std::string EdgeNodelist() {
  std::string t;
  t += ";A test nodelist\r\n";
  t += ",7,Before,Zone,Sysop,1-100-555,9600\r\n";
  t += "Hub,8,Before,Zone,Sysop,2-100-555,9600\n";
  t += "Zone,1,Gate,Here,Coord,1-800-555,9600,CM\r\n";
  t += "Host,120,Net,There,Coord,1-212-555,9600\r\n";
  for (int i = 1; i <= 60; ++i) {
    const char* kinds[] = {"", "Pvt", "Hold", "Down", "Hub", "hub", "PVT"};
    t += std::string(kinds[i % 7]) + "," + std::to_string(i) + ",Node,City,Sysop," + (i % 3 ? "1-1" : "3-2") +
         "-555," + std::to_string(i) + (i % 5 == 0 ? "\n" : i % 11 == 0 ? "\r" : "\r\n");
  }
  t += "Zone,abc,Bad,Zone,Coord,1-800,9600\r\n";
  t += ",61,After,Bad,Zone,2-555,9600\r\n";
  t += "Region,17,Reg,Where,Coord,2-17-555,9600\r\r\n";
  t += "Point,1,Unknown,Keyword,Sysop,2-555,9600\r\n";
  t += "," + std::string(300, '9') + ",Long,Number,Sysop,2-555\r\n";
  t += ",5,Long,Line,Sysop,1-1-555," + std::string(400, 'x') + "\r\n";
  t += "\r\n\n\r";
  t += "Zone,2,Gate,Here,Coord,2-800-555,9600,CM\r\n";
  for (int i = 1; i <= 40; ++i) t += ",1" + std::to_string(i) + ",Node,City,Sysop,2-555," + std::to_string(i) + "\r\n";
  t += "Host,65535,Net,Top,Coord,2-555,9600\r\n,1,N,C,S,2-555,\r\n";
  for (int z = 3; z <= 300; ++z) {
    t += "Zone," + std::to_string(z) + ",Gate,Here,Coord," + std::to_string(z) + "-800,9600\r\n";
    t += ",1,Node,City,Sysop,1-1-555,9600\r\n";
  }
  t += ";end\r\n";
  return t;
}

TEST_F(ChunkScanTest, EdgeCasesAtEveryCut) { ExpectSameAtEveryCut(EdgeNodelist(), 60); }

TEST_F(ChunkScanTest, CtrlZEndsTheNodelistInAnyChunk) {
  std::string t = EdgeNodelist();
  t.insert(t.size() / 3, "\x1a");
  t += "Zone,900,After,The,End,1-1,9600\r\n";
  ExpectSameAtEveryCut(t, 40);
  ExpectSameAtEveryCut(t.substr(0, t.size() / 3) + "\r\n\x1aZone,5,Z,Z,Z,Z,\r\n", 20);
}

TEST_F(ChunkScanTest, SelectionsSeeTheStitchedZoneAndNet) {
  AddZoneSwitch(zones_, "/ZONE=2,5,255");
  ExpectSameAtEveryCut(EdgeNodelist(), 30);
  AddNetSwitch(nets_, "/NET=120,65535,1-3");
  ExpectSameAtEveryCut(EdgeNodelist(), 30);
  zones_ = ZoneList{};
  ExpectSameAtEveryCut(EdgeNodelist(), 30);
}

// With a selection the chunks are many and small, each cut down to the
// selection as soon as the chunks before it are scanned, whatever the
// threads.
TEST_F(ChunkScanTest, SelectionsCutDownChunkByChunk) {
  selecting_chunk_bytes_ = 500;
  AddZoneSwitch(zones_, "/ZONE=2,5,255");
  ExpectSameAtEveryCut(EdgeNodelist(), 6);
  AddNetSwitch(nets_, "/NET=120,65535,1-3");
  ExpectSameAtEveryCut(EdgeNodelist(), 6);
}

// More records than the budget give up the chunked scan, with a selection
// or without, on one thread or many, and keep nothing.
TEST_F(ChunkScanTest, OverTheBudgetKeepsNothing) {
  for (const char* zones : {"", "/ZONE=2,5,255"}) {
    zones_ = ZoneList{};
    if (*zones) AddZoneSwitch(zones_, zones);
    selecting_chunk_bytes_ = 500;
    for (const auto& [chunks, threads] : {std::pair{1, 1}, std::pair{8, 2}, std::pair{8, 11}}) {
      SCOPED_TRACE(std::string(zones) + " chunks " + std::to_string(chunks) + ", threads " + std::to_string(threads));
      Seen seen;
      ChunkScanSetup setup = Setup(EdgeNodelist(), chunks, threads, &seen);
      setup.max_records = 5;
      ScannedIndex index;
      EXPECT_EQ(ScanNodelistChunks(setup, &index), ChunkScanResult::kOverBudget);
      EXPECT_EQ(index.count, 0u);
      EXPECT_TRUE(index.spans.empty());
    }
  }
}

TEST_F(ChunkScanTest, SmallAndEmptyNodelists) {
  const std::string cases[] = {"", "\x1a", ";only a comment", ",1,a,b,c,1-1,", "Zone,2,", "\r\n\r\n", "\r", "\n"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(Hex(text));
    ExpectSameAtEveryCut(text, 4);
  }
}

// A nodelist of many zones, regions and hosts (some 2 MB, so that the scan
// reports several times on its way), with the zone and net line as it reads
// after each line that shows it: the end of that line and the line's text.
struct ZoneLineNodelist {
  std::string text;
  std::vector<std::pair<int64_t, std::string>> shown;
};

std::string ZoneLineText(int zone, int net) {
  auto pad = [](int n, std::size_t width) {
    std::string t = std::to_string(n);
    return t + std::string(t.size() < width ? width - t.size() : 0, ' ');
  };
  return "Zone: " + pad(zone, 2) + "    Net: " + pad(net, 5);
}

ZoneLineNodelist ManyNets() {
  ZoneLineNodelist n;
  n.text = ";A nodelist whose zone and net change all the way\r\n";
  for (int zone = 1; zone <= 6; ++zone) {
    auto line = [&](const std::string& l, int net) {
      n.text += l + "\r\n";
      if (net >= 0) n.shown.emplace_back(static_cast<int64_t>(n.text.size()), ZoneLineText(zone, net));
    };
    line("Zone," + std::to_string(zone) + ",Zone_Gate,Somewhere,Coordinator,1-800-555-0100,9600,CM", zone);
    for (int host = 1; host <= 200; ++host) {
      const int net = zone * 1000 + host;
      line((host % 50 == 1 ? "Region," : "Host,") + std::to_string(net) + ",Net_Host,City,Sysop,2-555-0100,9600,CM", net);
      for (int node = 1; node <= 30; ++node)
        line("," + std::to_string(node) + ",Node_Name,Some_City,Some_Sysop,1-555-555-0101,9600,CM", -1);
      if (host % 70 == 0) line("Point,1,Unknown,Keyword,Sysop,1-555,9600", net);  // shows, sets nothing
    }
  }
  return n;
}

// What the zone and net line of a screen read each time the bar was told.
struct Frames {
  Screen* screen = nullptr;
  Progress drawn;
  std::vector<std::pair<int64_t, std::string>> at_bar;  // count, the line
};

Progress FrameRecorder(Frames* f) {
  Progress p;
  p.context = f;
  p.advanced = [](void* c, int64_t count, int64_t total) {
    auto& f = *static_cast<Frames*>(c);
    const int64_t next = f.drawn.advanced(f.drawn.context, count, total);
    f.at_bar.emplace_back(count, platform::RowChars(f.screen->display.model, 12, 30, 51));
    return next;
  };
  p.zone_net = [](void* c, uint8_t zone, uint16_t net) {
    auto& f = *static_cast<Frames*>(c);
    f.drawn.zone_net(f.drawn.context, zone, net);
  };
  return p;
}

// The line after the last showing line that ends at or before count.
std::size_t ShownAt(const ZoneLineNodelist& n, int64_t count) {
  std::size_t i = 0;
  while (i < n.shown.size() && n.shown[i].first <= count) ++i;
  return i;  // 0: none yet
}

// The scan box and the bar on a screen model, as the driver opens them:
// each time the bar moves, the zone and net line shows where the scan has
// come to. On one thread the line is the one of the bar's own count; on
// many it is one the scan passed, never going back; at the end, the last.
TEST_F(ChunkScanTest, TheZoneLineFollowsTheScanOnEveryThreadCount) {
  const ZoneLineNodelist n = ManyNets();
  struct Run {
    int chunks, threads;
    const char* zones;
  } runs[] = {{1, 1, ""}, {1, 1, "/ZONE=2,5"}, {8, 4, ""}, {16, 3, "/ZONE=2,5"}};
  for (const Run& run : runs) {
    SCOPED_TRACE("threads " + std::to_string(run.threads) + " " + run.zones);
    zones_ = ZoneList{};
    if (*run.zones) AddZoneSwitch(zones_, run.zones);
    selecting_chunk_bytes_ = 200 * 1024;
    Seen unused;
    ChunkScanSetup setup = Setup(n.text, run.chunks, run.threads, &unused);
    Screen screen;
    OpenScreen(screen);
    OpenWorkWindow(screen, 29, 12, 52, 12);
    OpenProgress(screen, "Reading NODELIST.123");
    Frames frames;
    frames.screen = &screen;
    frames.drawn = ScreenProgress(screen);
    setup.progress = FrameRecorder(&frames);
    ScannedIndex index;
    ASSERT_EQ(ScanNodelistChunks(setup, &index), ChunkScanResult::kDone);
    ASSERT_FALSE(frames.at_bar.empty());
    std::size_t last = 0;
    for (const auto& [count, line] : frames.at_bar) {
      SCOPED_TRACE("at byte " + std::to_string(count) + ": [" + line + "]");
      if (run.threads == 1) {
        const std::size_t at = ShownAt(n, count);
        ASSERT_GT(at, 0u);
        EXPECT_EQ(line, n.shown[at - 1].second);
      } else if (line != std::string(22, ' ')) {
        std::size_t at = last;
        while (at < n.shown.size() && n.shown[at].second != line) ++at;
        ASSERT_LT(at, n.shown.size()) << "a line the scan never showed, or one before the last";
        last = at;
      }
    }
    EXPECT_EQ(frames.at_bar.back().second, n.shown.back().second);
    // On one thread every report in the scan's way finds the line moved on.
    if (run.threads == 1) {
      EXPECT_GE(frames.at_bar.size(), n.text.size() / (512 * 1024));
    }
    CloseProgress(screen);
    CloseWorkWindow(screen);
  }
}

TEST(SplitNodelistTest, ChunksStartAfterLineEnds) {
  platform::testing::ScratchDir dir{"split_test"};
  const std::string text = "ab\r\ncd\ref\ngh\r\r\nij";
  dir.Write("N", text);
  platform::DosFile f;
  ASSERT_EQ(platform::OpenForRead((dir.root / "N").string(), &f).code, 0);
  for (int parts = 1; parts <= 30; ++parts) {
    std::vector<NodelistChunk> chunks = SplitNodelist(f, static_cast<int64_t>(text.size()), parts);
    ASSERT_FALSE(chunks.empty());
    EXPECT_LE(static_cast<int>(chunks.size()), parts);
    EXPECT_EQ(chunks.front().begin, 0);
    EXPECT_EQ(chunks.back().end, static_cast<int64_t>(text.size()));
    for (std::size_t i = 1; i < chunks.size(); ++i) {
      int64_t b = chunks[i].begin;
      EXPECT_EQ(chunks[i - 1].end, b);
      char before = text[b - 1];
      EXPECT_TRUE(before == '\n' || (before == '\r' && text[b] != '\n')) << "chunk at " << b;
    }
  }
  EXPECT_FALSE(platform::CloseFile(f));
  EXPECT_EQ(ChunkCount(100 << 20, 4), 4 * kChunksPerThread);
  EXPECT_EQ(ChunkCount(10 << 20, 4), 10);
  EXPECT_EQ(ChunkCount(3 << 20, 15), 3);
  EXPECT_EQ(ChunkCount(100, 15), 1);
  EXPECT_EQ(ChunkCount(100 << 20, 1), 1);
  EXPECT_EQ(SelectingChunkCount(100 << 20, 4, kMinChunkBytes, 1 << 20), 100);
  EXPECT_EQ(SelectingChunkCount(100 << 20, 1, kMinChunkBytes, 1 << 20), 100);
  EXPECT_EQ(SelectingChunkCount(10 << 20, 15, kMinChunkBytes, 1 << 20), 10);
  EXPECT_EQ(SelectingChunkCount(int64_t{1} << 40, 4, kMinChunkBytes, 1 << 20), kMaxSelectingChunks);
  EXPECT_EQ(SelectingChunkCount(100, 4, kMinChunkBytes, 1 << 20), 1);
}

}  // namespace
}  // namespace kelmorn
