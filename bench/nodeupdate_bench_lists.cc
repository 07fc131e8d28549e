// Writes the inputs of bench/nodeupdate_bench.sh into a directory: a large
// nodelist NODELIST.001 of about the given size, the difference file
// NODEDIFF.008 that changes one line in fifty, drops one in a thousand and
// adds one in five thousand, and the list it gives, EXPECTED.008, to check
// the result against. Both lists carry their CRC and end with a Ctrl-Z.
//
//   nodeupdate_bench_lists DIR MEGABYTES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/nodelist_crc.h"

namespace {

std::string NodeLine(long i, const char* what) {
  char line[160];
  std::snprintf(line, sizeof line, ",%ld,%s_Node_%ld,City_%ld,Sysop_%ld,%ld-%ld-555-%04ld,9600,CM,XA,V32B,V42B",
                i % 1000, what, i, i % 977, i, 1 + i % 6, 100 + i % 800, i % 10000);
  return line;
}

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIR MEGABYTES\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::size_t target = std::strtoul(argv[2], nullptr, 10) * 1000 * 1000;
  std::string old_body, new_body, commands;
  long copied = 0;
  auto flush = [&] {
    if (copied > 0) commands += "C" + std::to_string(copied) + "\r\n";
    copied = 0;
  };
  for (long i = 0; old_body.size() < target; ++i) {
    std::string line = NodeLine(i, "Old") + "\r\n";
    old_body += line;
    if (i % 1000 == 999) {
      flush();
      commands += "D1\r\n";
    } else if (i % 50 == 7) {
      flush();
      std::string changed = NodeLine(i, "New") + "\r\n";
      new_body += changed;
      commands += "D1\r\nA1\r\n" + changed;
    } else {
      new_body += line;
      ++copied;
    }
    if (i % 5000 == 4999) {
      flush();
      std::string added = NodeLine(i, "Added") + "\r\n";
      new_body += added;
      commands += "A1\r\n" + added;
    }
  }
  flush();
  const std::string old_header = Header(1, old_body), new_header = Header(8, new_body);
  const std::string diff = old_header + "D1\r\nA1\r\n" + new_header + commands;
  if (!Write(dir + "/NODELIST.001", old_header + old_body + "\x1a") || !Write(dir + "/NODEDIFF.008", diff) ||
      !Write(dir + "/EXPECTED.008", new_header + new_body + "\x1a")) {
    std::perror(dir.c_str());
    return 1;
  }
  return 0;
}
