#include "platform/pagemem.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace platform {

PageBlock::PageBlock(PageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

PageBlock::~PageBlock() { Release(); }

void PageBlock::Release() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

void PageBlock::ReleaseAfter(std::size_t bytes) {
  if (data_ == nullptr) return;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t from = (bytes + page - 1) / page * page;
  if (from < size_) madvise(data_ + from, size_ - from, MADV_DONTNEED);
}

namespace {

constexpr std::size_t kHugePageWorthy = std::size_t{4} << 20;

}  // namespace

bool MapPages(std::size_t bytes, bool reserve_only, PageBlock* block) {
  block->Release();
  if (bytes == 0) bytes = 1;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | (reserve_only ? MAP_NORESERVE : 0);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (p == MAP_FAILED) return false;
  // A large block written whole (the sort's buffers, whose records land all
  // over them) is asked for in huge pages where the system has them: fewer
  // page faults and TLB misses. A block only reserved is not, as its last
  // huge page would take memory it does not use.
  if (!reserve_only && bytes >= kHugePageWorthy) madvise(p, bytes, MADV_HUGEPAGE);
  block->data_ = static_cast<unsigned char*>(p);
  block->size_ = bytes;
  return true;
}

void AdviseHugePages(void* p, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (bytes >= kHugePageWorthy && from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace platform
