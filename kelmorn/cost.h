// The cost table: dial prefixes with their costs and the two fall-back
// costs, read once from a cost file in the ParseLst block format (a COST
// line, prefix and cost lines, an END line), sorted by prefix, and asked for
// the cost of every index record's phone number.
#ifndef KELMORN_COST_H_
#define KELMORN_COST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelmorn {

inline constexpr int kMaxPrefixes = 1024;
inline constexpr std::size_t kPrefixWidth = 15;
// Only this much of a cost file is read.
inline constexpr std::size_t kCostFileBuffer = 64000;

struct CostTable {
  // Set by a COST line only; a file without one leaves them as they were.
  int16_t DefaultOneDash = 0;
  int16_t DefaultOther = 0;
  uint16_t Count = 0;
  std::array<std::string, kMaxPrefixes> Prefix;  // entries 0..Count-1
  std::array<uint16_t, kMaxPrefixes> PrefixCost{};
};

// Empties the table, reads the file's first 64000 bytes (read-only; a file
// that cannot be opened or read gives an empty table), fills and sorts the
// table. Shows the "Reading Cost Control File" box while it works.
void ReadCostFile(const std::string& name, CostTable& table);

// The line handling of ReadCostFile over bytes already read, then the sort.
// Count is emptied first; the defaults change only at a COST line.
void ParseCostBytes(const char* bytes, std::size_t n, CostTable& table);

// Exchange sort by prefix in text order; equal prefixes keep the order the
// exchange gives them.
void SortCostTable(CostTable& table);

// The cost for a phone number by the table's probe sequence, else the
// fall-back for "1-" numbers or for all others.
uint16_t LookupCost(const CostTable& table, std::string_view phone);

// The last answer of LookupCost, kept by a caller that asks for many phone
// numbers in a row. The answer depends only on as many leading characters
// of the phone number as the longest prefix of the table has (at least the
// two of the fall-back test), so a number that begins the same gets it again.
struct CostMemo {
  const CostTable* table = nullptr;  // the table the memo was made for
  std::size_t reach = 0;             // leading characters that decide the answer
  std::size_t length = 0;            // of the last phone number's leading characters
  std::array<char, kPrefixWidth> key{};
  uint16_t cost = 0;
};

// LookupCost, answered from memo when the phone number begins as the last one.
uint16_t LookupCost(const CostTable& table, std::string_view phone, CostMemo& memo);

}  // namespace kelmorn

#endif  // KELMORN_COST_H_
