// The fixed vocabulary of STRCOMP: the four string groups in the order they
// are compiled, and the 235 string identifiers a definition file may define.
// An identifier's id decides the slot that holds its string in a group's data
// file, so names, ids and order are an interface with the board's programs.
#ifndef STRCOMP_IDTABLE_H_
#define STRCOMP_IDTABLE_H_

#include <cstdint>
#include <string_view>

namespace strcomp {

inline constexpr int kGroupCount = 4;
// MSTRMSG, MSTRCLR, TSTRMSG, RSTRCLR.
extern const std::string_view kGroupNames[kGroupCount];

struct StringIdentifier {
  std::string_view name;
  uint16_t id;
};

inline constexpr int kIdentifierCount = 235;
// Ids of 5000 and more form the second set; they are filed in slot id - 5000.
inline constexpr uint16_t kHighIdBase = 5000;

// Row 1 is kIdentifierTable[0].
extern const StringIdentifier kIdentifierTable[kIdentifierCount];

// The group name at position 1 to 4.
std::string_view GroupName(int position);

// The row at position 1 to 235.
const StringIdentifier& IdentifierAt(int position);

// The position (1 to 235) of the row whose name equals name exactly, or 0.
// The caller upper-cases first.
int FindIdentifier(std::string_view name);

// True for an id of the second set.
inline bool IsHighId(uint16_t id) { return id >= kHighIdBase; }

// The directory slot (1 to 235) an id is filed in.
inline int SlotOf(uint16_t id) { return IsHighId(id) ? id - kHighIdBase : id; }

}  // namespace strcomp

#endif  // STRCOMP_IDTABLE_H_
