#include "formats/nodelist_changes.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "formats/kelmorn_dat.h"
#include "formats/nodelist_file.h"
#include "platform/json.h"
#include "platform/radixsort.h"
#include "platform/text.h"
#include "platform/textfile.h"

namespace formats {
namespace {

// The widest line of the text report.
constexpr std::size_t kReportColumns = 80;

using Slot = ComparedEntry;

// A list's entries in its order, and their places in address order, the
// first of one address first.
struct Ordered {
  std::vector<Slot> slots;
  std::vector<uint32_t> order;
};

// A record of the radix sort (platform/radixsort.h): an entry's zone, net
// and node, most significant byte first, then its place in the list.
constexpr std::size_t kOrderKeyBytes = 6;
constexpr std::size_t kOrderRecord = kOrderKeyBytes + sizeof(uint32_t);

// The entries of a list in address order: a stable radix sort of their
// addresses, unless they come in that order.
Ordered AddressOrder(std::string_view bytes) {
  Ordered o;
  o.slots.reserve(bytes.size() / 64 + 1);
  const char* const end = bytes.data() + bytes.size();
  VisitNodelistEntries(bytes, [&](const NodelistEntry& e) {
    const char* begin = bytes.data() + e.offset;
    const char* stop = platform::FindLineStop(begin, end, /*lf_ends_line=*/true);
    o.slots.push_back({MakeAddressKey(e.zone, e.net, e.node),
                       std::string_view(begin, static_cast<std::size_t>(stop - begin)),
                       static_cast<uint32_t>(e.line), e.type});
  });
  const std::vector<Slot>& slots = o.slots;
  o.order.resize(slots.size());
  auto before = [](const Slot& a, const Slot& b) { return a.key < b.key; };
  if (std::is_sorted(slots.begin(), slots.end(), before)) {
    for (std::size_t i = 0; i < slots.size(); ++i) o.order[i] = static_cast<uint32_t>(i);
    return o;
  }
  // The records are sorted into a second buffer and back into their own.
  std::vector<unsigned char> records(slots.size() * kOrderRecord), spare(records.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    unsigned char* r = &records[i * kOrderRecord];
    for (std::size_t k = 0; k < kOrderKeyBytes; ++k)
      r[k] = static_cast<unsigned char>(slots[i].key >> (8 * (kOrderKeyBytes - 1 - k)));
    const uint32_t at = static_cast<uint32_t>(i);
    std::memcpy(r + kOrderKeyBytes, &at, sizeof at);
  }
  platform::SortKeyBytes key;
  key.count = kOrderKeyBytes;
  for (std::size_t k = 0; k < kOrderKeyBytes; ++k) key.at[k] = static_cast<uint16_t>(k);
  const unsigned char* sorted = platform::RadixSortRecords({{records.data(), slots.size()}}, kOrderRecord, key,
                                                           spare.data(), records.data(), 1);
  for (std::size_t i = 0; i < slots.size(); ++i)
    std::memcpy(&o.order[i], sorted + i * kOrderRecord + kOrderKeyBytes, sizeof(uint32_t));
  return o;
}

// Keeps the first entry of each address in o.order; the later ones into
// *duplicates.
void FirstOfEach(Ordered& o, bool in_new, std::vector<DuplicateAddress>* duplicates) {
  std::size_t kept = 0;
  for (const uint32_t at : o.order) {
    const Slot& s = o.slots[at];
    if (kept > 0 && o.slots[o.order[kept - 1]].key == s.key) {
      duplicates->push_back({in_new, s.key, s.line, o.slots[o.order[kept - 1]].line});
      continue;
    }
    o.order[kept++] = at;
  }
  o.order.resize(kept);
}

// A flag as one text that tells it from every other: "INA:host", "INA:"
// (a value that is empty), "U,ENC" (a user flag).
std::string FlagKey(const NodelistFlag& f) {
  std::string key(f.user ? "U," : "");
  key.append(f.name);
  if (f.has_value) key.append(":").append(f.value);
  return key;
}

// The flags of from that to lacks, each once, in from's order.
std::vector<NodelistFlag> FlagsNotIn(const std::vector<NodelistFlag>& from, const std::vector<NodelistFlag>& to) {
  std::unordered_set<std::string> seen;
  for (const NodelistFlag& f : to) seen.insert(FlagKey(f));
  std::vector<NodelistFlag> out;
  for (const NodelistFlag& f : from)
    if (seen.insert(FlagKey(f)).second) out.push_back(f);
  return out;
}

// ---- The text report.

// Columns of a UTF-8 text: its characters, each taken as one column.
std::size_t Columns(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

// The first columns of s (UTF-8), "..." in place of the rest when it is wider.
std::string FitColumns(const std::string& s, std::size_t columns) {
  if (Columns(s) <= columns) return s;
  const std::size_t keep = columns > 3 ? columns - 3 : 0;
  std::size_t i = 0;
  for (std::size_t n = 0; i < s.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    if (starts && n++ == keep) break;
  }
  return s.substr(0, i) + std::string("...").substr(0, columns - keep);
}

// Input text for a line of the report.
std::string Shown(std::string_view text, bool blanks) {
  std::string s = platform::EscapeInput(text);
  if (blanks) std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// A flag as written ("INA:host", "U,ENC" for a user flag), with its sign.
std::string FlagText(const NodelistFlag& f, char sign) {
  std::string text(1, sign);
  text.append(FlagKey(f));
  return text;
}

// The words of a line after the lead (the first columns), joined by blanks,
// on as many lines as 80 columns take, each further line starting under
// the first word; a word wider than the room is cut.
void WrapLine(const std::string& lead, const std::vector<std::string>& words, std::string* out) {
  const std::size_t indent = Columns(lead);
  const std::size_t room = kReportColumns - indent;
  std::string line = lead;
  std::size_t used = 0;  // columns of words on this line
  for (const std::string& w : words) {
    const std::string word = FitColumns(w, room);
    const std::size_t width = Columns(word);
    if (used > 0 && used + 1 + width > room) {
      *out += line + "\n";
      line = std::string(indent, ' ');
      used = 0;
    }
    if (used > 0) {
      line += ' ';
      ++used;
    }
    line += word;
    used += width;
  }
  *out += line + "\n";
}

// The words that tell a change: its fields, then its flags.
std::vector<std::string> ChangeWords(const EntryChange& c) {
  std::vector<std::string> words;
  for (const FieldChange& f : c.fields) {
    std::string w(kChangedFieldNames[f.field]);
    if (f.field == kFieldKind) w.append(" ").append(f.before).append("->").append(f.after);
    words.push_back(w);
  }
  if (!c.added.empty() || !c.removed.empty()) {
    words.push_back("flags");
    for (const NodelistFlag& f : c.added) words.push_back(Shown(FlagText(f, '+'), false));
    for (const NodelistFlag& f : c.removed) words.push_back(Shown(FlagText(f, '-'), false));
  }
  // A comma after each field but the last word.
  const std::size_t fields = c.fields.size();
  for (std::size_t i = 0; i + 1 < words.size() && i < fields; ++i) words[i] += ",";
  return words;
}

// ---- The JSON report.

void Member(std::string& out, std::string_view key) {
  if (out.back() != '{') out += ',';
  platform::AppendJsonString(out, key);
  out += ':';
}

void NumberMember(std::string& out, std::string_view key, long long n) {
  Member(out, key);
  out += platform::NumberText(n);
}

void StringMember(std::string& out, std::string_view key, std::string_view text, bool blanks = false) {
  Member(out, key);
  platform::AppendJsonString(out, text, blanks);
}

// A JSON array of the flags (user flags or the others) as written.
void FlagsMember(std::string& out, std::string_view key, const std::vector<NodelistFlag>& flags, bool user) {
  Member(out, key);
  out += '[';
  bool first = true;
  for (const NodelistFlag& f : flags) {
    if (f.user != user) continue;
    if (!first) out += ',';
    first = false;
    platform::AppendJsonString(out, f.has_value ? f.name + ":" + f.value : f.name);
  }
  out += ']';
}

bool FieldHasBlanks(ChangedField f) { return f == kFieldSystem || f == kFieldLocation || f == kFieldSysop; }

}  // namespace

bool CompareEntries(const ComparedEntry& o, const ComparedEntry& n, EntryChange* c) {
  if (o.text == n.text) return false;
  NodelistEntry a, b;
  SplitEntryFields(o.text, &a);
  SplitEntryFields(n.text, &b);
  c->kind = ChangeKind::kChanged;
  c->address = n.key;
  c->old_line = o.line;
  c->new_line = n.line;
  c->type = n.type;
  c->system = b.system;
  if (o.type != n.type) c->fields.push_back({kFieldKind, EntryTypeName(o.type), EntryTypeName(n.type)});
  const std::pair<ChangedField, std::string_view NodelistEntry::*> fields[] = {
      {kFieldSystem, &NodelistEntry::system}, {kFieldLocation, &NodelistEntry::location},
      {kFieldSysop, &NodelistEntry::sysop},   {kFieldPhone, &NodelistEntry::phone},
      {kFieldSpeed, &NodelistEntry::speed}};
  for (const auto& [field, member] : fields)
    if (a.*member != b.*member) c->fields.push_back({field, a.*member, b.*member});
  if (a.flags != b.flags) {
    const std::vector<NodelistFlag> before = ParseFlags(a.flags), after = ParseFlags(b.flags);
    c->added = FlagsNotIn(after, before);
    c->removed = FlagsNotIn(before, after);
  }
  return !c->fields.empty() || !c->added.empty() || !c->removed.empty();
}

EntryChange LoneEntry(ChangeKind kind, const ComparedEntry& s) {
  EntryChange c;
  c.kind = kind;
  c.address = s.key;
  (kind == ChangeKind::kNew ? c.new_line : c.old_line) = s.line;
  c.type = s.type;
  NodelistEntry e;
  SplitEntryFields(s.text, &e);
  c.system = e.system;
  return c;
}

std::string AddressKeyText(AddressKey key) {
  return platform::NumberText(static_cast<long long>(key >> 32)) + ":" +
         platform::NumberText(static_cast<long long>((key >> 16) & 0xFFFF)) + "/" +
         platform::NumberText(static_cast<long long>(key & 0xFFFF));
}

NodelistChanges CompareNodelists(std::string_view old_bytes, std::string_view new_bytes) {
  NodelistChanges r;
  Ordered a = AddressOrder(old_bytes);
  FirstOfEach(a, false, &r.duplicates);
  Ordered b = AddressOrder(new_bytes);
  FirstOfEach(b, true, &r.duplicates);
  std::size_t i = 0, j = 0;
  while (i < a.order.size() || j < b.order.size()) {
    const Slot* before = i < a.order.size() ? &a.slots[a.order[i]] : nullptr;
    const Slot* after = j < b.order.size() ? &b.slots[b.order[j]] : nullptr;
    if (!after || (before && before->key < after->key)) {
      r.changes.push_back(LoneEntry(ChangeKind::kGone, *before));
      ++r.gone_count;
      ++i;
    } else if (!before || after->key < before->key) {
      r.changes.push_back(LoneEntry(ChangeKind::kNew, *after));
      ++r.new_count;
      ++j;
    } else {
      EntryChange c;
      if (CompareEntries(*before, *after, &c)) {
        r.changes.push_back(std::move(c));
        ++r.changed_count;
      }
      ++i;
      ++j;
    }
  }
  // Each list's duplicates come in address order: the addresses of both,
  // each once, by a merge.
  std::vector<AddressKey> twice[2];
  for (const DuplicateAddress& d : r.duplicates)
    if (twice[d.in_new].empty() || twice[d.in_new].back() != d.address) twice[d.in_new].push_back(d.address);
  std::size_t x = 0, y = 0;
  while (x < twice[0].size() || y < twice[1].size()) {
    ++r.duplicate_addresses;
    if (y == twice[1].size() || (x < twice[0].size() && twice[0][x] < twice[1][y]))
      ++x;
    else if (x == twice[0].size() || twice[1][y] < twice[0][x])
      ++y;
    else
      ++x, ++y;
  }
  return r;
}

std::string ChangeCounts(const NodelistChanges& c) {
  std::string text = platform::NumberText(c.new_count) + " new, " + platform::NumberText(c.gone_count) + " gone, " +
                     platform::NumberText(c.changed_count) + " changed";
  if (c.duplicate_addresses > 0)
    text += "; " + platform::NumberText(c.duplicate_addresses) + " duplicate address" +
            (c.duplicate_addresses == 1 ? "" : "es");
  return text;
}

std::string ChangeLines(const NodelistChanges& c, std::string_view old_name, std::string_view new_name) {
  std::size_t width = 0;
  for (const EntryChange& e : c.changes) width = std::max(width, AddressKeyText(e.address).size());
  for (const DuplicateAddress& d : c.duplicates) width = std::max(width, AddressKeyText(d.address).size());
  auto lead = [&](std::string_view what, AddressKey a) {
    std::string text = std::string(what) + std::string(9 - what.size(), ' ') + AddressKeyText(a);
    return text + std::string(9 + width - text.size() + 2, ' ');
  };
  std::string out;
  for (const EntryChange& e : c.changes) {
    const std::string l = lead(kChangeKindNames[static_cast<int>(e.kind)], e.address);
    if (e.kind == ChangeKind::kChanged) {
      WrapLine(l, ChangeWords(e), &out);
      continue;
    }
    std::string kind(EntryTypeName(e.type));
    kind.resize(std::max<std::size_t>(kind.size(), 6), ' ');
    kind += "  ";
    out += FitColumns(l + kind + Shown(platform::TrimView(e.system), true), kReportColumns) + "\n";
  }
  for (const DuplicateAddress& d : c.duplicates)
    WrapLine(lead("twice", d.address),
             {Shown(d.in_new ? new_name : old_name, false), "line", platform::NumberText(d.line),
              "(line " + platform::NumberText(d.first_line) + " compared)"},
             &out);
  return out;
}

std::string ChangeJsonLines(const NodelistChanges& c, std::string_view old_name, std::string_view new_name) {
  std::string out;
  for (const EntryChange& e : c.changes) {
    std::string o = "{";
    StringMember(o, "address", AddressKeyText(e.address));
    StringMember(o, "change", kChangeKindNames[static_cast<int>(e.kind)]);
    if (e.kind == ChangeKind::kChanged) {
      NumberMember(o, "old_line", e.old_line);
      NumberMember(o, "line", e.new_line);
      Member(o, "fields");
      o += '{';
      for (const FieldChange& f : e.fields) {
        Member(o, kChangedFieldNames[f.field]);
        o += '{';
        StringMember(o, "old", f.before, FieldHasBlanks(f.field));
        StringMember(o, "new", f.after, FieldHasBlanks(f.field));
        o += '}';
      }
      o += '}';
      FlagsMember(o, "flags_added", e.added, false);
      FlagsMember(o, "flags_removed", e.removed, false);
      FlagsMember(o, "user_flags_added", e.added, true);
      FlagsMember(o, "user_flags_removed", e.removed, true);
    } else {
      NumberMember(o, "line", e.kind == ChangeKind::kNew ? e.new_line : e.old_line);
      StringMember(o, "kind", EntryTypeName(e.type));
      StringMember(o, "system", platform::TrimView(e.system), true);
    }
    out += o + "}\n";
  }
  for (const DuplicateAddress& d : c.duplicates) {
    std::string o = "{";
    StringMember(o, "address", AddressKeyText(d.address));
    StringMember(o, "change", "duplicate");
    StringMember(o, "list", d.in_new ? new_name : old_name);
    NumberMember(o, "line", d.line);
    NumberMember(o, "first_line", d.first_line);
    out += o + "}\n";
  }
  std::string o = "{";
  StringMember(o, "old", old_name);
  StringMember(o, "new", new_name);
  NumberMember(o, "new_entries", c.new_count);
  NumberMember(o, "gone", c.gone_count);
  NumberMember(o, "changed", c.changed_count);
  NumberMember(o, "duplicates", c.duplicate_addresses);
  return out + o + "}\n";
}

}  // namespace formats
