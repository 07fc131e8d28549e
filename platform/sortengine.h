// The record sorter: a value the caller makes for one sort of fixed-length
// records by a key of up to eight of their bytes, with its own memory
// budget. The records go in one by one (Add), are sorted (Finish) and come
// back in ascending order of the key (Next). While they fit the budget they
// are sorted in memory by the parallel radix sort (radixsort.h); otherwise
// runs of them, sorted the same way, are written to temporary files of the
// program's own in the work directory (tempfiles.h; named "STEMP" and the
// run's number after the program's prefix, such as
// ".KELMORN-4711-STEMP1-q3ZrTa") and merged back. The sort is stable on both
// paths: records with equal keys come back in the order they went in, so
// the output never depends on the budget. The sorter holds no state beyond
// itself (any number may live at once) and never ends the process; a failed
// run file comes back as a Failure. Its temporary files go when it does,
// and through the clean-up registry should the run end while it lives.
#ifndef PLATFORM_SORTENGINE_H_
#define PLATFORM_SORTENGINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/failure.h"

namespace platform {

// How a sort ended: its own failures beside success. A failed run file is
// kSortTempFile, its Failure telling which file and why.
enum SortStatus : uint8_t {
  kSortOk = 0,
  kSortNoMemory = 1,       // not enough memory
  kSortTempFile = 2,       // creating, writing or reading a temporary file failed
  kSortNoDiskSpace = 3,    // not enough free space in the work directory
};

// The key: up to eight bytes of the record, most significant first, each
// unsigned; records are ordered by the number they form.
struct SortKeyBytes {
  uint8_t count = 0;
  std::array<uint16_t, 8> at{};  // byte positions in the record
};

// The bytes a sorter may hold for records and their working space, unless
// its maker gives another budget.
constexpr std::size_t kDefaultSortMemory = std::size_t{256} << 20;

struct SortSetup {
  uint16_t record_len = 0;
  SortKeyBytes key;                          // no bytes: the records stay in the order they went in
  std::size_t memory = kDefaultSortMemory;   // the budget
  std::string work_dir;                      // for the run files; "": the current directory
  int threads = 1;                           // for the radix sort of the records in memory
};

struct SortState;

// Moved, a sorter takes its records and run files along; the one moved
// from may only be assigned to or dropped.
class Sorter {
 public:
  explicit Sorter(const SortSetup& setup);
  Sorter(Sorter&&) noexcept;
  Sorter& operator=(Sorter&&) noexcept;
  ~Sorter();  // removes the run files still standing

  // Readies the sorter for up to count records: checks that one record's
  // room fits the budget and, when count records will not fit in memory,
  // that the work directory has the free space all the run files will take
  // at once; gets the memory. Gives kSortNoMemory (also for a key of more
  // than eight bytes or one outside the record) or kSortNoDiskSpace, having
  // taken nothing and written nothing, or kSortOk. Once per sorter.
  SortStatus Start(int64_t count);

  // Copies the record in and gives true; false, without taking it, before
  // Start, after Finish, once count records are in, or when the sorter has
  // failed (failure() tells why).
  bool Add(const void* record);

  // Sorts the records added (writing the last run and merging the runs down
  // to one merge when they went to run files) and readies Next. Gives the
  // failure of a run file, also one of Add's; the sorter then gives nothing
  // back.
  Failure Finish();

  // Copies the next record in ascending order to record and gives true;
  // false when all have been given back, before Finish, or when reading a
  // run file failed (failure() then tells why).
  bool Next(void* record);

  // After Finish: true when the records come back from memory, so that
  // Next cannot fail before the last one.
  bool InMemory() const;

  // The first failure of a run file, or none.
  const Failure& failure() const;

 private:
  std::unique_ptr<SortState> state_;
};

}  // namespace platform

#endif  // PLATFORM_SORTENGINE_H_
