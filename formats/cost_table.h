// The cost table: dial prefixes with their costs and the two fall-back
// costs, read once from a cost file in the ParseLst block format (a COST
// line, prefix and cost lines, an END line; a ";" starts a comment), sorted
// by prefix, and asked for the cost of every index record's phone number:
// the cost of the longest prefix the number begins with, else a fall-back:
// the first COST number for a number of the board's own country (one that
// begins with its calling code and "-"), the second for every other.
// KELMORN costs its index records with it and nodelookup --cost shows which
// entry a phone number meets; both read the same table through this code.
// The cost file is described in docs/cost_file.md.
#ifndef FORMATS_COST_TABLE_H_
#define FORMATS_COST_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace formats {

inline constexpr int kMaxPrefixes = 1024;
inline constexpr std::size_t kPrefixWidth = 15;
// Only this much of a cost file is read.
inline constexpr std::size_t kCostFileBuffer = 64000;
// The fall-backs where no COST line (or no number on it) says otherwise.
inline constexpr int16_t kDefaultOneDashCost = 50;
inline constexpr int16_t kDefaultOtherCost = 300;
// The board's own country calling code where none is given: North America,
// so that the first COST number is for "1-" numbers.
inline constexpr uint16_t kDefaultCountry = 1;
inline constexpr uint16_t kMaxCountry = 999;

struct CostTable {
  int16_t DefaultOneDash = kDefaultOneDashCost;  // no prefix matches a number of the own country
  int16_t DefaultOther = kDefaultOtherCost;      // no prefix matches any other number
  // The board's own calling code (1 to 999): a number that begins with it
  // and "-" takes DefaultOneDash. Set by the program; the readers leave it.
  uint16_t country = kDefaultCountry;
  // Entries 0..Count-1: distinct prefixes in text order; where a prefix
  // stands twice in the file, the first one is kept.
  uint16_t Count = 0;
  std::array<std::string, kMaxPrefixes> Prefix;
  std::array<uint16_t, kMaxPrefixes> PrefixCost{};
  // The entry of the longest other prefix that begins Prefix[i], or -1.
  std::array<int16_t, kMaxPrefixes> Parent{};
};

// Empties the table, reads the file's first 64000 bytes (read-only), fills
// and sorts the table; its country stays as it is. A file that cannot be opened or read leaves the empty
// table with the fall-backs 50 and 300 and gives the failure: "cannot read
// NAME", its DOS error number, and as its reason the DOS wording of the
// number ("File not found").
platform::Failure ReadCostFile(const std::string& name, CostTable& table);

// The line handling of ReadCostFile over bytes already read (a Ctrl-Z ends
// them, the last line needs no line end), then the sort. The table starts
// empty, with the fall-backs 50 and 300; its country stays as it is.
void ParseCostBytes(const char* bytes, std::size_t n, CostTable& table);

// Sorts the entries by prefix in text order, keeps the first of equal
// prefixes (in the order read) and links every entry to its Parent.
void SortCostTable(CostTable& table);

// A country calling code as the sysop writes it: 1 to 3 digits, the first
// not 0 (blanks around it allowed). False, *code untouched, for anything else.
bool ParseCountry(std::string_view text, uint16_t* code);

// Whether phone begins with the country calling code and "-" ("31-478-...").
bool InCountry(std::string_view phone, uint16_t country);

// The cost of the longest prefix that phone begins with, else the fall-back
// for numbers of the table's country or for all others.
uint16_t LookupCost(const CostTable& table, std::string_view phone);

// What LookupCost finds: the entry that matched, or which fall-back.
struct CostMatch {
  int entry = -1;             // the entry's place in the table, -1 for a fall-back
  bool one_dash = false;      // with entry -1: the fall-back of the own country's numbers
  uint16_t cost = 0;
};
CostMatch MatchCost(const CostTable& table, std::string_view phone);

// The last answer of LookupCost, kept by a caller that asks for many phone
// numbers in a row. The answer depends only on as many leading characters
// of the phone number as the longest prefix of the table has (at least the
// calling code and "-" of the fall-back test), so a number that begins the
// same gets it again.
struct CostMemo {
  const CostTable* table = nullptr;  // the table the memo was made for
  uint16_t country = 0;              // and the country it was made for
  std::size_t reach = 0;             // leading characters that decide the answer
  std::size_t length = 0;            // of the last phone number's leading characters
  std::array<char, kPrefixWidth> key{};
  uint16_t cost = 0;
  // The entries whose prefix begins with the byte c: first[c] up to
  // first[c + 1]; unused where the table holds an empty prefix.
  std::array<uint16_t, 257> first{};
  bool empty_prefix = false;
};

// LookupCost, answered from memo when the phone number begins as the last one.
uint16_t LookupCost(const CostTable& table, std::string_view phone, CostMemo& memo);

}  // namespace formats

#endif  // FORMATS_COST_TABLE_H_
