// nodelookup --stats: what an index holds, counted in one pass over it, and
// nodelookup --cost: which cost-table entry each phone number meets.
#ifndef NODELOOKUP_STATS_H_
#define NODELOOKUP_STATS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/kelmorn_dat.h"
#include "nodelookup/lookup.h"
#include "nodelookup/options.h"
#include "platform/fatal.h"

namespace nodelookup {

struct ZoneCount {
  uint8_t ordinal = 0;
  uint16_t number = 0;  // from its ZONE record; 0 when it has none
  int64_t nets = 0;     // distinct nets (zone, region and host records)
  int64_t nodes = 0;    // hub and node-level records
};

struct IndexStats {
  int64_t records = 0;  // entries, the header not counted
  uint16_t day = 0;
  int64_t kinds[formats::kEntryTypeCount] = {};
  int64_t other_kinds = 0;            // type codes above 7
  std::vector<ZoneCount> zones;       // by ordinal, those that hold records
  std::map<uint16_t, int64_t> costs;  // records by cost
};

// Counts the records; false when a read fails.
bool CountIndex(const formats::IndexFile& index, IndexStats* stats);

int RunStats(const Options& options, Session& s);

// --cost: reads the cost table as KELMORN does and shows, for each phone
// number, the entry that matched (or the fall-back) and the cost.
platform::RunEnd RunCostCheck(const Options& options);

}  // namespace nodelookup

#endif  // NODELOOKUP_STATS_H_
