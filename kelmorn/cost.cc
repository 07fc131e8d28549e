/*
 * Reads a cost file into a table of dial prefixes and finds the cost of a phone number in it.
 * Bytes are gathered into lines; a COST line sets the two defaults and opens a block, whose lines
 * add entries until END. The table is then sorted, because the lookup halves its range by text
 * order. A number without a match gets one of the defaults, and a memo can spare the search for
 * numbers that begin alike.
 */
#include "kelmorn/cost.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "kelmorn/screen.h"
#include "platform/dosfile.h"
#include "platform/text.h"

namespace kelmorn {

namespace {

using platform::ParseNumber;
using platform::Trim;
using platform::UpperCase;

int16_t Low16Signed(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

void HandleCostLine(const std::string& line, CostTable& table) {
  std::string rest = Trim(Trim(UpperCase(line)).substr(4));
  std::size_t blank = rest.find(' ');
  // One number is not enough: "COST 40" leaves "40" without a blank, so both defaults are set and
  // the 40 is ignored.
  if (blank == std::string::npos) {
    table.DefaultOneDash = 50;
    table.DefaultOther = 300;
    return;
  }
  platform::ParsedNumber one = ParseNumber(rest.substr(0, blank));
  table.DefaultOneDash = one.fault == 0 ? Low16Signed(one.value) : 50;
  rest = Trim(rest.substr(blank + 1));
  // The whole remainder must be one number: "350 ; note" fails and gives 300.
  platform::ParsedNumber other = ParseNumber(rest);
  table.DefaultOther = other.fault == 0 ? Low16Signed(other.value) : 300;
}

// One line inside a block; false when it ends the block.
bool HandleBlockLine(const std::string& raw, CostTable& table) {
  if (Trim(UpperCase(raw)) == "END") return false;
  // Taken from the raw line, so a prefix keeps its case.
  std::string line = Trim(raw);
  std::size_t blank = line.find(' ');
  if (blank == std::string::npos) return true;
  std::string prefix = line.substr(0, blank);
  std::string rest = Trim(line.substr(blank + 1));
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  platform::ParsedNumber cost = ParseNumber(rest.substr(0, digits));
  // Still true when full, so END is recognised and a later COST line can change the defaults.
  if (table.Count >= kMaxPrefixes) return true;  // a full table drops the rest
  table.Prefix[table.Count] = prefix.substr(0, kPrefixWidth);
  table.PrefixCost[table.Count] = cost.fault == 0 ? static_cast<uint16_t>(cost.value) : 0;
  ++table.Count;
  return true;
}

bool IsCostLine(const std::string& line) {
  return line.size() >= 4 && UpperCase(line.substr(0, 4)) == "COST";
}

}  // namespace

void ParseCostBytes(const char* bytes, std::size_t n, CostTable& table) {
  table.Count = 0;
  bool in_block = false;
  std::string line;
  for (std::size_t i = 0; i < n; ++i) {
    char c = bytes[i];
    // Text after the last carriage return is never handled, so an entry cut off by the read limit
    // is not stored half.
    if (c == '\r') {
      if (!in_block) {
        if (IsCostLine(line)) {
          in_block = true;
          HandleCostLine(line, table);
        }
      } else {
        in_block = HandleBlockLine(line, table);
      }
      line.clear();
    } else if (c != '\n' && line.size() < platform::kShortStringMax) {
      line += c;
    }
  }
  SortCostTable(table);
}

void SortCostTable(CostTable& table) {
  for (int i = 0; i + 1 < table.Count; ++i)
    for (int j = i + 1; j < table.Count; ++j)
      if (platform::TextLess(table.Prefix[j], table.Prefix[i])) {
        // Prefix and cost are parallel arrays, so both must move together.
        std::swap(table.Prefix[i], table.Prefix[j]);
        std::swap(table.PrefixCost[i], table.PrefixCost[j]);
      }
}

void ReadCostFile(const std::string& name, CostTable& table) {
  table.Count = 0;
  platform::DosFile file;
  int err = platform::OpenForRead(name, &file);
  OpenStatusBox("Reading Cost Control File", 0, 0);
  std::vector<char> buffer(kCostFileBuffer);
  std::size_t got = 0;
  if (err == 0) {
    // One read of up to 64000 bytes; a failed read counts as nothing read.
    while (got < buffer.size()) {
      ssize_t r = read(file.fd, buffer.data() + got, buffer.size() - got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        // An error midway discards the earlier bytes too, so no partial table is built.
        got = 0;
        break;
      }
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    platform::CloseQuiet(file);
  }
  ParseCostBytes(buffer.data(), got, table);
  CloseStatusBox();
}

namespace {

// The text order of a table prefix against a key: below 0, 0 or above 0. One
// pass over at most the prefix's 15 characters serves both the equality and
// the order test of a probe.
int ComparePrefix(std::string_view prefix, std::string_view key) {
  const std::size_t n = prefix.size() < key.size() ? prefix.size() : key.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Compared unsigned, so bytes from 0x80 up order after ASCII.
    auto a = static_cast<unsigned char>(prefix[i]);
    auto b = static_cast<unsigned char>(key[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return (prefix.size() > key.size()) - (prefix.size() < key.size());
}

}  // namespace

uint16_t LookupCost(const CostTable& table, std::string_view phone) {
  if (table.Count > 0) {
    // Positions count from 1 and both bounds lie outside the open range. With "1-", "1-212", "44-"
    // and phone "1-312", mid goes 2, 3, 2 and the bounds stop; "1-" is never probed, so the
    // default answers.
    uint32_t lo = 0, hi = table.Count + 1u;
    uint32_t mid = (lo + hi) / 2;
    for (int steps = 0;; ++steps) {
      // Reached when hi has come down to 1; there is no entry before the first.
      if (mid == 0) break;
      const std::string& prefix = table.Prefix[mid - 1];
      // The phone number is cut to the prefix's length, so equality means it begins with that
      // prefix.
      int order = ComparePrefix(prefix, phone.substr(0, prefix.size()));
      if (order == 0) return table.PrefixCost[mid - 1];
      if (steps == 32 || lo >= hi) break;
      uint32_t old_lo = lo, old_hi = hi;
      if (order < 0)
        lo = mid;
      else
        hi = mid;
      // Once the bounds stop moving every later step probes the same entry
      // with the same key: the search can only run out its steps unmatched.
      if (lo == old_lo && hi == old_hi) break;
      mid = (lo + hi) / 2;
    }
  }
  if (phone.size() >= 2 && phone[0] == '1' && phone[1] == '-')
    return static_cast<uint16_t>(table.DefaultOneDash);
  return static_cast<uint16_t>(table.DefaultOther);
}

uint16_t LookupCost(const CostTable& table, std::string_view phone, CostMemo& memo) {
  // Only the address is compared: a table refilled in place needs a fresh memo.
  if (memo.table != &table) {
    memo = CostMemo{};
    memo.table = &table;
    memo.reach = 2;
    for (int i = 0; i < table.Count; ++i)
      if (table.Prefix[i].size() > memo.reach) memo.reach = table.Prefix[i].size();
    memo.length = kPrefixWidth + 1;  // matches no phone number: the first one is looked up
  }
  // Keeps the copy below within key's 15 characters.
  if (memo.reach > kPrefixWidth) return LookupCost(table, phone);  // longer than the table keeps
  std::string_view lead = phone.substr(0, memo.reach);
  // With reach 5, "1-212-555" and "1-212-556" share "1-212"; the length test keeps "1-21" apart.
  if (lead.size() == memo.length && ComparePrefix(lead, std::string_view(memo.key.data(), memo.length)) == 0)
    return memo.cost;
  memo.cost = LookupCost(table, phone);
  memo.length = lead.size();
  lead.copy(memo.key.data(), lead.size());
  return memo.cost;
}

}  // namespace kelmorn
