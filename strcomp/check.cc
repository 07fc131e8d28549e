#include "strcomp/check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/string_data.h"
#include "formats/string_ids.h"
#include "platform/dosfile.h"
#include "platform/glyphs.h"
#include "platform/text.h"
#include "platform/textfile.h"
#include "strcomp/compile.h"

namespace strcomp {

namespace {

using formats::FindIdentifier;
using formats::IdentifierAt;
using formats::IsHighId;
using formats::SlotOf;

enum class Pass { kDefinition, kDefault };

// The definition that last started a slot.
struct SlotUse {
  int line = 0;  // 0: the slot is not defined yet
  int position = 0;
  bool in_default = false;
};

struct GroupCheck {
  std::string group;
  bool high_set = false;  // the identifier set the group takes
  SlotUse slots[formats::kSlotCount];
  const NoteSink* report = nullptr;
};

// The file being read.
struct Reader {
  platform::TextFile text;
  std::string file;  // as it stands in the directory
  std::string line;
  int number = 0;  // of the line just read
  Pass pass = Pass::kDefinition;
};

void Note(GroupCheck& g, const Reader& r, int line, std::string message) {
  (*g.report)(CheckNote{r.file, line, std::move(message)});
}

bool NextLine(Reader& r) {
  if (platform::TextEof(r.text)) return false;
  platform::ReadTextLineInto(r.text, &r.line);
  ++r.number;
  return true;
}

std::string Name(int position) { return std::string(IdentifierAt(position).name); }

const char* SetName(bool high) { return high ? "second" : "first"; }

// Where code page 437 has the character: "byte NN", or "" when it has none.
std::string CodePageByte(char32_t cp) {
  uint8_t b = platform::CodePage437Of(cp);
  return b == 0 ? "" : "byte " + platform::HexByte(b);
}

// ", where "c" is byte NN" or ", which has no "c"".
std::string WhereInCodePage(char32_t cp) {
  std::string byte = CodePageByte(cp);
  std::string shown = "\"" + platform::Utf8Encode(cp) + "\"";
  return byte.empty() ? ", which has no " + shown : ", where " + shown + " is " + byte;
}

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The edit distance of a and b when it is at most bound, otherwise bound + 1:
// only the cells within bound of the diagonal are computed, and the walk ends
// as soon as a whole row is past the bound.
std::size_t BoundedEditDistance(std::string_view a, std::string_view b, std::size_t bound) {
  const std::size_t past = bound + 1;
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > bound) return past;
  static thread_local std::vector<std::size_t> row;
  row.assign(b.size() + 1, 0);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = std::min(j, past);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t from = i > bound ? i - bound : 1;
    std::size_t to = std::min(b.size(), i + bound);
    std::size_t diag = row[from - 1];
    row[from - 1] = from == 1 ? std::min(i, past) : past;
    std::size_t least = row[from - 1];
    for (std::size_t j = from; j <= to; ++j) {
      std::size_t up = row[j];
      row[j] = std::min({up + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1), past});
      least = std::min(least, row[j]);
      diag = up;
    }
    if (to < b.size()) row[to + 1] = past;
    if (least >= past) return past;
  }
  return row[b.size()];
}

// A lower bound of the edit distance from the characters alone: the larger
// of the counts of characters that one text has more of than the other.
// Identifier names use A-Z, 0-9 and "_"; every other character shares one
// count, which can only lower the bound.
struct Letters {
  static constexpr std::size_t kKinds = 38;
  std::array<uint8_t, kKinds> count{};
  uint64_t present = 0;  // bit k: kind k occurs
  explicit Letters(std::string_view s) {
    for (char ch : s) {
      auto c = static_cast<unsigned char>(ch);
      std::size_t kind = c >= 'A' && c <= 'Z' ? c - 'A' : c >= '0' && c <= '9' ? 26 + (c - '0') : c == '_' ? 36 : 37;
      if (count[kind] < 255) ++count[kind];
      present |= uint64_t{1} << kind;
    }
  }
};

std::size_t LetterDistance(const Letters& a, const Letters& b, std::size_t bound) {
  // First the kinds that one text has and the other lacks, each at least one
  // edit; most names are ruled out by that alone.
  auto only_a = static_cast<std::size_t>(std::popcount(a.present & ~b.present));
  auto only_b = static_cast<std::size_t>(std::popcount(b.present & ~a.present));
  if (std::max(only_a, only_b) > bound) return bound + 1;
  std::size_t more = 0, fewer = 0;
  for (std::size_t k = 0; k < Letters::kKinds; ++k) {
    int d = a.count[k] - b.count[k];
    if (d > 0)
      more += static_cast<std::size_t>(d);
    else
      fewer += static_cast<std::size_t>(-d);
  }
  return std::max(more, fewer);
}

void NoteUnknown(GroupCheck& g, const Reader& r, std::string_view text) {
  std::string message = "unknown string definition \"" + std::string(text) + "\"";
  std::string_view near = NearestIdentifier(text, g.high_set);
  if (!near.empty()) message += ", did you mean " + std::string(near) + "?";
  Note(g, r, r.number, message);
}

// Notes on a header that matched the identifier at position; returns whether
// the compiler writes its body.
bool CheckHeader(GroupCheck& g, const Reader& r, int position) {
  uint16_t id = IdentifierAt(position).id;
  if (IsHighId(id) != g.high_set)
    Note(g, r, r.number,
         Name(position) + " belongs to the " + SetName(IsHighId(id)) + " identifier set; " + g.group +
             " takes the " + SetName(g.high_set));
  int slot = SlotOf(id);
  SlotUse& use = g.slots[slot - 1];
  bool same = use.position == position;
  std::string earlier = use.line == 0 ? "" : Name(use.position) + " of line " + std::to_string(use.line);
  bool written = r.pass == Pass::kDefinition || use.line == 0;
  if (r.pass == Pass::kDefinition && use.line != 0) {
    Note(g, r, r.number,
         same ? Name(position) + " is defined again; this definition replaces the one of line " +
                    std::to_string(use.line)
              : Name(position) + " replaces " + earlier + ": both are filed in slot " + std::to_string(slot));
  } else if (r.pass == Pass::kDefault && use.in_default) {
    Note(g, r, r.number,
         same ? Name(position) + " is defined again; the definition of line " + std::to_string(use.line) +
                    " is used and this one dropped"
              : Name(position) + " is dropped: slot " + std::to_string(slot) + " already holds " + earlier);
  }
  if (written) use = SlotUse{r.number, position, r.pass == Pass::kDefault};
  return written;
}

// Reads the body of the definition at position that began on the line just
// read; false when the file ended inside it.
bool CheckBody(GroupCheck& g, Reader& r, int position, bool written) {
  int header = r.number;
  std::string name = Name(position);
  int length = 0;
  bool too_long = false;
  while (NextLine(r)) {
    BodyLine body = ParseBodyLine(r.line);
    if (body.terminator) return true;
    HeaderLine inner = ParseHeaderLine(r.line);
    if (inner.is_header && FindIdentifier(platform::UpperCase(inner.text)) != 0)
      Note(g, r, r.number,
           "\"" + std::string(platform::TrimView(r.line)) + "\" is body text of " + name + " (line " +
               std::to_string(header) + "): is its \"*\" line missing?");
    std::string foreign = ForeignTextNote(r.line);
    if (!foreign.empty()) Note(g, r, r.number, foreign);
    if (!written || too_long) continue;
    length += static_cast<int>(body.text.size()) + (body.line_end ? 2 : 0);
    if (length > formats::kMaxStringSize) {
      too_long = true;
      Note(g, r, r.number,
           "the body of " + name + " (line " + std::to_string(header) + ") passes " +
               std::to_string(formats::kMaxStringSize) + " bytes here; strcomp stops with its size error");
    }
  }
  Note(g, r, header,
       name + " has no \"*\" line to end it; strcomp stops with \"Unexpected end of file.\"");
  return false;
}

// The file's name as it stands in the directory (the name itself when there
// is no such file).
std::string NameInDirectory(const std::string& name) {
  std::string real;
  if (!platform::ResolvePath(name, platform::EntryKind::kFile, &real)) return name;
  std::size_t slash = real.find_last_of('/');
  return slash == std::string::npos ? real : real.substr(slash + 1);
}

// One pass over a file; false when the compiler would stop in it.
bool CheckFile(GroupCheck& g, const std::string& name, Pass pass) {
  Reader r;
  r.file = NameInDirectory(name);
  r.pass = pass;
  OpenDefinitionFile(name, &r.text);
  bool complete = true;
  while (complete && NextLine(r)) {
    HeaderLine header = ParseHeaderLine(r.line);
    if (!header.is_header) continue;
    int position = FindIdentifier(platform::UpperCase(header.text));
    if (position == 0) {
      NoteUnknown(g, r, header.text);
      continue;
    }
    bool written = CheckHeader(g, r, position);
    complete = CheckBody(g, r, position, written);
  }
  platform::CloseText(r.text);
  return complete;
}

void CheckGroup(std::string_view group, const NoteSink& report) {
  GroupCheck g;
  g.group = platform::UpperCase(group);
  int position = formats::FindGroup(g.group);
  g.high_set = position != 0 && formats::GroupIdentifierSet(position) == formats::IdentifierSet::kSecond;
  g.report = &report;
  if (!CheckFile(g, DefinitionFileName(g.group), Pass::kDefinition)) return;
  std::string defaults = DefaultDefinitionFileName(g.group);
  if (defaults.empty()) return;
  if (!platform::FileExists(defaults)) {
    report(CheckNote{defaults, 0, "missing; strcomp cannot compile " + g.group + " without it"});
    return;
  }
  CheckFile(g, defaults, Pass::kDefault);
}

}  // namespace

std::string NoteText(const CheckNote& note) {
  if (note.file.empty()) return note.message;
  if (note.line == 0) return note.file + ": " + note.message;
  return note.file + ":" + std::to_string(note.line) + ": " + note.message;
}

std::string_view NearestIdentifier(std::string_view name, bool high_set) {
  std::string upper = platform::UpperCase(platform::TrimView(name));
  // A name followed by a comment: its first word.
  std::string first_word = upper.substr(0, upper.find_first_of(" \t"));
  std::size_t near_enough = std::max<std::size_t>(2, upper.size() / 4);
  if (int position = FindIdentifier(first_word)) return IdentifierAt(position).name;
  static const std::vector<Letters> name_letters = [] {
    std::vector<Letters> v;
    for (int pos = 1; pos <= formats::kIdentifierCount; ++pos) v.emplace_back(IdentifierAt(pos).name);
    return v;
  }();
  const Letters letters(upper);
  std::string_view best;
  std::size_t best_distance = near_enough + 1;
  bool best_in_set = false;
  for (int pos = 1; pos <= formats::kIdentifierCount; ++pos) {
    const formats::StringIdentifier& row = IdentifierAt(pos);
    bool in_set = IsHighId(row.id) == high_set;
    // Only a nearer name, or one as near of the group's own set, can win.
    std::size_t bound = best_in_set || !in_set ? best_distance - 1 : best_distance;
    if (best.empty()) bound = near_enough;
    if (LetterDistance(letters, name_letters[pos - 1], bound) > bound) continue;
    std::size_t d = BoundedEditDistance(upper, row.name, bound);
    if (d > bound) continue;
    if (d < best_distance || (in_set && !best_in_set)) {
      best = row.name;
      best_distance = d;
      best_in_set = in_set;
      if (d == 0) break;
    }
  }
  return best;
}

std::string ForeignTextNote(std::string_view line) {
  // UTF-8 when every byte from 128 up belongs to a UTF-8 sequence.
  std::size_t first = std::string_view::npos, first_len = 0;
  char32_t first_cp = 0;
  bool utf8 = true;
  for (std::size_t i = 0; i < line.size() && utf8;) {
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    char32_t cp = platform::Utf8DecodeAt(line, i, &len);
    if (len == 0) {
      utf8 = false;
      break;
    }
    if (first == std::string_view::npos) {
      first = i;
      first_len = len;
      first_cp = cp;
    }
    i += len;
  }
  if (utf8 && first != std::string_view::npos) {
    std::string bytes;
    for (std::size_t k = first; k < first + first_len; ++k)
      bytes += (bytes.empty() ? "" : " ") + platform::HexByte(static_cast<unsigned char>(line[k]));
    return "UTF-8 text \"" + platform::Utf8Encode(first_cp) + "\" (bytes " + bytes +
           "); the board shows code page 437" + WhereInCodePage(first_cp);
  }
  // A Latin-1 letter between two letters; 0xE1 is the code page's "ß".
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0xC0 || c == 0xD7 || c == 0xF7 || c == 0xE1) continue;
    if (!IsAsciiLetter(static_cast<unsigned char>(line[i - 1])) ||
        !IsAsciiLetter(static_cast<unsigned char>(line[i + 1])))
      continue;
    std::string byte = CodePageByte(c);
    return "byte " + platform::HexByte(c) + " between letters shows as \"" + platform::Utf8Encode(platform::GlyphCodePoint(c)) +
           "\"; if Latin-1 \"" + platform::Utf8Encode(c) + "\" was meant, code page 437 has " +
           (byte.empty() ? "no such character" : "it as " + byte);
  }
  return "";
}

long CheckDefinitionFiles(const NoteSink& report) {
  long count = 0;
  NoteSink counted = [&](const CheckNote& note) {
    ++count;
    report(note);
  };
  bool any = false;
  std::string names;
  for (int position = 1; position <= formats::kGroupCount; ++position) {
    std::string group(formats::GroupName(position));
    names += (names.empty() ? "" : ", ") + DefinitionFileName(group);
    if (!platform::FileExists(DefinitionFileName(group))) continue;
    any = true;
    CheckGroup(group, counted);
  }
  if (!any) counted(CheckNote{"", 0, "no definition file here (" + names + ")"});
  return count;
}

int RunCheck() {
  static char buffer[1 << 16];
  std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
  long count = CheckDefinitionFiles([](const CheckNote& note) {
    std::string line = NoteText(note) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  });
  std::fflush(stderr);
  return count == 0 ? 0 : 1;
}

}  // namespace strcomp
