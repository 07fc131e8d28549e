// The index sort pass: rewrites the new index (KELMORN.DAT under its
// temporary name) in ascending order of its key (formats/kelmorn_dat.h),
// header first, through the record sort engine. Only a status of 0 leaves it
// completely sorted; after a failure the driver drops it, and KELMORN.DAT
// stays as it was. Records scanned into memory are instead sorted there,
// stably (equal keys in nodelist order, as the engine's in-memory sort
// leaves them), and written to the new index once.
#ifndef KELMORN_SORT_H_
#define KELMORN_SORT_H_

#include <cstdint>

#include "kelmorn/chunkscan.h"
#include "kelmorn/progress.h"
#include "platform/dosfile.h"
#include "platform/sortengine.h"

namespace kelmorn {

// Sorts the n records of the index, open as index (the driver's opening,
// positioned anywhere; read a second time through index.path) and written
// back over it, and gives back the engine's sort status. Reports to progress
// the i-th record of n going in as i of 2n, and coming out as n + i of 2n.
// A failed file operation of the pass stops its records and is given in
// *failure (when given).
platform::SortStatus SortIndex(platform::DosFile& index, int32_t n, const Progress& progress = {},
                               platform::Failure* failure = nullptr);

// Sorts the scanned records on up to threads threads and writes them to
// index (just created, empty). Reports to progress as SortIndex does: the
// sort's steps as the first half of 2n, the records written as the second.
// Frees the scanned records' memory on the way. False, with nothing written
// and scanned untouched, when the memory for the sort cannot be had. A
// failed write stops the writing and is given in *failure (when given).
bool SortIndexInMemory(ScannedIndex& scanned, platform::DosFile& index, int threads, const Progress& progress = {},
                       platform::Failure* failure = nullptr);

// Writes the scanned records to index as they stand, in nodelist order.
platform::Failure WriteScannedIndex(const ScannedIndex& scanned, platform::DosFile& index);

}  // namespace kelmorn

#endif  // KELMORN_SORT_H_
