// The sort of scanned records by their nets. A nodelist lists each net as
// one block of lines, its nodes mostly in ascending order, so the scanned
// records fall into few runs of one zone and net each. Ordering the runs by
// zone and net, and within a zone and net the records by node (in the
// nodelist's order where nodes are equal), gives the same order as the
// stable radix sort, without moving the records at all where the runs of a
// net already stand in node order: they are written to the index straight
// from the scan's memory. Records whose runs are too short to be worth it
// (the mark of a list in no order) are left to the radix sort.
#ifndef KELMORN_NETRUNS_H_
#define KELMORN_NETRUNS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/kelmorn_dat.h"
#include "platform/radixsort.h"

namespace kelmorn {

// A run: records next to each other in one span with the same zone and net.
struct NetRun {
  const unsigned char* data = nullptr;
  uint32_t count = 0;
  uint32_t key = 0;  // zone << 16 | net
  uint16_t first_node = 0, last_node = 0;
  uint16_t span = 0;     // the span it lies in (of at most 65536)
  bool in_order = true;  // the nodes never go down within the run
};

// Fewer records a run than this on average: the radix sort is taken.
inline constexpr std::size_t kMinRecordsPerRun = 8;

// The runs of the sequence of spans, in sequence order, found on up to
// threads threads; false (and *runs empty) when they would be more than the
// records over min_per_run, or the spans more than 65536.
bool FindNetRuns(const std::vector<platform::RecordSpan>& spans, int threads, std::vector<NetRun>* runs,
                 std::size_t min_per_run = kMinRecordsPerRun);

// Puts the runs in the order of their keys, those of one key in sequence
// order.
void OrderNetRuns(std::vector<NetRun>* runs);

// Calls put(data, count, lasting, runs_done) with the records in sorted
// order, piece by piece: the runs ordered by OrderNetRuns as they are where
// the runs of a key stand in node order one after the other (lasting: the
// spans' memory), else that key's records copied and sorted by node
// (stably) into memory held only until the next call. runs_done: the runs
// (of the order given) whose records are all put with this piece.
template <typename Put>
void PutSortedRuns(const std::vector<NetRun>& runs, Put put);

// The records of the runs of one key, [first, last), in node order, stably,
// into out; the memory is kept from one key to the next.
struct KeySortScratch {
  std::vector<unsigned char> in, out;
  std::vector<uint64_t> order;
};
void SortKeyRecords(const NetRun* first, const NetRun* last, KeySortScratch* scratch);

// Whether the runs of one key, [first, last), taken one after the other,
// stand in node order.
bool KeyInNodeOrder(const NetRun* first, const NetRun* last);

template <typename Put>
void PutSortedRuns(const std::vector<NetRun>& runs, Put put) {
  KeySortScratch scratch;
  for (std::size_t i = 0; i < runs.size();) {
    std::size_t j = i + 1;
    while (j < runs.size() && runs[j].key == runs[i].key) ++j;
    if (KeyInNodeOrder(&runs[i], &runs[j])) {
      for (std::size_t k = i; k < j; ++k) put(runs[k].data, static_cast<std::size_t>(runs[k].count), true, k + 1);
    } else {
      SortKeyRecords(&runs[i], &runs[j], &scratch);
      put(static_cast<const unsigned char*>(scratch.out.data()), scratch.out.size() / formats::kIndexRecordSize, false, j);
    }
    i = j;
  }
}

}  // namespace kelmorn

#endif  // KELMORN_NETRUNS_H_
