// Large blocks of memory straight from the system (anonymous mappings),
// given back to it whole when the block goes: a block freed in the middle
// of a run lowers the process's memory at once, which a block from the heap
// does not promise. A block may be only reserved: its pages then take
// memory only once they are written.
#ifndef PLATFORM_PAGEMEM_H_
#define PLATFORM_PAGEMEM_H_

#include <cstddef>

namespace platform {

class PageBlock {
 public:
  PageBlock() = default;
  PageBlock(PageBlock&& other) noexcept;
  PageBlock& operator=(PageBlock&& other) noexcept;
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;
  ~PageBlock();

  unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // Gives the memory back now; the block is empty afterwards.
  void Release();
  // Gives back the whole pages past the first bytes of the block, which
  // stays as large (those pages read as zero if touched again).
  void ReleaseAfter(std::size_t bytes);

 private:
  friend bool MapPages(std::size_t bytes, bool reserve_only, PageBlock* block);
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Maps bytes of zeroed memory into *block; false when the system refuses.
// reserve_only: no swap space is set aside for it (MAP_NORESERVE), for a
// block sized for the worst case of which only a part is written. A large
// block that is not only reserved comes in huge pages where the system
// gives them on request.
bool MapPages(std::size_t bytes, bool reserve_only, PageBlock* block);

// Asks for the whole huge pages within [p, p + bytes) of memory already
// had (from the heap, say) to come as huge pages when first touched, where
// the system gives them on request: fewer page faults for a large buffer
// about to be written.
void AdviseHugePages(void* p, std::size_t bytes);

}  // namespace platform

#endif  // PLATFORM_PAGEMEM_H_
