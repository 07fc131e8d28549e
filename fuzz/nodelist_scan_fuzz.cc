// Fuzz target: the nodelist scan. The input is a raw nodelist; it is scanned
// into an index three times: as it is, behind a comment line that brings it
// to the edge of the text file's read buffer (the records must be the same,
// their line offsets moved by the comment's length), and with a zone and net
// selection (the records must be those of the first scan in that selection).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "formats/cost_table.h"
#include "formats/kelmorn_dat.h"
#include "kelmorn/index.h"
#include "kelmorn/select.h"
#include "platform/textfile.h"

namespace {

// A small cost table of the kind the sample board has.
constexpr char kCostText[] = "COST 50 300\r\n1-213 10\r\n1-619 25\r\n49-30 120\r\n31- 150\r\nEND\r\n";
// The text file's read buffer, whose edge the second scan puts the input at.
constexpr std::size_t kReadBuffer = 64 * 1024;

struct Scan {
  std::vector<formats::IndexRecord> records;
};

Scan ScanBytes(const std::string& nodelist, const formats::CostTable& costs, const kelmorn::ZoneList& zones,
               const kelmorn::NetList& nets) {
  const std::string& dir = fuzz::ScratchDir();
  const std::string list_path = dir + "/NODELIST.045";
  const std::string index_path = dir + "/KELMORN.DAT";
  fuzz::WriteFile(list_path, nodelist);

  platform::TextFile text;
  FUZZ_CHECK(!platform::OpenText(list_path, &text, /*lf_ends_line=*/true));
  platform::DosFile index;
  index.fd = open(index_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  index.path = index_path;
  FUZZ_CHECK(index.fd >= 0);

  kelmorn::IndexWriter out;
  out.file = &index;
  kelmorn::WriteIndexHeader(out, list_path);
  kelmorn::ScanState state;
  kelmorn::ScanContext ctx{zones, nets, costs, out, state};
  kelmorn::ScanNodelist(ctx, text, static_cast<int64_t>(nodelist.size()));
  kelmorn::FlushIndex(out);
  FUZZ_CHECK(!out.failure);
  FUZZ_CHECK(!text.failure && !platform::CloseText(text));
  platform::CloseQuiet(index);

  std::string bytes = fuzz::ReadFile(index_path);
  FUZZ_CHECK(bytes.size() == static_cast<std::size_t>(out.written) * formats::kIndexRecordSize);
  Scan scan;
  for (std::size_t at = 0; at < bytes.size(); at += formats::kIndexRecordSize)
    scan.records.push_back(formats::DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
  FUZZ_CHECK(!scan.records.empty());
  FUZZ_CHECK(scan.records[0] == formats::HeaderRecord(45));  // the day of NODELIST.045
  return scan;
}

// Every entry record points at the start of a line that is not a comment,
// the records in the order of their lines.
void CheckRecords(const Scan& scan, const std::string& nodelist) {
  uint32_t last = 0;
  for (std::size_t i = 1; i < scan.records.size(); ++i) {
    const formats::IndexRecord& r = scan.records[i];
    FUZZ_CHECK(r.Type <= formats::kDownEntry);
    FUZZ_CHECK(r.LineOffset < nodelist.size());
    FUZZ_CHECK(r.LineOffset >= last);
    last = r.LineOffset;
    char before = r.LineOffset == 0 ? '\n' : nodelist[r.LineOffset - 1];
    FUZZ_CHECK(before == '\r' || before == '\n');
    char first = nodelist[r.LineOffset];
    FUZZ_CHECK(first != ';' && first != '\r' && first != '\n' && first != '\x1a');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const formats::CostTable costs = [] {
    formats::CostTable t;
    formats::ParseCostBytes(kCostText, sizeof kCostText - 1, t);
    return t;
  }();
  const std::string nodelist(reinterpret_cast<const char*>(data), size);
  const kelmorn::ZoneList all_zones;
  const kelmorn::NetList all_nets;
  Scan plain = ScanBytes(nodelist, costs, all_zones, all_nets);
  CheckRecords(plain, nodelist);

  // A comment line that ends a few bytes before the read buffer's edge.
  std::size_t lead = kReadBuffer - 1 - (size % 61);
  std::string comment = ";" + std::string(lead - 3, 'x') + "\r\n";
  Scan shifted = ScanBytes(comment + nodelist, costs, all_zones, all_nets);
  FUZZ_CHECK(shifted.records.size() == plain.records.size());
  for (std::size_t i = 1; i < plain.records.size(); ++i) {
    formats::IndexRecord moved = plain.records[i];
    moved.LineOffset += static_cast<uint32_t>(comment.size());
    FUZZ_CHECK(shifted.records[i] == moved);
  }

  kelmorn::ZoneList zones;
  kelmorn::NetList nets;
  kelmorn::AddZoneSwitch(zones, "/ZONE=1,2");
  kelmorn::AddNetSwitch(nets, "/NET=100-199,2201");
  Scan chosen = ScanBytes(nodelist, costs, zones, nets);
  std::vector<formats::IndexRecord> expected{plain.records[0]};
  for (std::size_t i = 1; i < plain.records.size(); ++i) {
    const formats::IndexRecord& r = plain.records[i];
    if (kelmorn::ZoneSelected(zones, r.Zone) && kelmorn::NetSelected(nets, r.Net)) expected.push_back(r);
  }
  FUZZ_CHECK(chosen.records == expected);
  return 0;
}
