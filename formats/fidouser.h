// FIDOUSER.LST, the list of sysops' names that mail readers search by
// halving: fixed records of 65 bytes, CR LF included; the name turned as
// "Last, First" left-aligned in the first 40 columns, the address
// right-aligned ending at column 63; sorted by name without regard to case,
// then by address. Documented in docs/fidouser_lst.md.
#ifndef FORMATS_FIDOUSER_H_
#define FORMATS_FIDOUSER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/endpoints.h"

namespace formats {

inline constexpr std::size_t kUserRecordSize = 65;  // CR LF included
inline constexpr std::size_t kUserNameWidth = 40;   // the name's columns; the address after them
inline constexpr std::size_t kUserAddressEnd = 63;  // the column the address ends at

// "Joe Random User" as "User, Joe Random"; a one-word name as it is. Blanks
// at either end and runs of blanks between words are taken as one.
std::string TurnedName(std::string_view name);

struct UserEntry {
  std::string name;  // turned, at most kUserNameWidth characters
  FidoAddress address;
};

// The 65 bytes of one record.
std::string UserRecord(const UserEntry& e);

// Sorts entries into the file's order and writes them whole; records that
// would be the same byte for byte (a Zone and a Region line of one address
// and sysop) are written once.
std::string UserList(std::vector<UserEntry> entries);

// The order of the file: names upper-cased (platform::UpperCase), then
// addresses.
bool UserLess(const UserEntry& a, const UserEntry& b);

// A record read back: its name (trailing blanks cut) and address text.
// Nothing when the 65 bytes are not a record.
struct UserRecordText {
  std::string name;
  std::string address;
};
std::optional<UserRecordText> ReadUserRecord(std::string_view record);

// The addresses of the records whose name is turned (already turned, any
// case), found by halving over the whole file; empty when none.
std::vector<std::string> FindUser(std::string_view file, std::string_view turned);

}  // namespace formats

#endif  // FORMATS_FIDOUSER_H_
