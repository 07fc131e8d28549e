// What a cost lookup costs: LookupCost on a table of 1,000 prefixes (country
// codes, and area codes under some of them, nested up to four deep), for
// phone numbers that match a long prefix, only a short one, or none, for a
// board in North America (country 1) and one in Luxembourg (352). The memo
// that the scan keeps is left out, so every call searches; BM_LookupCostMemo
// asks through it, the numbers sorted as a nodelist's numbers of one region
// come in a row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/cost_table.h"

namespace {

struct Workload {
  formats::CostTable table;
  std::vector<std::string> phones;
};

const Workload& TableOf1000() {
  static const Workload w = [] {
    Workload w;
    std::string text = "COST 50 300\r\n";
    int entries = 0;
    uint32_t seed = 1;
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7fff;
    };
    for (int country = 1; entries < 1000; ++country) {
      std::string cc = std::to_string(country) + "-";
      text += cc + " " + std::to_string(100 + country % 500) + " ; country\r\n";
      ++entries;
      for (int area = 0; area < 4 && entries < 1000; ++area) {
        std::string ac = cc + std::to_string(200 + area * 111);
        text += ac + "\t" + std::to_string(area * 10) + "\r\n";
        ++entries;
        if (area == 0 && entries < 1000) {
          text += ac + "-5 1\r\n";
          ++entries;
        }
      }
    }
    text += "END\r\n";
    formats::ParseCostBytes(text.data(), text.size(), w.table);
    for (int i = 0; i < 4096; ++i) {
      const std::string& p = w.table.Prefix[next() % w.table.Count];
      switch (i % 4) {
        case 0:  // the entry itself matches
          w.phones.push_back(p + "555-0100");
          break;
        case 1:  // a digit changed after the country code: a shorter prefix
          w.phones.push_back(p.substr(0, p.find('-') + 1) + "999-555-0100");
          break;
        case 2:  // unknown country
          w.phones.push_back("9" + p + "-555");
          break;
        default:
          w.phones.push_back("-Unpublished-");
          break;
      }
    }
    return w;
  }();
  return w;
}

void BM_LookupCost1000(benchmark::State& state) {
  const Workload& w = TableOf1000();
  formats::CostTable table = w.table;
  table.country = static_cast<uint16_t>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formats::LookupCost(table, w.phones[i++ & 4095]));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["entries"] = table.Count;
}
BENCHMARK(BM_LookupCost1000)->Arg(1)->Arg(352);

void BM_LookupCostMemo(benchmark::State& state) {
  const Workload& w = TableOf1000();
  formats::CostTable table = w.table;
  table.country = static_cast<uint16_t>(state.range(0));
  std::vector<std::string> phones = w.phones;
  std::sort(phones.begin(), phones.end());
  formats::CostMemo memo;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formats::LookupCost(table, phones[i++ & 4095], memo));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupCostMemo)->Arg(1)->Arg(352);

}  // namespace

BENCHMARK_MAIN();
