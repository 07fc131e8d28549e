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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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
  platform::Failure failure;  // a file operation that failed: the check stops
};

// The file being read.
struct Reader {
  platform::TextFile text;
  std::string file;  // as it stands in the directory
  std::string line;
  int number = 0;  // of the line just read
  int64_t full_length = 0;  // of the line just read in the file, before the cut at 255
  Pass pass = Pass::kDefinition;
};

// A note; none once the file's reading has failed (its end is then no end).
void Note(GroupCheck& g, const Reader& r, int line, std::string message) {
  if (r.text.failure) return;
  (*g.report)(CheckNote{r.file, line, std::move(message)});
}

// Whether the byte ends a line of the file being read.
bool EndsLine(const platform::TextFile& t, char c) {
  return c == '\r' || c == platform::kCtrlZ || (c == '\n' && t.lf_ends_line);
}

// The length the line that starts at start and takes consumed bytes has in
// the file, without its line end. Asked only of a line read at the 255
// characters kept, the one kind that may have been cut.
int64_t FullLineLength(const platform::TextFile& t, int64_t start, int64_t consumed) {
  char next = 0;
  int64_t at = start + static_cast<int64_t>(platform::kShortStringMax);
  if (platform::ReadAt(t.file, at, &next, 1) != 1 || EndsLine(t, next)) return platform::kShortStringMax;
  char end[2] = {0, 0};
  int64_t got = platform::ReadAt(t.file, start + consumed - 2, end, 2);
  if (got != 2) return consumed;
  if (end[0] == '\r' && end[1] == '\n') return consumed - 2;
  return consumed - (end[1] == '\r' || (end[1] == '\n' && t.lf_ends_line) ? 1 : 0);
}

bool NextLine(Reader& r) {
  if (platform::TextEof(r.text)) return false;
  const int64_t start = r.text.offset;
  int64_t consumed = 0;
  platform::ReadTextLineInto(r.text, &r.line, &consumed);
  r.full_length = static_cast<int64_t>(r.line.size());
  if (r.line.size() == platform::kShortStringMax) r.full_length = FullLineLength(r.text, start, consumed);
  ++r.number;
  return true;
}

// Input quoted in a note: control bytes and bytes that are no UTF-8 text
// escaped, at most 200 characters.
std::string Shown(std::string_view text) { return platform::EscapeInput(text); }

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
  std::string shown = "\"" + Shown(platform::Utf8Encode(cp)) + "\"";
  return byte.empty() ? ", which has no " + shown : ", where " + shown + " is " + byte;
}

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

bool IsAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

// The bytes as the board shows them, in code page 437.
std::string Glyphs(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) out += platform::GlyphUtf8(static_cast<unsigned char>(ch));
  return out;
}

// Where a line holds a Latin-1 letter as part of a word, or npos. Latin-1
// text never holds the bytes 80 to 9F (its control codes; code page 437's
// accented letters), so a line with one of them is taken as code page 437.
// A letter byte counts, from C0 up (not the signs D7 and F7, nor E1, code
// page 437's "ß" too): between two ASCII letters ("Caf\xE9s"), at the end
// of a word ("caf\xE9"), or at the start of one before two lower-case
// letters ("\xDCber"). A byte beside another byte from 80 up is box or
// block art, not a word.
std::size_t Latin1LetterAt(std::string_view line) {
  const auto at = [&](std::size_t i) -> unsigned {
    return i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
  };
  for (std::size_t i = 0; i < line.size(); ++i)
    if (at(i) >= 0x80 && at(i) <= 0x9F) return std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    unsigned c = at(i);
    if (c < 0xC0 || c == 0xD7 || c == 0xF7 || c == 0xE1) continue;
    bool after_letter = i > 0 && IsAsciiLetter(static_cast<unsigned char>(at(i - 1)));
    bool before_letter = IsAsciiLetter(static_cast<unsigned char>(at(i + 1)));
    bool word_start = (i == 0 || (at(i - 1) < 0x80 && !after_letter)) && IsAsciiLower(static_cast<unsigned char>(at(i + 1))) &&
                      IsAsciiLower(static_cast<unsigned char>(at(i + 2)));
    bool word_end = after_letter && at(i + 1) < 0x80;
    if ((after_letter && before_letter) || word_end || word_start) return i;
  }
  return std::string_view::npos;
}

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
  std::string message = "unknown string definition \"" + Shown(text) + "\"";
  std::string_view near = NearestIdentifier(text, g.high_set);
  if (!near.empty()) message += ", did you mean " + std::string(near) + "?";
  Note(g, r, r.number, message);
}

// A line outside a definition that begins with a byte-order mark (a second
// one at the start of the file, or files joined together): strcomp passes
// over only the one at the very start, so it reads the line as a comment,
// and a header behind the mark is lost with its definition (whose body
// lines are then read as comments).
void NoteByteOrderMark(GroupCheck& g, const Reader& r) {
  std::string_view rest = r.line;
  std::size_t marks = 0;
  while (rest.starts_with(kByteOrderMark)) {
    rest.remove_prefix(kByteOrderMark.size());
    ++marks;
  }
  if (marks == 0) return;
  std::string what = marks == 1 ? "a byte-order mark (bytes EF BB BF)" : std::to_string(marks) + " byte-order marks";
  std::string where = r.number == 1 ? " after the one at the start of the file, which is passed over" : "";
  std::string message = "the line begins with " + what + where + "; strcomp reads the line as a comment";
  if (ParseHeaderLine(rest).is_header)
    message += ", not as the header \"" + Shown(platform::TrimView(rest)) + "\", and compiles no definition from it";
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
           "\"" + Shown(platform::TrimView(r.line)) + "\" is body text of " + name + " (line " +
               std::to_string(header) + "): is its \"*\" line missing?");
    if (r.full_length > static_cast<int64_t>(r.line.size()))
      Note(g, r, r.number,
           "the line is " + std::to_string(r.full_length) + " characters long; strcomp keeps the first " +
               std::to_string(platform::kShortStringMax) + " and drops the rest (end a shorter piece with \"@@@\" " +
               "to join the next line to it)");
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

// One pass over a file; false when the compiler would stop in it, or when a
// file operation failed (g.failure).
bool CheckFile(GroupCheck& g, const std::string& name, Pass pass) {
  Reader r;
  r.file = NameInDirectory(name);
  r.pass = pass;
  if ((g.failure = OpenDefinitionFile(name, &r.text))) return false;
  bool complete = true;
  while (complete && NextLine(r)) {
    HeaderLine header = ParseHeaderLine(r.line);
    if (!header.is_header) {
      NoteByteOrderMark(g, r);
      continue;
    }
    int position = FindIdentifier(platform::UpperCase(header.text));
    if (position == 0) {
      NoteUnknown(g, r, header.text);
      continue;
    }
    bool written = CheckHeader(g, r, position);
    complete = CheckBody(g, r, position, written);
  }
  if (r.text.failure) g.failure = r.text.failure;
  if (!g.failure) g.failure = platform::CloseText(r.text);
  return complete && !g.failure;
}

platform::Failure CheckGroup(std::string_view group, const NoteSink& report) {
  GroupCheck g;
  g.group = platform::UpperCase(group);
  int position = formats::FindGroup(g.group);
  g.high_set = position != 0 && formats::GroupIdentifierSet(position) == formats::IdentifierSet::kSecond;
  g.report = &report;
  if (!CheckFile(g, DefinitionFileName(g.group), Pass::kDefinition)) return g.failure;
  std::string defaults = DefaultDefinitionFileName(g.group);
  if (defaults.empty()) return platform::Ok();
  if (!platform::FileExists(defaults)) {
    report(CheckNote{defaults, 0, "missing; strcomp cannot compile " + g.group + " without it"});
    return platform::Ok();
  }
  CheckFile(g, defaults, Pass::kDefault);
  return g.failure;
}

}  // namespace

std::string NoteText(const CheckNote& note) {
  if (note.file.empty()) return note.message;
  std::string file = Shown(note.file);
  if (note.line == 0) return file + ": " + note.message;
  return file + ":" + std::to_string(note.line) + ": " + note.message;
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
    if (first_cp == 0xFEFF)
      return "a byte-order mark (bytes " + bytes + ") in the text; the board shows it as \"" +
             Glyphs(line.substr(first, first_len)) + "\"";
    return "UTF-8 text \"" + Shown(platform::Utf8Encode(first_cp)) + "\" (bytes " + bytes +
           "); the board shows code page 437" + WhereInCodePage(first_cp);
  }
  std::size_t at = Latin1LetterAt(line);
  if (at == std::string_view::npos) return "";
  unsigned char c = static_cast<unsigned char>(line[at]);
  std::string byte = CodePageByte(c);
  return "byte " + platform::HexByte(c) + " in a word shows as \"" + platform::Utf8Encode(platform::GlyphCodePoint(c)) +
         "\"; if Latin-1 \"" + platform::Utf8Encode(c) + "\" was meant, code page 437 has " +
         (byte.empty() ? "no such character" : "it as " + byte);
}

long CheckDefinitionFiles(const NoteSink& report, platform::Failure* failure) {
  platform::Failure unused;
  if (failure == nullptr) failure = &unused;
  *failure = {};
  long count = 0;
  NoteSink counted = [&](const CheckNote& note) {
    ++count;
    report(note);
  };
  if (!AnyDefinitionFile()) {
    counted(CheckNote{"", 0, NoDefinitionFileText()});
    return count;
  }
  for (int position = 1; position <= formats::kGroupCount; ++position) {
    std::string group(formats::GroupName(position));
    if (platform::FileExists(DefinitionFileName(group)))
      if ((*failure = CheckGroup(group, counted))) break;
  }
  return count;
}

platform::RunEnd RunCheck() {
  static char buffer[1 << 16];
  std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
  long shown = 0;
  platform::Failure failure;
  long count = CheckDefinitionFiles(
      [&](const CheckNote& note) {
        if (shown == kNotesShown) return;
        ++shown;
        std::string line = NoteText(note) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
      },
      &failure);
  if (failure) return failure;
  if (count > shown) std::fprintf(stderr, "... and %ld more %s\n", count - shown, count - shown == 1 ? "note" : "notes");
  std::fflush(stderr);
  return count == 0 ? 0 : 1;
}

}  // namespace strcomp
