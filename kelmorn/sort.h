// The index sort pass: rewrites the new index (KELMORN.DAT under its
// temporary name) in ascending order of its key (formats/kelmorn_dat.h),
// header first, through the record sort engine. Only a status of 0 leaves it
// completely sorted; after a failure the driver drops it, and KELMORN.DAT
// stays as it was.
#ifndef KELMORN_SORT_H_
#define KELMORN_SORT_H_

#include <cstdint>

#include "kelmorn/progress.h"
#include "platform/dosfile.h"
#include "platform/sortengine.h"

namespace kelmorn {

// Sorts the n records of the index, open as index (the driver's opening,
// positioned anywhere; read a second time through index.path) and written
// back over it, and gives back the engine's sort status. Reports to progress
// the i-th record of n going in as i of 2n, and coming out as n + i of 2n.
platform::SortStatus SortIndex(platform::DosFile& index, int32_t n, const Progress& progress = {});

}  // namespace kelmorn

#endif  // KELMORN_SORT_H_
