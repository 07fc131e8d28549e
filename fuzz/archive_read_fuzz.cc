// Fuzz target: the nodelist archive reader. The input is an archive of any
// kind libarchive is asked to read. A refused archive gives no member; a
// taken one no more members than allowed, each a plain NODELIST.nnn or
// NODEDIFF.nnn (never a path) of the limit's size at most; the names read
// alone are the names read with the data; and the member chosen for an
// archive name's two digits is the one member of its kind, of such a day,
// with the very bytes the whole read gives it.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/locate.h"
#include "fuzz/fuzz_support.h"
#include "nodeupdate/archive.h"

namespace {

// Small limits keep each run quick; the code paths are those of the real ones.
constexpr std::size_t kMember = std::size_t{1} << 20;
constexpr std::size_t kTotal = 4 * kMember;

void CheckMembers(const nodeupdate::ArchiveContents& c, std::size_t total_limit) {
  if (!c.error.empty()) {
    FUZZ_CHECK(c.members.empty());
    return;
  }
  FUZZ_CHECK(!c.members.empty() && c.members.size() <= nodeupdate::kMaxMembers);
  std::size_t total = 0;
  for (const nodeupdate::ArchiveMember& m : c.members) {
    FUZZ_CHECK(m.name.find_first_of("/\\") == std::string::npos && m.name.find("..") == std::string::npos);
    FUZZ_CHECK(m.base == formats::kNodelistBaseName || m.base == formats::kNodediffBaseName);
    FUZZ_CHECK(m.day >= 1 && m.day <= 366 && formats::CandidateDay(m.name) == m.day);
    FUZZ_CHECK(m.bytes.size() <= kMember);
    total += m.bytes.size();
  }
  FUZZ_CHECK(total <= total_limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const nodeupdate::ArchiveContents names = nodeupdate::ReadArchive(bytes, false, kMember, kTotal);
  const nodeupdate::ArchiveContents whole = nodeupdate::ReadArchive(bytes, true, kMember, kTotal);
  CheckMembers(names, 0);
  CheckMembers(whole, kTotal);
  if (whole.error.empty()) {
    FUZZ_CHECK(names.error.empty() && names.members.size() == whole.members.size());
    for (std::size_t i = 0; i < names.members.size(); ++i)
      FUZZ_CHECK(names.members[i].name == whole.members[i].name && names.members[i].day == whole.members[i].day);
  }
  for (const char* base : {formats::kNodelistBaseName, formats::kNodediffBaseName}) {
    const nodeupdate::ArchiveMember* only = nullptr;
    int of_base = 0;
    for (const nodeupdate::ArchiveMember& m : names.members)
      if (m.base == base) {
        ++of_base;
        only = &m;
      }
    for (int digits : {only ? only->day % 100 : 0, only ? (only->day + 1) % 100 : 1}) {
      nodeupdate::ArchiveMember got;
      std::string why = nodeupdate::ReadArchiveMember(bytes, base, digits, true, &got, kMember);
      if (!names.error.empty()) {
        FUZZ_CHECK(why == names.error);
        continue;
      }
      const bool eligible = of_base == 1 && only->day % 100 == digits;
      if (!eligible) FUZZ_CHECK(!why.empty());
      if (eligible && whole.error.empty()) FUZZ_CHECK(why.empty());
      if (!why.empty()) continue;
      FUZZ_CHECK(got.name == only->name && got.day == only->day && got.base == base);
      if (whole.error.empty())
        for (const nodeupdate::ArchiveMember& m : whole.members)
          if (m.name == got.name) FUZZ_CHECK(m.bytes == got.bytes);
    }
  }
  return 0;
}
