/*
 * Writes the user list as sorted fixed-width records and looks names up in it. UserList sorts the
 * entries and has UserRecord lay out each one; FindUser halves over the result and reads matches
 * through ReadUserRecord. Sorting and searching share one key, the name cut to its columns,
 * trimmed and upper-cased, and must change together or the halving misses records.
 */
#include "formats/fidouser.h"

#include <algorithm>

#include "platform/text.h"

namespace formats {

namespace {

std::vector<std::string_view> NameWords(std::string_view name) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < name.size()) {
    while (at < name.size() && name[at] == ' ') ++at;
    std::size_t end = at;
    while (end < name.size() && name[end] != ' ') ++end;
    // Blanks at the end of the name leave end equal to at, and no empty word is added.
    if (end > at) words.push_back(name.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string UpperName(std::string_view s) { return platform::UpperCase(platform::TrimView(s)); }

}  // namespace

std::string TurnedName(std::string_view name) {
  const std::vector<std::string_view> words = NameWords(name);
  if (words.empty()) return "";
  std::string out(words.back());
  if (words.size() == 1) return out;
  out += ",";
  for (std::size_t i = 0; i + 1 < words.size(); ++i) out += " " + std::string(words[i]);
  return out;
}

std::string UserRecord(const UserEntry& e) {
  const std::string address = FidoAddressText(e.address);
  // Starting from blanks, both replacements put in as many characters as they take out, so the
  // length stays 63. "21:1/100" has 8 characters and starts at offset 55.
  std::string record(kUserAddressEnd, ' ');
  record.replace(0, std::min(e.name.size(), kUserNameWidth), e.name.substr(0, kUserNameWidth));
  record.replace(kUserAddressEnd - address.size(), address.size(), address);
  return record + "\r\n";
}

bool UserLess(const UserEntry& a, const UserEntry& b) {
  // Names are cut first: two that differ only past the cut look the same in the file and must be
  // ordered by address.
  const std::string ua = UpperName(a.name.substr(0, kUserNameWidth)), ub = UpperName(b.name.substr(0, kUserNameWidth));
  if (ua != ub) return platform::TextLess(ua, ub);
  return a.address < b.address;
}

std::string UserList(std::vector<UserEntry> entries) {
  // Each name's key once, not at every comparison; ties (one name in other
  // letter cases at one address) by the bytes, so that equal records stand
  // together.
  struct Keyed {
    std::string key;
    // Points into entries, which must not be resized or reordered while keyed is in use.
    const UserEntry* entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (const UserEntry& e : entries) keyed.push_back({UpperName(e.name.substr(0, kUserNameWidth)), &e});
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return platform::TextLess(a.key, b.key);
    if (a.entry->address != b.entry->address) return a.entry->address < b.entry->address;
    return a.entry->name < b.entry->name;
  });
  std::string out, last;
  out.reserve(entries.size() * kUserRecordSize);
  for (const Keyed& k : keyed) {
    std::string record = UserRecord(*k.entry);
    if (record != last) out += record;
    last = std::move(record);
  }
  return out;
}

std::optional<UserRecordText> ReadUserRecord(std::string_view record) {
  // The size is tested first, as substr would throw on a record shorter than kUserAddressEnd.
  if (record.size() != kUserRecordSize || record.substr(kUserAddressEnd) != "\r\n") return std::nullopt;
  UserRecordText r;
  r.name = platform::Trim(record.substr(0, kUserNameWidth));
  r.address = platform::Trim(record.substr(kUserNameWidth, kUserAddressEnd - kUserNameWidth));
  if (r.address.empty()) return std::nullopt;
  return r;
}

std::vector<std::string> FindUser(std::string_view file, std::string_view turned) {
  std::vector<std::string> found;
  // The division leaves out an incomplete record at the end.
  const std::size_t count = file.size() / kUserRecordSize;
  const std::string want = UpperName(turned.substr(0, std::min(turned.size(), kUserNameWidth)));
  auto name_at = [&](std::size_t i) {
    return UpperName(file.substr(i * kUserRecordSize, kUserNameWidth));
  };
  // The first record whose name is not below the one wanted.
  std::size_t lo = 0, hi = count;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    // For names ABEL, LEE, LEE, LEE, ZED and LEE wanted, mid goes 2, 1, 0 and lo ends at 1, the
    // first LEE.
    if (platform::TextLess(name_at(mid), want))
      lo = mid + 1;
    else
      hi = mid;
  }
  // Equal names stand together, so the walk stops at the first other name. A record that cannot be
  // read is passed over without ending it.
  for (; lo < count && name_at(lo) == want; ++lo)
    if (auto r = ReadUserRecord(file.substr(lo * kUserRecordSize, kUserRecordSize))) found.push_back(r->address);
  return found;
}

}  // namespace formats
