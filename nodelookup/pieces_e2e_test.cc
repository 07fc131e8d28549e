// nodelookup on a list read whole in pieces side by side: every answer the
// pieces make (the searches' tables, the exports) byte for byte the answer
// of one thread, on a generated list large enough to be cut and on the real
// lists where present, with every line end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace nodelookup {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::RunResult;
using platform::testing::WriteBytes;

// A list of a few megabytes: zones, regions, nets, hubs and nodes, with
// system names of every width so that the short table cuts its columns.
std::string GeneratedList(const std::string& eol) {
  std::string out = ";A Generated Nodelist for Friday, January 1, 2027 -- Day number 001 : 00000" + eol;
  for (int zone = 1; zone <= 3; ++zone) {
    out += "Zone," + std::to_string(zone) + ",Zone_" + std::to_string(zone) + ",Somewhere,Zc,-Unpublished-,300,CM" +
           eol;
    for (int region = 1; region <= 4; ++region) {
      out += "Region," + std::to_string(zone * 10 + region) + ",Region,Here,Rc,-Unpublished-,300" + eol;
      for (int net = 1; net <= 25; ++net) {
        out += "Host," + std::to_string(zone * 1000 + region * 100 + net) + ",Net_Host,There,Nc,1-2-3,9600,CM" + eol;
        for (int node = 1; node <= 120; ++node) {
          const std::string kw = node % 40 == 1 ? "Hub" : node % 17 == 0 ? "Pvt" : node % 23 == 0 ? "Down" : "";
          out += kw + "," + std::to_string(node) + ",System_" + std::string(static_cast<std::size_t>(node % 37), 'n') +
                 ",City_" + std::to_string(node % 9) + ",Sysop_Name_" + std::to_string(node) + ",1-555-" +
                 std::to_string(node) + ",33600," + (node % 3 == 0 ? "CM,V42B,IBN:24555" : "XA,V34") +
                 (node % 5 == 0 ? ",U,ENC" : "") + eol;
        }
      }
    }
  }
  return out + "\x1a";
}

class PiecesRun : public ::testing::Test {
 protected:
  RunResult Lookup(const std::vector<std::string>& args, int threads) {
    std::vector<std::string> argv = {NODELOOKUP_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::testing::RunOptions options;
    options.env.push_back({"NODELOOKUP_THREADS", std::to_string(threads)});
    return platform::testing::RunProgram(argv, work_, options);
  }
  // Each answer at 2, 4 and 7 threads as at 1 (at 2 a search of every entry
  // keeps too many of a piece between its walks, and walks it again).
  void SameAtEveryThreadCount(const std::string& list) {
    const std::vector<std::vector<std::string>> asks = {
        {"--find", "sysop_name_7"},    {"--flag", "V42B"},         {"--flag", "ibn:24555", "--long"},
        {"--flag", "ENC", "--json"},   {"--find", "City_3", "3:"}, {"--export", "csv"},
        {"--export", "json"},          {"--export", "csv", "--flag", "XA", "--domain", "fido,net"},
        {"--find", "no such text"},   {"--find", "sysop_name"},   {"--find", "SYSOP", "--long"},
    };
    for (const std::vector<std::string>& ask : asks) {
      std::vector<std::string> args = ask;
      args.insert(args.end(), {"--nodelist", list});
      const RunResult one = Lookup(args, 1);
      for (int threads : {2, 4, 7}) {
        const RunResult many = Lookup(args, threads);
        EXPECT_EQ(many.exit_code, one.exit_code) << list << " " << ask[0] << " " << ask[1] << " at " << threads;
        EXPECT_EQ(many.out, one.out) << list << " " << ask[0] << " " << ask[1] << " at " << threads;
        EXPECT_EQ(many.err, one.err) << list << " " << ask[0] << " " << ask[1] << " at " << threads;
      }
    }
  }

  platform::testing::ScratchDir scratch_{"nodelookup_pieces_test"};
  fs::path work_ = scratch_.root;
};

TEST_F(PiecesRun, GeneratedListsGiveTheAnswersOfOneThread) {
  for (const char* eol : {"\r\n", "\n"}) {
    const std::string list = GeneratedList(eol);
    ASSERT_GT(list.size(), std::size_t{2} << 20);  // cut into pieces from four threads on
    WriteBytes(work_ / "GEN.001", list);
    SameAtEveryThreadCount("GEN.001");
  }
}

TEST_F(PiecesRun, RealListsGiveTheAnswersOfOneThread) {
  const fs::path data = SHARED_DATA_DIR;
  const fs::path list = data / "nodelists" / "spool-fidonet-nodepatch" / "nodelist.362";
  if (!fs::exists(list)) GTEST_SKIP() << "no real nodelists in " << SHARED_DATA_DIR;
  const std::string bytes = ReadBytes(list);
  WriteBytes(work_ / "NODELIST.362", bytes);
  SameAtEveryThreadCount("NODELIST.362");
  std::string lf;
  for (char c : bytes)
    if (c != '\r') lf += c;
  WriteBytes(work_ / "LF.362", lf);
  SameAtEveryThreadCount("LF.362");
}

}  // namespace
}  // namespace nodelookup
