// Fuzz target: the cost table reader and LookupCost. The input is a cost
// file, then a NUL byte and phone numbers, one a line. The table read from
// the file must equal the one parsed from the same bytes, be sorted and hold
// no more than it may; every answer of LookupCost must be the cost of a
// prefix the number begins with or the fall-back, and the same with the
// memo as without it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kelmorn/cost.h"
#include "platform/text.h"

namespace {

bool SameTable(const kelmorn::CostTable& a, const kelmorn::CostTable& b) {
  if (a.Count != b.Count || a.DefaultOneDash != b.DefaultOneDash || a.DefaultOther != b.DefaultOther)
    return false;
  for (int i = 0; i < a.Count; ++i)
    if (a.Prefix[i] != b.Prefix[i] || a.PrefixCost[i] != b.PrefixCost[i]) return false;
  return true;
}

void CheckTable(const kelmorn::CostTable& t) {
  FUZZ_CHECK(t.Count <= kelmorn::kMaxPrefixes);
  for (int i = 0; i < t.Count; ++i) {
    FUZZ_CHECK(!t.Prefix[i].empty() && t.Prefix[i].size() <= kelmorn::kPrefixWidth);
    if (i > 0) FUZZ_CHECK(!platform::TextLess(t.Prefix[i], t.Prefix[i - 1]));
  }
}

bool IsAnswer(const kelmorn::CostTable& t, std::string_view phone, uint16_t cost) {
  for (int i = 0; i < t.Count; ++i)
    if (t.PrefixCost[i] == cost && phone.substr(0, t.Prefix[i].size()) == t.Prefix[i]) return true;
  bool one_dash = phone.size() >= 2 && phone[0] == '1' && phone[1] == '-';
  return cost == static_cast<uint16_t>(one_dash ? t.DefaultOneDash : t.DefaultOther);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view file = input.substr(0, nul);
  const std::string_view phones = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  kelmorn::CostTable parsed;
  kelmorn::ParseCostBytes(file.data(), file.size() < kelmorn::kCostFileBuffer ? file.size() : kelmorn::kCostFileBuffer,
                          parsed);
  CheckTable(parsed);

  const std::string path = fuzz::ScratchDir() + "/PARSELST.CFG";
  fuzz::WriteFile(path, file);
  kelmorn::CostTable read;
  kelmorn::ReadCostFile(path, read);
  FUZZ_CHECK(SameTable(parsed, read));

  kelmorn::CostMemo memo;
  std::size_t at = 0;
  while (at <= phones.size()) {
    std::size_t end = phones.find('\n', at);
    if (end == std::string_view::npos) end = phones.size();
    std::string_view phone = phones.substr(at, end - at);
    uint16_t cost = kelmorn::LookupCost(parsed, phone);
    FUZZ_CHECK(IsAnswer(parsed, phone, cost));
    FUZZ_CHECK(kelmorn::LookupCost(parsed, phone, memo) == cost);
    at = end + 1;
  }
  return 0;
}
