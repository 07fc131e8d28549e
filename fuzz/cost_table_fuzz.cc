// Fuzz target: the cost table reader and LookupCost. The input is a cost
// file, then a NUL byte and phone numbers, one a line. The table read from
// the file must equal the one parsed from the same bytes, hold distinct
// prefixes in text order and no more than it may; every answer of
// LookupCost must be the cost of the longest prefix the number begins with
// (found here by trying every entry) or the fall-back, the entry MatchCost
// names, and the same with the memo as without it; so for the board's
// country 1 and for the one the first phone number begins with (its digits
// before the first "-", where they make a calling code; else 31), whose
// numbers take the first fall-back.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "formats/cost_table.h"
#include "platform/text.h"

namespace {

bool SameTable(const formats::CostTable& a, const formats::CostTable& b) {
  if (a.Count != b.Count || a.DefaultOneDash != b.DefaultOneDash || a.DefaultOther != b.DefaultOther)
    return false;
  for (int i = 0; i < a.Count; ++i)
    if (a.Prefix[i] != b.Prefix[i] || a.PrefixCost[i] != b.PrefixCost[i]) return false;
  return true;
}

void CheckTable(const formats::CostTable& t) {
  FUZZ_CHECK(t.Count <= formats::kMaxPrefixes);
  for (int i = 0; i < t.Count; ++i) {
    FUZZ_CHECK(!t.Prefix[i].empty() && t.Prefix[i].size() <= formats::kPrefixWidth);
    if (i > 0) FUZZ_CHECK(platform::TextLess(t.Prefix[i - 1], t.Prefix[i]));
  }
}

// The entry of the longest prefix phone begins with, or -1.
int LongestPrefix(const formats::CostTable& t, std::string_view phone) {
  int best = -1;
  for (int i = 0; i < t.Count; ++i)
    if (phone.substr(0, t.Prefix[i].size()) == t.Prefix[i] &&
        (best < 0 || t.Prefix[i].size() > t.Prefix[best].size()))
      best = i;
  return best;
}

// Whether phone begins with the calling code as text, then "-".
bool BeginsWithCode(std::string_view phone, uint16_t country) {
  const std::string code = std::to_string(country) + "-";
  return phone.substr(0, code.size()) == code;
}

// The country the input asks for: the first phone number's digits before
// its first "-".
uint16_t CountryOf(std::string_view phones) {
  uint16_t country = 31;
  const std::size_t dash = phones.find('-');
  if (dash != std::string_view::npos) formats::ParseCountry(phones.substr(0, dash), &country);
  return country;
}

void CheckLookups(const formats::CostTable& parsed, std::string_view phones) {
  formats::CostMemo memo;
  std::size_t at = 0;
  while (at <= phones.size()) {
    std::size_t end = phones.find('\n', at);
    if (end == std::string_view::npos) end = phones.size();
    std::string_view phone = phones.substr(at, end - at);
    uint16_t cost = formats::LookupCost(parsed, phone);
    const int entry = LongestPrefix(parsed, phone);
    const bool home = BeginsWithCode(phone, parsed.country);
    const auto fall_back = static_cast<uint16_t>(home ? parsed.DefaultOneDash : parsed.DefaultOther);
    FUZZ_CHECK(cost == (entry >= 0 ? parsed.PrefixCost[entry] : fall_back));
    formats::CostMatch match = formats::MatchCost(parsed, phone);
    FUZZ_CHECK(match.entry == entry && match.cost == cost && (entry >= 0 || match.one_dash == home));
    FUZZ_CHECK(formats::LookupCost(parsed, phone, memo) == cost);
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view file = input.substr(0, nul);
  const std::string_view phones = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  formats::CostTable parsed;
  formats::ParseCostBytes(file.data(), file.size() < formats::kCostFileBuffer ? file.size() : formats::kCostFileBuffer,
                          parsed);
  CheckTable(parsed);

  const std::string path = fuzz::ScratchDir() + "/PARSELST.CFG";
  fuzz::WriteFile(path, file);
  formats::CostTable read;
  FUZZ_CHECK(formats::ReadCostFile(path, read).code == 0);
  FUZZ_CHECK(SameTable(parsed, read));

  CheckLookups(parsed, phones);
  parsed.country = CountryOf(phones);
  CheckLookups(parsed, phones);
  return 0;
}
