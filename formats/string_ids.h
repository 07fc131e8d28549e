// The string identifiers of the board: the four string groups, in the order
// STRCOMP compiles them, and the 235 identifiers a definition file may
// define. An identifier's id decides the slot that holds its string in a
// group's string data file, so names, ids and order are an interface with
// every program of the board (docs/string_data_file.md, "Slots").
//
// The ids form two sets: ids 1 to 191 (the board's own prompts and
// messages), filed in the slot of the same number, and ids 5001 to 5044 (the
// sysop's utilities), filed in slot id - 5000. MSTRMSG and MSTRCLR take the
// first set, TSTRMSG and RSTRCLR the second.
#ifndef FORMATS_STRING_IDS_H_
#define FORMATS_STRING_IDS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace formats {

inline constexpr int kGroupCount = 4;
// MSTRMSG, MSTRCLR, TSTRMSG, RSTRCLR.
extern const std::string_view kGroupNames[kGroupCount];

struct StringIdentifier {
  std::string_view name;
  uint16_t id;
};

inline constexpr int kIdentifierCount = 235;
// Rows 1 to 191 form the first set, the rest the second.
inline constexpr int kFirstSetSize = 191;
// Ids of 5000 and more form the second set; they are filed in slot id - 5000.
inline constexpr uint16_t kHighIdBase = 5000;

// Row 1 is kIdentifierTable[0].
extern const StringIdentifier kIdentifierTable[kIdentifierCount];

enum class IdentifierSet { kFirst, kSecond };

// The group name at position 1 to 4.
std::string_view GroupName(int position);

// The group names in order, joined with ", " (for messages that list them).
std::string GroupNameList();

// The position (1 to 4) of a group name given in upper case, or 0.
int FindGroup(std::string_view name);

// The identifier set the group at position 1 to 4 takes.
IdentifierSet GroupIdentifierSet(int position);

// The row at position 1 to 235.
const StringIdentifier& IdentifierAt(int position);

// The position (1 to 235) of the row whose name equals name exactly, or 0.
// The caller upper-cases first.
int FindIdentifier(std::string_view name);

// True for an id of the second set.
inline bool IsHighId(uint16_t id) { return id >= kHighIdBase; }

inline IdentifierSet SetOf(uint16_t id) { return IsHighId(id) ? IdentifierSet::kSecond : IdentifierSet::kFirst; }

// The directory slot (1 to 235) an id is filed in.
inline int SlotOf(uint16_t id) { return IsHighId(id) ? id - kHighIdBase : id; }

// The position of the identifier of the set that is filed in slot, or 0 when
// no identifier of that set is (slots 192 to 235; 45 and up in the second).
int IdentifierInSlot(IdentifierSet set, int slot);

}  // namespace formats

#endif  // FORMATS_STRING_IDS_H_
