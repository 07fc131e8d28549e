#include "formats/cost_table.h"

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <string_view>
#include <vector>

#include "platform/doserror.h"
#include "platform/dosfile.h"
#include "platform/text.h"

namespace formats {

namespace {

using platform::ParseNumber;
using platform::TrimView;
using platform::UpperCase;

// Blanks separate the fields of a line; trimming removes them too.
constexpr std::string_view kBlanks = " \t";

int16_t Low16Signed(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// The line up to its comment.
std::string_view CutComment(std::string_view line) { return line.substr(0, line.find(';')); }

// The first field of text (text trimmed), and text after it, trimmed.
std::string_view NextField(std::string_view* text) {
  std::size_t blank = text->find_first_of(kBlanks);
  std::string_view field = text->substr(0, blank);
  *text = blank == std::string_view::npos ? std::string_view() : TrimView(text->substr(blank));
  return field;
}

void HandleCostLine(std::string_view line, CostTable& table) {
  std::string upper = UpperCase(TrimView(line));
  std::string_view rest = TrimView(std::string_view(upper).substr(4));
  std::string_view one = NextField(&rest);
  std::string_view other = NextField(&rest);
  table.DefaultOneDash = kDefaultOneDashCost;
  table.DefaultOther = kDefaultOtherCost;
  if (other.empty()) return;  // fewer than two numbers: the fall-backs
  platform::ParsedNumber a = ParseNumber(one);
  platform::ParsedNumber b = ParseNumber(other);
  if (a.fault == 0) table.DefaultOneDash = Low16Signed(a.value);
  if (b.fault == 0) table.DefaultOther = Low16Signed(b.value);
}

// One line inside a block, its comment cut; false when it ends the block.
bool HandleBlockLine(std::string_view raw, CostTable& table) {
  std::string_view line = TrimView(raw);
  if (line.size() == 3 && UpperCase(line) == "END") return false;
  std::string_view prefix = NextField(&line);
  if (line.empty()) return true;  // no blank, no entry
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  platform::ParsedNumber cost = ParseNumber(line.substr(0, digits));
  if (table.Count >= kMaxPrefixes) return true;  // a full table drops the rest
  table.Prefix[table.Count] = std::string(prefix.substr(0, kPrefixWidth));
  table.PrefixCost[table.Count] = cost.fault == 0 ? static_cast<uint16_t>(cost.value) : 0;
  ++table.Count;
  return true;
}

// The first word after leading blanks is COST (any case), followed by a
// blank or the line end (the comment, cut already, ends it too).
bool IsCostLine(std::string_view line) {
  std::size_t start = line.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return false;
  std::string_view word = line.substr(start);
  if (word.size() < 4 || UpperCase(word.substr(0, 4)) != "COST") return false;
  return word.size() == 4 || kBlanks.find(word[4]) != std::string_view::npos;
}

// A line, its comment cut, as the reader stands inside or outside a block.
void HandleLine(std::string_view raw, bool* in_block, CostTable& table) {
  std::string_view line = CutComment(raw);
  if (*in_block) {
    *in_block = HandleBlockLine(line, table);
  } else if (IsCostLine(line)) {
    *in_block = true;
    HandleCostLine(line, table);
  }
}

}  // namespace

void ParseCostBytes(const char* bytes, std::size_t n, CostTable& table) {
  table.Count = 0;
  table.DefaultOneDash = kDefaultOneDashCost;
  table.DefaultOther = kDefaultOtherCost;
  bool in_block = false;
  std::string line;
  std::size_t i = 0;
  for (; i < n && bytes[i] != platform::kCtrlZ; ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      // CR LF, a lone CR and a lone LF each end one line.
      if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
      HandleLine(line, &in_block, table);
      line.clear();
    } else if (line.size() < platform::kShortStringMax) {
      line += c;
    }
  }
  if (!line.empty()) HandleLine(line, &in_block, table);  // the last line, without a line end
  SortCostTable(table);
}

void SortCostTable(CostTable& table) {
  std::vector<int> order(table.Count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return platform::TextLess(table.Prefix[a], table.Prefix[b]); });
  std::vector<std::string> prefix;
  std::vector<uint16_t> cost;
  for (int i : order) {
    if (!prefix.empty() && prefix.back() == table.Prefix[i]) continue;  // the first one counts
    prefix.push_back(std::move(table.Prefix[i]));
    cost.push_back(table.PrefixCost[i]);
  }
  // In text order every prefix of an entry stands before it, and the entries
  // between a prefix and an entry it begins all begin with that prefix too: a
  // stack of the chain of prefixes gives each entry its parent.
  std::vector<int16_t> chain;
  table.Count = static_cast<uint16_t>(prefix.size());
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    table.Prefix[i] = std::move(prefix[i]);
    table.PrefixCost[i] = cost[i];
    while (!chain.empty() && !std::string_view(table.Prefix[i]).starts_with(table.Prefix[chain.back()])) chain.pop_back();
    table.Parent[i] = chain.empty() ? -1 : chain.back();
    chain.push_back(static_cast<int16_t>(i));
  }
  for (std::size_t i = prefix.size(); i < kMaxPrefixes; ++i) table.Prefix[i].clear();
}

platform::Failure ReadCostFile(const std::string& name, CostTable& table) {
  table.Count = 0;
  table.DefaultOneDash = kDefaultOneDashCost;
  table.DefaultOther = kDefaultOtherCost;
  // One byte more than is read, to tell a file cut at 64000 bytes.
  std::vector<char> buffer(kCostFileBuffer + 1);
  std::size_t got = 0;
  int code = 0;
  {
    platform::DosFile file;
    code = platform::OpenForRead(name, &file).code;
    if (code == 0) {
      int64_t r = platform::ReadUpTo(file.fd, buffer.data(), buffer.size());
      if (r < 0)
        code = platform::DosErrorFromErrno(errno, platform::IoOp::kRead);
      else
        got = static_cast<std::size_t>(r);
    }
  }
  if (code != 0) return {code, "cannot read", name, platform::DosErrorText(code)};
  std::size_t n = got;
  if (got > kCostFileBuffer) {
    // Only the first 64000 bytes count; a line cut there is not handled,
    // unless a Ctrl-Z ended the file before.
    std::string_view kept(buffer.data(), kCostFileBuffer);
    if (kept.find(platform::kCtrlZ) == std::string_view::npos) {
      std::size_t end = kept.find_last_of("\r\n");
      n = end == std::string_view::npos ? 0 : end + 1;
    } else {
      n = kCostFileBuffer;
    }
  }
  ParseCostBytes(buffer.data(), n, table);
  return platform::Ok();
}

CostMatch MatchCost(const CostTable& table, std::string_view phone) {
  // Every prefix that phone begins with lies between it and the greatest
  // entry not above phone, so it begins that entry: the longest of them is
  // the first on that entry's chain of parents that phone begins with.
  uint32_t lo = 0, hi = table.Count;
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (!platform::TextLess(phone, table.Prefix[mid]))
      lo = mid + 1;
    else
      hi = mid;
  }
  for (int i = static_cast<int>(lo) - 1; i >= 0; i = table.Parent[i])
    if (phone.starts_with(table.Prefix[i])) return CostMatch{i, false, table.PrefixCost[i]};
  if (InCountry(phone, table.country)) return CostMatch{-1, true, static_cast<uint16_t>(table.DefaultOneDash)};
  return CostMatch{-1, false, static_cast<uint16_t>(table.DefaultOther)};
}

bool ParseCountry(std::string_view text, uint16_t* code) {
  text = TrimView(text);
  if (text.empty() || text.size() > 3 || text[0] == '0') return false;
  uint16_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = static_cast<uint16_t>(value * 10 + (c - '0'));
  }
  *code = value;
  return true;
}

bool InCountry(std::string_view phone, uint16_t country) {
  // The run of up to three digits the number begins with, then "-".
  unsigned value = 0;
  std::size_t i = 0;
  for (; i < phone.size() && i < 3 && phone[i] >= '0' && phone[i] <= '9'; ++i) value = value * 10 + (phone[i] - '0');
  return i > 0 && phone[0] != '0' && i < phone.size() && phone[i] == '-' && value == country;
}

uint16_t LookupCost(const CostTable& table, std::string_view phone) { return MatchCost(table, phone).cost; }

namespace {

// MatchCost's cost, searching only the entries that begin with phone's first
// byte: every prefix that phone begins with is one of them.
uint16_t LookupInFirstByte(const CostTable& table, std::string_view phone, const CostMemo& memo) {
  const auto c = static_cast<unsigned char>(phone[0]);
  const uint32_t from = memo.first[c];
  uint32_t lo = from, hi = memo.first[c + 1];
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (!platform::TextLess(phone, table.Prefix[mid]))
      lo = mid + 1;
    else
      hi = mid;
  }
  // The chain of parents of an entry of the byte stays among them.
  if (lo > from)
    for (int i = static_cast<int>(lo) - 1; i >= 0; i = table.Parent[i])
      if (phone.starts_with(table.Prefix[i])) return table.PrefixCost[i];
  return static_cast<uint16_t>(InCountry(phone, table.country) ? table.DefaultOneDash : table.DefaultOther);
}

}  // namespace

uint16_t LookupCost(const CostTable& table, std::string_view phone, CostMemo& memo) {
  if (memo.table != &table || memo.country != table.country) {
    memo = CostMemo{};
    memo.table = &table;
    memo.country = table.country;
    // The calling code's digits and its "-".
    memo.reach = table.country >= 100 ? 4 : table.country >= 10 ? 3 : 2;
    for (int i = 0; i < table.Count; ++i)
      if (table.Prefix[i].size() > memo.reach) memo.reach = table.Prefix[i].size();
    memo.length = kPrefixWidth + 1;  // matches no phone number: the first one is looked up
    memo.empty_prefix = table.Count > 0 && table.Prefix[0].empty();
    int i = 0;
    for (int c = 0; c <= 256; ++c) {
      while (i < table.Count && (c == 256 || static_cast<unsigned char>(table.Prefix[i][0]) < c)) ++i;
      memo.first[c] = static_cast<uint16_t>(i);
    }
  }
  if (memo.reach > kPrefixWidth) return LookupCost(table, phone);  // longer than the table keeps
  std::string_view lead = phone.substr(0, memo.reach);
  if (lead == std::string_view(memo.key.data(), memo.length))
    return memo.cost;
  memo.cost = memo.empty_prefix || phone.empty() ? LookupCost(table, phone) : LookupInFirstByte(table, phone, memo);
  memo.length = lead.size();
  lead.copy(memo.key.data(), lead.size());
  return memo.cost;
}

}  // namespace formats
