// The index sort pass: rewrites KELMORN.DAT in ascending order of its key
// (formats/kelmorn_dat.h), header first, through the record sort engine. The file is
// always left whole: completely sorted, or exactly as the scan wrote it.
#ifndef KELMORN_SORT_H_
#define KELMORN_SORT_H_

#include <cstdint>

#include "platform/dosfile.h"

namespace kelmorn {

// Sorts the n records of the index, open as index (the driver's
// opening, positioned anywhere), and gives back the engine's sort status:
// 0 success, 1 not enough memory, 2 a temporary file failed, 3 not enough
// free space in the work directory.
uint8_t SortIndex(platform::DosFile& index, int32_t n);

}  // namespace kelmorn

#endif  // KELMORN_SORT_H_
