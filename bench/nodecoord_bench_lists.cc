// Writes the inputs of bench/nodecoord_bench.sh into a directory: a large
// nodelist NODELIST.001 of about the given size (zones of regions of nets,
// hubs and nodes) and NODELIST.008, which differs from it in a tenth of its
// lines: one line in twenty changed, one in forty dropped, one in forty
// added, and every 20,000 lines a run of 40 lines moved 2,000 lines on.
// Both carry their CRC and end with a Ctrl-Z.
//
//   nodecoord_bench_lists DIR MEGABYTES
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/nodelist_crc.h"

namespace {

std::string Header(int day, const std::string& body) {
  char line[128];
  std::snprintf(line, sizeof line, ";A Benchmark Nodelist for Friday -- Day number %03d : %05u\r\n", day,
                static_cast<unsigned>(formats::Crc16Update(0, body)));
  return line;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The lines of the old list, about target bytes.
std::vector<std::string> OldLines(std::size_t target) {
  std::vector<std::string> lines;
  std::size_t size = 0;
  char line[192];
  auto add = [&](int n) {
    lines.emplace_back(line, static_cast<std::size_t>(n));
    size += static_cast<std::size_t>(n) + 2;
  };
  for (int zone = 1; size < target; ++zone) {
    add(std::snprintf(line, sizeof line, "Zone,%d,Zone_%d_Gate,Somewhere,Zone_Coordinator,%d-800-555-0000,9600,CM",
                      zone, zone, zone));
    for (int region = 1; region <= 40 && size < target; ++region) {
      add(std::snprintf(line, sizeof line, "Region,%d,Region_%d,Somewhere,Regional_Coordinator,%d-%d-555-0000,9600,CM",
                        zone * 100 + region, region, zone, region));
      for (int net = 1; net <= 30 && size < target; ++net) {
        const int netno = region * 100 + net;
        add(std::snprintf(line, sizeof line, ";S Net %d", netno));
        add(std::snprintf(line, sizeof line, "Host,%d,Net_%d_Host,City_%d,Net_Coordinator,%d-%d-555-%04d,9600,CM,XA",
                          netno, netno, net, zone, region, net));
        for (int node = 1; node <= 60 && size < target; ++node)
          add(std::snprintf(line, sizeof line, "%s,%d,BBS_%d_%d_%d,City_%d,Sysop_Name_%d,%d-%d-555-%04d,9600,XA,V32B,V42B",
                            node % 20 == 1 ? "Hub" : node % 7 == 3 ? "Pvt" : "", node, zone, netno, node, net, node,
                            zone, region, node));
      }
    }
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIR MEGABYTES\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<std::string> old_lines = OldLines(std::strtoul(argv[2], nullptr, 10) * 1000 * 1000);
  std::vector<std::string> new_lines;
  new_lines.reserve(old_lines.size() + old_lines.size() / 40);
  for (std::size_t i = 0; i < old_lines.size(); ++i) {
    if (i % 40 == 11) continue;
    new_lines.push_back(i % 20 == 3 ? old_lines[i] + ",CHANGED" : old_lines[i]);
    if (i % 40 == 27) new_lines.push_back(",9999,Added_" + std::to_string(i) + ",Somewhere,New_Sysop,-Unpublished-,300");
  }
  for (std::size_t at = 10000; at + 2040 < new_lines.size(); at += 20000) {
    std::vector<std::string> run(new_lines.begin() + static_cast<long>(at), new_lines.begin() + static_cast<long>(at) + 40);
    new_lines.erase(new_lines.begin() + static_cast<long>(at), new_lines.begin() + static_cast<long>(at) + 40);
    new_lines.insert(new_lines.begin() + static_cast<long>(at) + 2000, run.begin(), run.end());
  }
  std::string old_body, new_body;
  for (const std::string& l : old_lines) old_body += l + "\r\n";
  for (const std::string& l : new_lines) new_body += l + "\r\n";
  if (!Write(dir + "/NODELIST.001", Header(1, old_body) + old_body + "\x1a") ||
      !Write(dir + "/NODELIST.008", Header(8, new_body) + new_body + "\x1a")) {
    std::perror(dir.c_str());
    return 1;
  }
  return 0;
}
