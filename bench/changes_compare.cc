// The comparison of bench/changes_bench.sh alone, in one process: two
// nodelists read into memory once, then compared `runs` times
// (formats::CompareNodelists), the text report made each time; prints the
// median and the fastest of the compares, and of the text, in milliseconds.
//
//   changes_compare OLD NEW [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/nodelist_changes.h"
#include "platform/wholefile.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Milliseconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: changes_compare OLD NEW [runs]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  platform::WholeFile a, b;
  if (platform::ReadWholeFile(argv[1], platform::kNoSizeLimit, &a).fault != platform::WholeFileFault::kNone ||
      platform::ReadWholeFile(argv[2], platform::kNoSizeLimit, &b).fault != platform::WholeFileFault::kNone) {
    std::fprintf(stderr, "changes_compare: cannot read the lists\n");
    return 2;
  }
  std::vector<double> compare, text;
  std::size_t changes = 0, bytes = 0;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const formats::NodelistChanges c = formats::CompareNodelists(a.bytes(), b.bytes());
    const auto t1 = std::chrono::steady_clock::now();
    bytes = formats::ChangeLines(c, argv[1], argv[2]).size();
    const auto t2 = std::chrono::steady_clock::now();
    compare.push_back(Milliseconds(t0, t1));
    text.push_back(Milliseconds(t1, t2));
    changes = c.changes.size();
  }
  std::printf("compare %.2f ms median, %.2f ms fastest; text %.2f ms median (%zu changes, %zu bytes)\n",
              Median(compare), *std::min_element(compare.begin(), compare.end()), Median(text), changes, bytes);
  return 0;
}
