// The record sort engine: sorts a given number of fixed-length records that
// the caller hands over one by one (AcceptRecord) and takes back in ascending
// order (NextRecord), all inside one call of RunSort. While the records fit
// the memory budget they are sorted in memory; otherwise sorted runs are
// written to temporary files of the program's own in the work directory
// (tempfiles.h; named "STEMP" and the run's number after the program's
// prefix, such as ".KELMORN-4711-STEMP1-q3ZrTa") and merged back. Every
// temporary file is removed before RunSort returns, on failure too, and
// through the clean-up registry should the run end while the records are
// being given back.
#ifndef PLATFORM_SORTENGINE_H_
#define PLATFORM_SORTENGINE_H_

#include <cstddef>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The status RunSort gives back.
enum SortStatus : uint8_t {
  kSortOk = 0,
  kSortNoMemory = 1,       // not enough memory
  kSortTempFile = 2,       // creating, writing or reading a temporary file failed
  kSortNoDiskSpace = 3,    // not enough free space in the work directory
};

// True when x sorts before y.
using SortLess = bool (*)(const void* x, const void* y);
// Optional fast path: the key as up to eight bytes of the record, most
// significant first, each unsigned; the number they form must order the
// records exactly as less does. The engine then sorts by those bytes alone.
// No bytes (count 0), or a position outside the record: less alone.
struct SortKeyBytes {
  uint8_t count = 0;
  std::array<uint16_t, 8> at{};  // byte positions in the record
};

// Sorts up to count records of record_len bytes. Checks its memory and, when
// the records will not fit in memory, the free space in work_dir (empty: the
// current directory) for all the run files will take at once, before calling
// anything; a failed check gives 1 or 3.
// Then calls input once (which hands records over with AcceptRecord), sorts,
// and, when nothing failed and at least one record was taken, calls output
// once (which takes them back with NextRecord). The sort is stable: records
// that compare equal (by the key bytes, or by less when there are none) come
// back in the order they were handed over, in memory and through run files
// alike, so that the output never depends on the memory budget. One sort at
// a time: a RunSort called from inside another gives 1.
SortStatus RunSort(int32_t count, uint16_t record_len, const std::string& work_dir,
                   const std::function<void()>& input, SortLess less,
                   const std::function<void()>& output, const SortKeyBytes& key_bytes = {});

// Copies the record and gives true; false, without taking it, when the engine
// has failed, has already taken count records, or is not inside input.
bool AcceptRecord(const void* record);

// Copies the next record in ascending order to record and gives true; false
// when all have been given back, when the engine has failed, or outside output.
bool NextRecord(void* record);

// Inside output: true when the records come back from memory, so that
// NextRecord cannot fail before it has given back the last one; false when
// they come from run files (or outside output).
bool SortInMemory();

// The bytes the engine may hold for records and their working space.
constexpr std::size_t kDefaultSortMemory = std::size_t{256} << 20;
void SetSortMemoryBudget(std::size_t bytes);
std::size_t SortMemoryBudget();

}  // namespace platform

#endif  // PLATFORM_SORTENGINE_H_
