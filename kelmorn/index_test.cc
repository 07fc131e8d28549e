#include "kelmorn/index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dosfile.h"
#include "platform/test_support.h"
#include "platform/text.h"
#include "platform/textfile.h"

namespace formats {

void PrintTo(const IndexRecord& r, std::ostream* os) {
  *os << "{" << int(r.Zone) << "," << r.Net << "," << r.Node << ",t" << int(r.Type) << ",@"
      << r.LineOffset << ",$" << r.Cost << "}";
}

}  // namespace formats

namespace kelmorn {

namespace {

namespace fs = std::filesystem;

using formats::DecodeRecord;
using enum formats::EntryType;
using formats::IndexRecord;
using formats::kIndexRecordSize;

// Runs the scan over text with the given lists and cost file text and gives
// the records the scan wrote (the header not included).
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string costs = "COST 50 300\r\nEND\r\n";
    formats::ParseCostBytes(costs.data(), costs.size(), costs_);
  }
  std::vector<IndexRecord> Scan(const std::string& text, ScanState* end_state = nullptr) {
    std::string nodelist = (dir_ / "NODELIST.123").string();
    platform::testing::WriteBytes(nodelist, text);
    platform::TextFile in;
    EXPECT_EQ(platform::OpenText(nodelist, &in, true).code, 0);
    platform::DosFile file;
    EXPECT_EQ(platform::CreateFile((dir_ / "KELMORN.DAT").string(), &file).code, 0);
    IndexWriter out;
    out.file = &file;
    WriteIndexHeader(out, nodelist);
    ScanState state;
    ScanContext ctx{zones_, nets_, costs_, out, state};
    ctx.progress = progress_;
    ScanNodelist(ctx, in, static_cast<int64_t>(text.size()));
    FlushIndex(out);
    EXPECT_FALSE(platform::CloseText(in));
    EXPECT_FALSE(out.failure);
    EXPECT_FALSE(in.failure);
    int64_t size = 0;
    EXPECT_FALSE(platform::FileSize(file, &size));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    EXPECT_FALSE(platform::SeekFile(file, 0));
    std::size_t got = 0;
    EXPECT_FALSE(platform::ReadFile(file, bytes.data(), bytes.size(), &got));
    EXPECT_FALSE(platform::CloseFile(file));
    EXPECT_EQ(out.written * static_cast<int64_t>(kIndexRecordSize), size);
    if (end_state) *end_state = state;
    std::vector<IndexRecord> recs;
    for (std::size_t i = 0; i + kIndexRecordSize <= bytes.size(); i += kIndexRecordSize) recs.push_back(DecodeRecord(&bytes[i]));
    return recs;
  }

  // What the scan reported, one line a report, when progress_ records it.
  void RecordProgress() {
    progress_.context = &reports_;
    progress_.advanced = [](void* to, int64_t count, int64_t total) {
      *static_cast<std::string*>(to) += std::to_string(count) + "/" + std::to_string(total) + "\n";
      return count + 1;
    };
    progress_.zone_net = [](void* to, uint8_t zone, uint16_t net) {
      *static_cast<std::string*>(to) += "zone " + std::to_string(zone) + " net " + std::to_string(net) + "\n";
    };
  }
  Progress progress_;
  std::string reports_;

  platform::testing::ScratchDir scratch_{"index_test"};
  fs::path dir_ = scratch_.root;
  ZoneList zones_;
  NetList nets_;
  formats::CostTable costs_;
};

// The bytes read after every line, and the zone and net after every line
// that is neither a comment nor a node line.
TEST_F(ScanTest, ReportsProgressWithoutDrawing) {
  RecordProgress();
  Scan(";A comment\r\nZone,2,a,b,c,1-1,\r\n,5,a,b,c,1-1,\r\nHost,120,a,b,c,1-1,\r\nPoint,1,a,b,c,1-1,\r\n");
  EXPECT_EQ(reports_,
            "12/87\n"
            "31/87\n"
            "zone 1 net 2\n"
            "46/87\n"
            "67/87\n"
            "zone 1 net 120\n"
            "87/87\n"
            "zone 1 net 120\n");
}

TEST_F(ScanTest, WorkedExample) {
  std::vector<IndexRecord> recs = Scan(
      ";A comment\r\n"
      "Zone,1,Zone_Coordinator,Some_City,First_Sysop,1-800-555-0100,9600,CM\r\n"
      "Host,120,Net_Host,Other_City,Second_Sysop,1-212-555-0120,9600,XA\r\n"
      ",5,Node_Five,Other_City,Third_Sysop,1-212-555-0105,2400,\r\n");
  EXPECT_EQ(recs, (std::vector<IndexRecord>{{0, 0, 0, 0, 0, 123},
                                            {1, 1, 0, 0, 12, 50},
                                            {1, 120, 0, 2, 82, 50},
                                            {1, 120, 5, 4, 148, 50}}));
}

TEST_F(ScanTest, EntryKindsAndZoneCounting) {
  const std::vector<std::string> lines = {
      ",9,Early,x,y,1-1,",           // 0: before any ZONE line
      "Zone,2,z,x,y,44-1,",          // 1
      "Region,17,r,x,y,1-2,",        // 2
      "Hub,100,h,x,y,1-3,",          // 3
      "hub,101,h,x,y,1-3,",          // 4
      "Pvt,3,p,x,y,-Unpublished-,",  // 5
      "HOLD,4,p,x,y,1-4,",           // 6
      "Down,5,p,x,y,1-5,",           // 7
      "Point,1,p,x,y,1-6,",          // 8: unknown keyword, no record
      "Zone,abc,bad,x,y,1-7,",       // 9: counts, writes nothing
      ",6,after,x,y,1-8,",           // 10
      "Zone,3,z,x,y,1-9,",           // 11
      "Host,X,bad,x,y,1-9,",         // 12: bad number, net stays 3
      ",7,n,x,y,2-0,",               // 13
  };
  std::string text;
  std::vector<uint32_t> at;
  for (const std::string& l : lines) {
    at.push_back(static_cast<uint32_t>(text.size()));
    text += l + "\r\n";
  }
  std::vector<IndexRecord> recs = Scan(text);
  EXPECT_EQ(recs, (std::vector<IndexRecord>{{0, 0, 0, 0, 0, 123},
                                            {0, 0, 9, 4, at[0], 50},
                                            {1, 2, 0, 0, at[1], 300},
                                            {1, 17, 0, 1, at[2], 50},
                                            {1, 17, 100, 3, at[3], 50},
                                            {1, 17, 101, 3, at[4], 50},
                                            {1, 17, 3, 6, at[5], 300},
                                            {1, 17, 4, 5, at[6], 50},
                                            {1, 17, 5, 7, at[7], 50},
                                            {2, 17, 6, 4, at[10], 50},
                                            {3, 3, 0, 0, at[11], 50},
                                            {3, 3, 7, 4, at[13], 300}}));
}

TEST_F(ScanTest, OffsetsAreTrueBytePositions) {
  std::string long_line(300, 'x');
  std::vector<IndexRecord> recs = Scan(
      "Zone,1,a,b,c,1-1,\n"          // 0, LF only
      "; comment\r"                  // 18, lone CR
      "\r\n"                         // 28, empty line
      ";" + long_line + "\r\n" +     // 30, 301 characters
      "Host,2,a,b,c,1-1,\r\n"        // 333
      ",1,a,b,c,1-1,\n\r"            // 352: LF ends it, the CR ends an empty line
      ",2,a,b,c,1-1,"                // 367, no line end
  );
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(recs[1].LineOffset, 0u);
  EXPECT_EQ(recs[2].LineOffset, 333u);
  EXPECT_EQ(recs[3].LineOffset, 352u);
  EXPECT_EQ(recs[4].LineOffset, 367u);
}

TEST_F(ScanTest, CtrlZEndsTheNodelist) {
  std::vector<IndexRecord> recs = Scan("Zone,1,a,b,c,1-1,\r\n\x1a,5,a,b,c,1-1,\r\n");
  EXPECT_EQ(recs.size(), 2u);
  EXPECT_EQ(Scan("").size(), 1u);
  EXPECT_EQ(Scan(";only\r\n;comments\r\n").size(), 1u);
}

TEST_F(ScanTest, SelectionSeesTheZoneCountAndTheCurrentNet) {
  AddZoneSwitch(zones_, "/ZONE=1");
  AddNetSwitch(nets_, "/NET=120,2201");
  std::vector<IndexRecord> recs = Scan(
      "Zone,1,a,b,c,1-1,\r\n"      // 0: net 1 not selected
      "Host,120,a,b,c,1-1,\r\n"    // 19
      ",1,a,b,c,1-1,\r\n"          // 40
      "Host,130,a,b,c,1-1,\r\n"    // 55
      ",2,a,b,c,1-1,\r\n"          // 76: in net 130, left out
      "Region,2201,a,b,c,1-1,\r\n" // 91
      "Zone,2,a,b,c,1-1,\r\n"      // 115: second section
      "Host,120,a,b,c,1-1,\r\n"    // 134
      ",3,a,b,c,1-1,\r\n");        // 155
  EXPECT_EQ(recs, (std::vector<IndexRecord>{{0, 0, 0, 0, 0, 123},
                                            {1, 120, 0, 2, 19, 50},
                                            {1, 120, 1, 4, 40, 50},
                                            {1, 2201, 0, 1, 91, 50}}));
}

TEST_F(ScanTest, ZoneCountStaysAt255) {
  std::string text;
  for (int z = 1; z <= 300; ++z) text += "Zone," + std::to_string(z) + ",a,b,c,1-1,\r\n";
  ScanState end;
  std::vector<IndexRecord> recs = Scan(text, &end);
  ASSERT_EQ(recs.size(), 301u);
  EXPECT_EQ(recs[255].Zone, 255);
  EXPECT_EQ(recs[300].Zone, 255);
  EXPECT_EQ(recs[300].Net, 300);
  EXPECT_EQ(end.walk.zone, 255);
}

TEST_F(ScanTest, JunkNeverStopsTheScan) {
  std::string junk;
  for (int i = 0; i < 20000; ++i) junk += static_cast<char>((i * 7919) % 256);
  std::string text = junk + "\r\n" + std::string(10 * 1024 * 1024, ',') + "\r\nZone,1,a,b,c,1-1,\r\n";
  ScanState end;
  std::vector<IndexRecord> recs = Scan(text, &end);
  // The junk holds Ctrl-Z bytes, so the scan ends early at the first of them.
  std::size_t ctrl_z = text.find('\x1a');
  ASSERT_NE(ctrl_z, std::string::npos);
  EXPECT_EQ(end.offset, static_cast<int64_t>(ctrl_z));
  // Without Ctrl-Z, the 10 MB line is passed over whole.
  for (char& c : junk)
    if (c == '\x1a') c = 'z';
  text = junk + "\r\n" + std::string(10 * 1024 * 1024, ',') + "\r\nZone,1,a,b,c,1-1,\r\n";
  recs = Scan(text, &end);
  EXPECT_EQ(end.offset, static_cast<int64_t>(text.size()));
  ASSERT_GE(recs.size(), 2u);
  EXPECT_EQ(recs.back().LineOffset, text.size() - 19);
  EXPECT_EQ(recs.back().Type, kZoneEntry);
}

// Keyword and number are taken upper-cased through the national table, which
// turns some characters from 128 up into plain letters: o with a circumflex
// (code 147) becomes O, a with a circumflex (code 131) becomes the
// hexadecimal digit A.
TEST_F(ScanTest, KeywordAndNumberSeeTheNationalUpperCase) {
  std::vector<IndexRecord> recs = Scan(
      "Z\x93NE,1,z,x,y,1-1,\r\n"  // ZONE
      "H\x93ST,$1\x83,h,x,y,1-1,\r\n"  // HOST, net $1A
      ",$\x83,n,x,y,1-1,\r\n"  // node $A
      ",1\x83,n,x,y,1-1,\r\n");  // 1A is no decimal number: no record
  EXPECT_EQ(recs, (std::vector<IndexRecord>{{0, 0, 0, 0, 0, 123},
                                            {1, 1, 0, 0, 0, 50},
                                            {1, 0x1A, 0, 2, 19, 50},
                                            {1, 0x1A, 0xA, 4, 40, 50}}));
}

// The number field converts as ParseNumber does, of which the low 16 bits
// count: leading zeros, signs, hexadecimal, the 32-bit limit.
TEST_F(ScanTest, NodeNumbersKeepTheirLow16Bits) {
  struct Case {
    const char* number;
    int node;  // -1: no record
  } cases[] = {
      {"0", 0},           {"007", 7},          {"999999999", 51711},  {"65537", 1},
      {"2147483647", 65535}, {"2147483648", -1}, {"+5", 5},            {"-1", 65535},
      {"$10", 16},        {"1 2", -1},         {"12a", -1},
  };
  for (const Case& c : cases) {
    std::vector<IndexRecord> recs = Scan(std::string(",") + c.number + ",n,x,y,1-1,\r\n");
    if (c.node < 0) {
      EXPECT_EQ(recs.size(), 1u) << c.number;
    } else {
      ASSERT_EQ(recs.size(), 2u) << c.number;
      EXPECT_EQ(recs[1].Node, c.node) << c.number;
    }
  }
}

}  // namespace
}  // namespace kelmorn
