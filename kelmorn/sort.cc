#include "kelmorn/sort.h"

#include <cstddef>
#include <vector>

#include "formats/kelmorn_dat.h"
#include "kelmorn/screen.h"
#include "platform/fatal.h"
#include "platform/sortengine.h"

namespace kelmorn {

namespace {

constexpr std::size_t kRecordLen = formats::kIndexRecordSize;
// FeedRecords reads the index this many records at a time.
constexpr std::size_t kInputBlock = 1024;
// The sorted records are gathered and copied back this many at a time.
constexpr std::size_t kOutputBlock = 16 * 1024;

// Where the sorted records wait until the engine has given back every one.
constexpr char kSortedName[] = "KELMORN.TMP";

struct SortPass {
  platform::DosFile* index = nullptr;  // the driver's opening
  int32_t n = 0;
  int32_t fed = 0;
  int32_t collected = 0;
  platform::DosFile sorted;  // the file of sorted records, once created
  std::vector<unsigned char> block;
};

int32_t Total(const SortPass& p) { return static_cast<int32_t>(2 * static_cast<int64_t>(p.n)); }

void FeedRecords(SortPass& p) {
  platform::DosFile in;
  int rc = platform::OpenForRead(formats::kIndexFileName, &in);
  if (rc != 0) platform::RuntimeError(rc, std::string("cannot open ") + formats::kIndexFileName);
  p.block.resize(kInputBlock * kRecordLen);
  for (;;) {
    std::size_t got = platform::ReadOrDie(in, p.block.data(), p.block.size()) / kRecordLen;
    for (std::size_t i = 0; i < got; ++i) {
      ++p.fed;
      UpdateProgress(p.fed, Total(p));
      if (!platform::AcceptRecord(p.block.data() + i * kRecordLen)) {
        platform::CloseOrDie(in);
        return;
      }
    }
    if (got != kInputBlock) break;
  }
  platform::CloseOrDie(in);
}

// Takes the sorted records back. From memory the engine cannot fail on the
// way, so they go straight over the driver's opening from its start; from run
// files it can, so they wait in the file of sorted records and the index is
// rewritten only once all of them have come back (CopySorted).
void CollectRecords(SortPass& p) {
  platform::DosFile* to = p.index;
  if (platform::SortInMemory()) {
    platform::SeekOrDie(*p.index, 0);
  } else {
    int rc = platform::CreateFile(kSortedName, &p.sorted);
    if (rc != 0) platform::RuntimeError(rc, std::string("cannot create ") + kSortedName);
    platform::RemoveAtExit(p.sorted.path);
    to = &p.sorted;
  }
  p.block.resize(kOutputBlock * kRecordLen);
  std::size_t in_block = 0;
  while (platform::NextRecord(p.block.data() + in_block * kRecordLen)) {
    ++p.collected;
    UpdateProgress(p.n + p.collected, Total(p));
    if (++in_block == kOutputBlock) {
      platform::WriteOrDie(*to, p.block.data(), in_block * kRecordLen);
      in_block = 0;
    }
  }
  platform::WriteOrDie(*to, p.block.data(), in_block * kRecordLen);
}

// Writes the collected records over the driver's opening from its start.
void CopySorted(SortPass& p) {
  platform::SeekOrDie(p.sorted, 0);
  platform::SeekOrDie(*p.index, 0);
  for (;;) {
    std::size_t got = platform::ReadOrDie(p.sorted, p.block.data(), p.block.size());
    if (got == 0) break;
    platform::WriteOrDie(*p.index, p.block.data(), got);
  }
}

}  // namespace

uint8_t SortIndex(platform::DosFile& index, int32_t n) {
  SortPass p;
  p.index = &index;
  p.n = n;
  platform::SortStatus status = platform::RunSort(
      n, kRecordLen, "", [&p] { FeedRecords(p); }, formats::RecordLess, [&p] { CollectRecords(p); }, formats::kRecordKeyBytes);
  if (p.sorted.fd >= 0) {
    if (status == platform::kSortOk && p.collected == p.fed) CopySorted(p);
    platform::CloseQuiet(p.sorted);
    platform::RemoveTempFile(p.sorted.path);
  }
  return status;
}

}  // namespace kelmorn
