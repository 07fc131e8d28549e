// The stable parallel radix sort of fixed-length records held in memory: the
// records of a sequence of spans are sorted by a key of up to eight of their
// own bytes, least significant byte first, one counting and one scattering
// step per key byte in which they differ, each step split among threads by
// record ranges. Records with equal keys keep the order of the sequence. A
// sequence already in order by its top key byte is sorted group by group
// (the records of one top byte value each) by the other bytes, without a
// step for the top byte.
#ifndef PLATFORM_RADIXSORT_H_
#define PLATFORM_RADIXSORT_H_

#include <cstddef>
#include <vector>

#include "platform/sortengine.h"

namespace platform {

// Records in memory, taken in the order of the spans as one sequence.
struct RecordSpan {
  const unsigned char* data = nullptr;
  std::size_t count = 0;
};

// Told after each finished step: done of total steps (total at least 1);
// and once the spans are read for the last time, so that their memory can
// go before the second buffer is touched.
struct RadixProgress {
  void (*step)(void* context, int done, int total) = nullptr;
  void (*spans_read)(void* context) = nullptr;
  void* context = nullptr;
};

// Sorts the records of in by the key bytes (most significant first, as the
// sorter takes them) into one of the buffers a and b, each room for all the
// records, and gives the one that holds the result. a lies apart from the
// spans; b may be the memory of the spans themselves, as it is written only
// after they have been read for the last time (the sorter sorts a run in its
// own buffer so). threads: at least 1; more than the records justify are
// not started.
unsigned char* RadixSortRecords(const std::vector<RecordSpan>& in, std::size_t record_len,
                                const SortKeyBytes& key, unsigned char* a, unsigned char* b, int threads,
                                const RadixProgress& progress = {});

}  // namespace platform

#endif  // PLATFORM_RADIXSORT_H_
