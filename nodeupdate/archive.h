// Nodelist archives: NODELIST.Zmm or NODEDIFF.Zmm (the letter names the
// packer, mm the day of the year's last two digits) holding NODELIST.mmm or
// NODEDIFF.mmm, or a network's own BASE.Zmm holding BASE.mmm. An archive is read whole in memory through libarchive and
// nothing of it is ever written to disk by name; an archive is refused as a
// whole when it is damaged or truncated, when a member's name is a path (a
// "/", a "\" or "..") or not a nodelist or difference file name, when a
// member is not a plain file, or when a member is larger than the limit.
#ifndef NODEUPDATE_ARCHIVE_H_
#define NODEUPDATE_ARCHIVE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nodeupdate {

// The largest member taken (a real weekly list is about 3 MB).
inline constexpr std::size_t kMaxMemberBytes = std::size_t{64} << 20;
// The most members an archive may hold.
inline constexpr std::size_t kMaxMembers = 16;
// The most data of all members together that one read of an archive keeps.
inline constexpr std::size_t kMaxDataBytes = kMaxMemberBytes;

// The name of an archive of base: base, ".", a letter and two digits.
// Gives the two digits' value, or -1 when the name is not one.
int ArchiveDayDigits(std::string_view name, std::string_view base);

// The base names a member may have, upper-cased: NODELIST and NODEDIFF
// unless a network's own names are given.
std::vector<std::string> FidoNetMemberBases();

struct ArchiveMember {
  std::string name;  // as it stands in the archive
  int day = 0;       // the day number of its extension
  std::string base;  // one of the member bases (NODELIST, NODEDIFF), upper-cased
  std::size_t index = 0;  // its place among the archive's members, from 0
  std::string bytes; // the contents, when read
};

struct ArchiveContents {
  std::string error;  // empty when the archive is good
  std::vector<ArchiveMember> members;
};

// Reads the archive held in bytes: the members' names always, their
// contents too when with_data is true (otherwise a member's data is passed
// over unread). A member larger than max_member bytes refuses the archive,
// and so do members larger than max_total bytes together, and a member
// named other than BASE.nnn for one of bases.
ArchiveContents ReadArchive(std::string_view bytes, bool with_data, std::size_t max_member = kMaxMemberBytes,
                            std::size_t max_total = kMaxDataBytes,
                            const std::vector<std::string>& bases = FidoNetMemberBases());

// The one member of an archive that the archive stands for: base.nnn with
// nnn ending in digits (the archive name's two digits). The member is chosen
// by the names alone, and an archive with none or more than one such member
// is refused before any member's data is read; with with_data only the
// chosen member's data is read then (at most max_member bytes). Gives "" or
// why the archive is refused.
std::string ReadArchiveMember(std::string_view bytes, std::string_view base, int digits, bool with_data,
                              ArchiveMember* member, std::size_t max_member = kMaxMemberBytes,
                              const std::vector<std::string>& bases = FidoNetMemberBases());

// Reads the data of the member that ReadArchiveMember chose without its
// data (*member as it gave it) in one pass over the archive, every member's
// header checked again and only that member unpacked (at most max_member
// bytes). Gives "" or why the archive is refused.
std::string ReadChosenMember(std::string_view bytes, ArchiveMember* member, std::size_t max_member = kMaxMemberBytes,
                             const std::vector<std::string>& bases = FidoNetMemberBases());

// The kinds of archive this build reads, for messages and --help.
inline constexpr char kArchiveKinds[] = "ZIP, LHA (LZH), RAR, 7-Zip, CAB";

}  // namespace nodeupdate

#endif  // NODEUPDATE_ARCHIVE_H_
