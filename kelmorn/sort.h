// The index sort pass: rewrites the new index (KELMORN.DAT under its
// temporary name) in ascending order of its key (formats/kelmorn_dat.h),
// header first, through a record sorter of its own (platform/sortengine.h)
// with the memory budget the driver gives. Only a status of 0 leaves it
// completely sorted; after a failure the driver drops it, and KELMORN.DAT
// stays as it was. Records scanned into memory are instead sorted there by
// the same radix sort, stably (equal keys in nodelist order, as the sorter
// leaves them at every budget), and written to the new index once. Nothing
// here ends the run: a failed operation on the index comes back as a
// Failure for the driver to end it with.
#ifndef KELMORN_SORT_H_
#define KELMORN_SORT_H_

#include <cstddef>
#include <cstdint>

#include "kelmorn/chunkscan.h"
#include "kelmorn/progress.h"
#include "platform/dosfile.h"
#include "platform/failure.h"
#include "platform/sortengine.h"

namespace kelmorn {

// The sorter the pass makes: its memory budget and the threads of its radix
// sort.
struct SortPassSetup {
  std::size_t memory = platform::kDefaultSortMemory;
  int threads = 1;
};

// What a pass gives back. status: the sort's own outcome, which the driver
// shows in its error box (kSortTempFile with the run file's failure in
// run_file). index: reading or writing the index itself failed, which ends
// the run with its "Runtime error" line; status is then kSortOk.
struct SortPassResult {
  platform::SortStatus status = platform::kSortOk;
  platform::Failure run_file;
  platform::Failure index;
};

// Sorts the n records of the index, open as index (the driver's opening,
// positioned anywhere; read a second time through index.path) and written
// back over it. Reports to progress the i-th record of n going in as i of
// 2n, and coming out as n + i of 2n.
SortPassResult SortIndex(platform::DosFile& index, int32_t n, const SortPassSetup& setup,
                         const Progress& progress = {});

// Sorts the scanned records on up to threads threads and writes them to
// index (just created, empty). Reports to progress as SortIndex does: the
// sort's steps as the first half of 2n, the records written as the second.
// Frees the scanned records' memory on the way. kSortNoMemory, with nothing
// written and scanned untouched, when the memory for the sort cannot be had.
SortPassResult SortIndexInMemory(ScannedIndex& scanned, platform::DosFile& index, int threads,
                                 const Progress& progress = {});

// Writes the scanned records to index as they stand, in nodelist order.
platform::Failure WriteScannedIndex(const ScannedIndex& scanned, platform::DosFile& index);

}  // namespace kelmorn

#endif  // KELMORN_SORT_H_
