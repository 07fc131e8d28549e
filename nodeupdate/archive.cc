#include "nodeupdate/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "formats/locate.h"
#include "platform/cmdline.h"
#include "platform/text.h"

namespace nodeupdate {
namespace {

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive*)>;

// The base (one of bases, upper-cased) of a member name base.nnn, nnn three
// digits of a day number; "" when the name is anything else, a path too.
std::string MemberBase(std::string_view name, const std::vector<std::string>& bases, int* day) {
  std::string upper = platform::UpperCase(name);
  for (const std::string& base : bases) {
    std::string_view b = base;
    if (upper.size() != b.size() + 4 || upper.compare(0, b.size(), b) != 0 || upper[b.size()] != '.') continue;
    int d = formats::CandidateDay(upper);
    if (d != 0 && formats::DayExtension(d) == upper.substr(b.size() + 1)) {
      *day = d;
      return std::string(b);
    }
  }
  return "";
}

// Every name read from an archive is shown escaped, at most so long.
std::string Quoted(std::string_view name) { return platform::Quoted(name); }

// libarchive's text for its last error (which may quote a name from the
// archive), escaped; otherwise the text given.
std::string ErrorText(struct archive* a, const char* otherwise) {
  const char* text = archive_error_string(a);
  return platform::EscapeInput(text ? text : otherwise);
}

// The kind of archive the first bytes announce, "" for none known.
std::string_view KindBySignature(std::string_view bytes) {
  struct Signature {
    std::size_t at;
    std::string_view bytes, kind;
  };
  static constexpr Signature kSignatures[] = {
      {0, "PK\x03\x04", "ZIP"}, {0, "PK\x05\x06", "ZIP"},       {0, "PK\x07\x08", "ZIP"},
      {0, "7z\xbc\xaf", "7-Zip"}, {0, "Rar!\x1a\x07", "RAR"},     {0, "MSCF", "CAB"},
      {2, "-lh", "LHA"},          {2, "-lz", "LHA"},
  };
  for (const Signature& s : kSignatures)
    if (bytes.size() >= s.at + s.bytes.size() && bytes.substr(s.at, s.bytes.size()) == s.bytes) return s.kind;
  return "";
}

// Why the bytes could not be opened as an archive.
std::string NotOpened(std::string_view bytes) {
  if (bytes.empty()) return "it is empty (0 bytes): a damaged archive";
  std::string_view kind = KindBySignature(bytes);
  if (kind.empty()) return std::string("not an archive of a kind nodeupdate reads (") + kArchiveKinds + ")";
  return "a damaged archive: it begins as a " + std::string(kind) + " archive but is cut short, damaged or empty";
}

std::string TooLarge(std::string_view name, std::size_t max_member) {
  return "the member " + Quoted(name) + " is larger than " + platform::NumberText(static_cast<long long>(max_member)) +
         " bytes";
}

// What a member must be named, for a message: "" for FidoNet's bases,
// else " (FSXNET.nnn)" or " (BASE.nnn or DIFF.nnn)".
std::string Named(const std::vector<std::string>& bases) {
  if (bases == FidoNetMemberBases()) return "";
  std::string text;
  for (const std::string& b : bases) text += (text.empty() ? " (" : " or ") + platform::EscapeInput(b) + ".nnn";
  return text + ")";
}

// Checks one member's header; "" when it may be taken.
std::string CheckMember(struct archive_entry* entry, std::size_t max_member, const std::vector<std::string>& bases,
                        ArchiveMember* m) {
  const char* path = archive_entry_pathname(entry);
  m->name = path ? path : "";
  if (m->name.empty()) return "a member has no name";
  if (m->name.find_first_of("/\\") != std::string::npos || m->name.find("..") != std::string::npos)
    return "the member name " + Quoted(m->name) + " is a path";
  if (archive_entry_filetype(entry) != AE_IFREG) return "the member " + Quoted(m->name) + " is not a plain file";
  m->base = MemberBase(m->name, bases, &m->day);
  if (m->base.empty()) return "the member " + Quoted(m->name) + " is not a nodelist or difference file" + Named(bases);
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > static_cast<la_int64_t>(max_member))
    return TooLarge(m->name, max_member);
  return "";
}

// Reads the current member's data into m->bytes; "" when it was read whole.
// *total counts the data of all members read so far.
std::string ReadMemberData(struct archive* a, std::size_t max_member, std::size_t max_total, std::size_t* total,
                           ArchiveMember* m) {
  char buf[65536];
  for (;;) {
    la_ssize_t n = archive_read_data(a, buf, sizeof buf);
    if (n == 0) return "";
    if (n < 0) return ErrorText(a, "the data cannot be read");
    if (m->bytes.size() + static_cast<std::size_t>(n) > max_member) return TooLarge(m->name, max_member);
    if (*total + static_cast<std::size_t>(n) > max_total)
      return "the members together are larger than " + platform::NumberText(static_cast<long long>(max_total)) +
             " bytes";
    *total += static_cast<std::size_t>(n);
    m->bytes.append(buf, static_cast<std::size_t>(n));
  }
}

// Reads the archive: every member's header, and the data of the member
// numbered data_of (all of them when it is kAllData, none when kNoData).
constexpr std::size_t kAllData = static_cast<std::size_t>(-1);
constexpr std::size_t kNoData = static_cast<std::size_t>(-2);

ArchiveContents ReadMembers(std::string_view bytes, std::size_t data_of, std::size_t max_member,
                            std::size_t max_total, const std::vector<std::string>& bases);

}  // namespace

std::vector<std::string> FidoNetMemberBases() { return {formats::kNodelistBaseName, formats::kNodediffBaseName}; }

int ArchiveDayDigits(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 4 || name[base.size()] != '.') return -1;
  if (platform::UpperCase(name.substr(0, base.size())) != platform::UpperCase(base)) return -1;
  char letter = name[base.size() + 1];
  char d1 = name[base.size() + 2], d2 = name[base.size() + 3];
  bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (!is_letter || d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') return -1;
  return (d1 - '0') * 10 + (d2 - '0');
}

ArchiveContents ReadArchive(std::string_view bytes, bool with_data, std::size_t max_member, std::size_t max_total,
                            const std::vector<std::string>& bases) {
  return ReadMembers(bytes, with_data ? kAllData : kNoData, max_member, max_total, bases);
}

std::string ReadArchiveMember(std::string_view bytes, std::string_view base, int digits, bool with_data,
                              ArchiveMember* member, std::size_t max_member, const std::vector<std::string>& bases) {
  ArchiveContents contents = ReadMembers(bytes, kNoData, max_member, max_member, bases);
  if (!contents.error.empty()) return contents.error;
  const std::string b = platform::UpperCase(base);
  std::size_t picked = kNoData;
  for (std::size_t i = 0; i < contents.members.size(); ++i) {
    if (contents.members[i].base != b) continue;
    if (picked != kNoData) return "it holds more than one " + b + ".nnn";
    picked = i;
  }
  if (picked == kNoData) return "it holds no " + b + ".nnn";
  if (contents.members[picked].day % 100 != digits)
    return "it holds " + platform::EscapeInput(platform::UpperCase(contents.members[picked].name)) +
           ", whose day does not end in its name's two digits";
  *member = std::move(contents.members[picked]);
  return with_data ? ReadChosenMember(bytes, member, max_member, bases) : "";
}

std::string ReadChosenMember(std::string_view bytes, ArchiveMember* member, std::size_t max_member,
                             const std::vector<std::string>& bases) {
  ArchiveContents contents = ReadMembers(bytes, member->index, max_member, max_member, bases);
  if (!contents.error.empty()) return contents.error;
  if (member->index >= contents.members.size() || contents.members[member->index].name != member->name)
    return "it changed while nodeupdate ran";
  *member = std::move(contents.members[member->index]);
  return "";
}

namespace {

ArchiveContents ReadMembers(std::string_view bytes, std::size_t data_of, std::size_t max_member,
                            std::size_t max_total, const std::vector<std::string>& bases) {
  ArchiveContents out;
  ArchivePtr a(archive_read_new(), archive_read_free);
  if (!a) {
    out.error = "out of memory";
    return out;
  }
  // Only the packers nodelists travel in; no filter that starts a program.
  // A ZIP archive is read through its central directory, which stands at its
  // end, so that one cut short is refused even where its first member is
  // whole.
  archive_read_support_format_zip_seekable(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_cab(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    out.error = NotOpened(bytes);
    return out;
  }
  std::size_t total = 0;
  for (;;) {
    struct archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      out.error = "a damaged archive: " + ErrorText(a.get(), "a member's header cannot be read");
      break;
    }
    if (out.members.size() == kMaxMembers) {
      out.error = "more than " + platform::NumberText(kMaxMembers) + " members";
      break;
    }
    ArchiveMember m;
    m.index = out.members.size();
    out.error = CheckMember(entry, max_member, bases, &m);
    if (out.error.empty() && (data_of == kAllData || data_of == out.members.size()))
      out.error = ReadMemberData(a.get(), max_member, max_total, &total, &m);
    if (!out.error.empty()) break;
    out.members.push_back(std::move(m));
  }
  if (out.error.empty() && out.members.empty()) out.error = "it holds no nodelist or difference file";
  if (!out.error.empty()) out.members.clear();
  return out;
}

}  // namespace

}  // namespace nodeupdate
