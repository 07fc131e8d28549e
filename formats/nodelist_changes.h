// What changed from one nodelist to the next, entry by entry: the entries
// that are new (an address the old list lacks), gone (one the new list
// lacks) and changed (the same address with another kind, system, location,
// sysop, phone or speed, or with flags added or removed), in address order.
// An address is zone:net/node as the walk of formats/nodelist_file.h gives
// it: a ZONE line is Z:Z/0, a REGION line Z:R/0, a HOST line Z:N/0, a hub
// or node Z:N/F; so a node that moves to another net is gone from the one
// and new in the other. Where a list holds one address twice, its first
// entry is the one compared and each later one is reported as a duplicate.
// Fields are compared as written (underscores, letter case and blanks
// count); the kind by its entry type, so that "HOLD" and "Hold" are one;
// flags (formats::ParseFlags) as sets, a flag being its name, its value and
// whether it is a user flag: another order or a flag written twice is no
// change, and what was added or removed is told in its list's order. The
// two lists are walked once and their addresses sorted (n log n). The
// report's texts are views into the two lists' bytes. Documented in
// docs/nodelist.md.
#ifndef FORMATS_NODELIST_CHANGES_H_
#define FORMATS_NODELIST_CHANGES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodelist.h"

namespace formats {

// zone:net/node as one number that sorts in address order.
using AddressKey = uint64_t;
inline constexpr AddressKey MakeAddressKey(uint16_t zone, uint16_t net, uint16_t node) {
  return (AddressKey{zone} << 32) | (AddressKey{net} << 16) | node;
}
// "2:280/5555".
std::string AddressKeyText(AddressKey key);

enum class ChangeKind : uint8_t { kNew, kGone, kChanged };
// "new", "gone", "changed" by ChangeKind.
inline constexpr std::string_view kChangeKindNames[] = {"new", "gone", "changed"};

// The fields an entry's change is told by, in their line's order.
enum ChangedField : uint8_t { kFieldKind, kFieldSystem, kFieldLocation, kFieldSysop, kFieldPhone, kFieldSpeed };
inline constexpr int kChangedFieldCount = 6;
inline constexpr std::string_view kChangedFieldNames[kChangedFieldCount] = {"kind",  "system", "location",
                                                                            "sysop", "phone",  "speed"};

struct FieldChange {
  ChangedField field = kFieldKind;
  // As written; for the kind, its name ("Node", "Hold": EntryTypeName).
  std::string_view before, after;
};

struct EntryChange {
  ChangeKind kind = ChangeKind::kNew;
  AddressKey address = 0;
  int64_t old_line = 0;  // 1-based; 0 for a new entry
  int64_t new_line = 0;  // 0 for one that is gone
  uint8_t type = 0;      // EntryType: the new entry's, a gone one's own
  std::string_view system;  // the same entry's system name, as written
  std::vector<FieldChange> fields;                // kChanged
  std::vector<NodelistFlag> added, removed;       // kChanged: flags, user flags among them
};

// A later entry of an address already listed.
struct DuplicateAddress {
  bool in_new = false;  // in the new list, else in the old one
  AddressKey address = 0;
  int64_t line = 0;        // its line
  int64_t first_line = 0;  // the line of the entry compared
};

struct NodelistChanges {
  std::vector<EntryChange> changes;  // address order
  int64_t new_count = 0, gone_count = 0, changed_count = 0;
  std::vector<DuplicateAddress> duplicates;  // the old list's, then the new one's, each in address order
  int64_t duplicate_addresses = 0;           // the addresses among them, each counted once
};

// One entry as the comparison takes it: its address, its whole line
// without the line end, its 1-based line and its EntryType.
struct ComparedEntry {
  AddressKey key = 0;
  std::string_view text;
  uint32_t line = 0;
  uint8_t type = 0;
};

// The change between an old and a new entry of one address; false when
// there is none.
bool CompareEntries(const ComparedEntry& before, const ComparedEntry& after, EntryChange* c);

// A new or gone entry's change.
EntryChange LoneEntry(ChangeKind kind, const ComparedEntry& e);

// Compares two raw nodelists' bytes (any line ends, a Ctrl-Z ending each).
NodelistChanges CompareNodelists(std::string_view old_bytes, std::string_view new_bytes);

// "41 new, 37 gone, 512 changed", and "; 2 duplicate addresses" when
// either list holds an address more than once (duplicate_addresses).
std::string ChangeCounts(const NodelistChanges& c);

// The report's lines, each ended by a line feed, none wider than 80
// columns, the lists named by old_name and new_name in the lines of
// duplicates:
//   new      2:280/5555  Node    Somewhere BBS
//   gone     2:280/5556  Hold    Elsewhere BBS
//   changed  2:280/5557  kind Node->Hold, sysop, flags +IBN +U,ENC -CM
//   twice    2:280/5558  NODELIST.003 line 1234 (line 1200 compared)
// Fields and flags quoted from the lists go through platform::EscapeInput,
// system names with underscores as blanks; a user flag is written after
// "U,". A line too long goes on under its text.
std::string ChangeLines(const NodelistChanges& c, std::string_view old_name, std::string_view new_name);

// The same report as JSON Lines, one object a change, then one object a
// duplicate, then the counts:
//   {"address":"2:280/5555","change":"new","line":1234,"kind":"Node","system":"Somewhere BBS"}
//   {"address":"2:280/5557","change":"changed","old_line":1190,"line":1236,
//    "fields":{"sysop":{"old":"A","new":"B"}},"flags_added":["IBN"],"flags_removed":["CM"],
//    "user_flags_added":["ENC"],"user_flags_removed":[]}
//   {"address":"2:280/5558","change":"duplicate","list":"NODELIST.003","line":1234,"first_line":1200}
//   {"old":"NODELIST.362","new":"NODELIST.003","new_entries":41,"gone":37,"changed":512,"duplicates":0}
//   ("duplicates" counts duplicate_addresses)
// each ended by a line feed; text as UTF-8 (platform/json.h), the system,
// location and sysop with underscores as blanks.
std::string ChangeJsonLines(const NodelistChanges& c, std::string_view old_name, std::string_view new_name);

}  // namespace formats

#endif  // FORMATS_NODELIST_CHANGES_H_
