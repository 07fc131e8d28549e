/*
 * Reads a string data file held in memory through its directory of slots and turns it into text: a
 * list of structure faults, a listing, or a definition file. OpenStringFile must succeed before
 * the listing and definition steps, which work on the StringFile it fills; the two structure
 * checks parse the raw bytes themselves. Opening checks no slot, so those later steps must cope
 * with bodies outside the file and with slots that have no identifier. Slot numbers and identifier
 * positions count from 1, which leaves 0 free to mean "none".
 */
#include "strdump/dump.h"

#include <algorithm>
#include <tuple>

#include "platform/glyphs.h"
#include "platform/text.h"

namespace strdump {

namespace {

using formats::kDirectorySize;
using formats::kSlotCount;

// A body line ending in these characters joins the next one without a line end.
constexpr std::string_view kJoinMarker = "@@@";
// Columns of the listing.
constexpr std::size_t kNameWidth = 39;  // the longest identifier
// Two columns deeper than the three-digit slot number, so body text lines up under the
// identifiers.
constexpr std::string_view kBodyIndent = "     ";

// Pads n with spaces on the left, so 24 in width 5 gives "   24". A number wider than the column
// is kept whole and pushes the rest of the line to the right.
std::string RightAligned(long long n, std::size_t width) {
  std::string s = platform::NumberText(n);
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::string SlotName(int slot) { return "slot " + platform::NumberText(slot); }

// The slot's line in the listing: number, identifier, length, "!".
std::string SlotLine(const StringFile& f, int slot) {
  // Slots count from 1 but the array from 0, so slot must be 1 to kSlotCount.
  const formats::SlotEntry& e = f.directory.slots[slot - 1];
  int position = IdentifierOfSlot(f, slot);
  std::string name = position ? std::string(formats::IdentifierAt(position).name) : "-";
  std::string line = RightAligned(slot, 3) + "  " + platform::PadRight(name, kNameWidth) + "  " +
                     RightAligned(e.length, 5);
  // A bit test, so the "!" shows even when other, faulty flag bits are set beside it.
  if (e.flags & formats::kBangFlag) line += "  !";
  return line;
}

// Appends a line of the definition file, CR LF ended.
void AppendLine(std::string* out, std::string_view text) {
  out->append(text);
  out->append("\r\n");
}

// Appends body text that gets no line end: pieces short enough to be read
// whole, each followed by the join marker.
void AppendJoined(std::string* out, std::string_view text) {
  // The marker counts towards the length the compiler can read, so a piece is that much shorter
  // than the limit: with a limit of 255, 600 characters become lines of 252, 252 and 96, each plus
  // "@@@". Empty text writes nothing.
  const std::size_t piece = platform::kShortStringMax - kJoinMarker.size();
  while (!text.empty()) {
    std::size_t n = std::min(text.size(), piece);
    out->append(text.substr(0, n));
    AppendLine(out, kJoinMarker);
    text.remove_prefix(n);
  }
}

// Appends one body line: text, then CR LF when line_end. A line that the
// compiler would cut, take for the terminator, or shorten by a marker of its
// own is written joined and ended by an empty line.
void AppendBodyLine(std::string* out, std::string_view text, bool line_end) {
  // Only the last stretch of a body can lack its CR LF; ending on a marker keeps the compiler from
  // adding a line end that the body does not have.
  if (!line_end) {
    AppendJoined(out, text);
    return;
  }
  // The trimmed comparison catches "  *  " as well as "*". Exactly kShortStringMax characters
  // still fit as they are; one more forces the joined form.
  bool as_is = text.size() <= platform::kShortStringMax && platform::TrimView(text) != "*" &&
               !text.ends_with(kJoinMarker);
  if (as_is) {
    AppendLine(out, text);
    return;
  }
  AppendJoined(out, text);
  // The marker before it has swallowed its own line end, so this empty line gives it back:
  // "ends@@@" is written as "ends@@@@@@" and then an empty line.
  AppendLine(out, "");
}

// Why a body cannot stand in a definition file, or "".
std::string UnwritableBody(std::string_view body) {
  // Gives the first obstacle met, not all of them. DefinitionFile relies on an empty answer here:
  // every carriage return is then followed by a line feed, so splitting at CR LF leaves no stray
  // one inside a line.
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == platform::kCtrlZ) return "its body holds a Ctrl-Z (1A), which ends a definition file";
    // The end test must come first, as a carriage return in the last byte has no next byte to look
    // at.
    if (body[i] == '\r' && (i + 1 == body.size() || body[i + 1] != '\n'))
      return "its body holds a carriage return without a line feed, which a definition file cannot hold";
  }
  return "";
}

}  // namespace

// Cuts the name after its last "/" or "\", upper-cases it, takes the extension off and looks up
// what is left. The whole remainder must match: "XMSTRMSG.DAT" gives 0, and so does "MSTRMSG"
// without its extension.
int GroupOfFileName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string upper = platform::UpperCase(name);
  if (!upper.ends_with(formats::kDataFileExtension)) return 0;
  upper.resize(upper.size() - std::string_view(formats::kDataFileExtension).size());
  return formats::FindGroup(upper);
}

// f keeps a view of data, not a copy, so the bytes must outlive f. On false f is left untouched.
// True says only that the directory could be read, not that its slots are sound.
bool OpenStringFile(std::string_view data, int group, StringFile* f) {
  std::optional<formats::SlotDirectory> d = formats::DirectoryOfFile(data);
  if (!d) return false;
  f->data = data;
  f->directory = *d;
  f->group = group;
  f->set = formats::GroupIdentifierSet(group);
  return true;
}

// The same slot number can stand for one identifier in each set: slot 13 is CHAT_BELL in MSTRCLR
// but FILE_INTERIOR_LISTING_HEADER in TSTRMSG. The group's own set is therefore asked first, and
// the other one only when it has nothing there.
int IdentifierOfSlot(const StringFile& f, int slot) {
  using formats::IdentifierSet;
  if (int own = formats::IdentifierInSlot(f.set, slot)) return own;
  return formats::IdentifierInSlot(f.set == IdentifierSet::kFirst ? IdentifierSet::kSecond : IdentifierSet::kFirst,
                                   slot);
}

// A file too short for a directory also gives "" here, because StructureFaults reports that case
// itself.
std::string NoStringDataReason(std::string_view data) {
  std::optional<formats::SlotDirectory> d = formats::DirectoryOfFile(data);
  if (!d || d->count == kSlotCount) return "";
  const long long size = static_cast<long long>(data.size());
  int faulty = 0;
  // Applies the offset, length and flag rules of StructureFaults, but only counts the slots that
  // break them; a rule changed there has to change here too. A slot counts once however many rules
  // it breaks, and a missing identifier does not count.
  for (const formats::SlotEntry& e : d->slots) {
    bool sound = e.offset == 0 ? e.length == 0 && e.flags == 0
                               : e.offset >= kDirectorySize && e.offset + static_cast<long long>(e.length) <= size &&
                                     e.length <= formats::kMaxStringSize && (e.flags & ~formats::kBangFlag) == 0;
    if (!sound) ++faulty;
  }
  // Doubling avoids a rounded half: of 235 slots, 117 faulty ones still pass (234) and 118 do not
  // (236).
  if (faulty * 2 <= kSlotCount) return "";
  return "no string data file: the slot count is " + platform::NumberText(d->count) + ", not " +
         platform::NumberText(kSlotCount) + ", and " + platform::NumberText(faulty) + " of the " +
         platform::NumberText(kSlotCount) + " slots are faulty";
}

// Without a directory nothing else can be checked, so that fault stands alone. A wrong slot count
// does not stop the check, and all kSlotCount entries are still read.
std::vector<std::string> StructureFaults(std::string_view data) {
  std::vector<std::string> faults;
  std::optional<formats::SlotDirectory> d = formats::DirectoryOfFile(data);
  if (!d) {
    faults.push_back("the file is " + platform::NumberText(static_cast<long long>(data.size())) +
                     " bytes, shorter than the directory of " + platform::NumberText(kDirectorySize));
    return faults;
  }
  if (d->count != kSlotCount)
    faults.push_back("the slot count is " + platform::NumberText(d->count) + ", not " +
                     platform::NumberText(kSlotCount));
  const long long size = static_cast<long long>(data.size());
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const formats::SlotEntry& e = d->slots[slot - 1];
    std::string at = SlotName(slot) + ": ";
    if (e.offset == 0) {
      if (e.length != 0 || e.flags != 0) faults.push_back(at + "undefined (offset 0) but its length or flags are set");
      continue;
    }
    // The offset tests form a chain, so a slot gets at most one message about its place; the
    // length, flags and identifier tests after it stand on their own and can add more. The sum is
    // taken in long long, since a large 32-bit offset plus a length could overflow. A body that
    // ends exactly at the end of the file is sound.
    if (e.offset < 0) {
      faults.push_back(at + "body offset " + platform::NumberText(e.offset) + " is negative");
    } else if (e.offset < kDirectorySize) {
      faults.push_back(at + "body offset " + platform::NumberText(e.offset) + " lies inside the directory");
    } else if (e.offset + static_cast<long long>(e.length) > size) {
      faults.push_back(at + "body of " + platform::NumberText(e.length) + " bytes at offset " +
                       platform::NumberText(e.offset) + " runs past the end of the file (" +
                       platform::NumberText(size) + " bytes)");
    }
    if (e.length > formats::kMaxStringSize)
      faults.push_back(at + "length " + platform::NumberText(e.length) + " is over the limit of " +
                       platform::NumberText(formats::kMaxStringSize));
    if (e.flags & ~formats::kBangFlag)
      faults.push_back(at + "flags " + platform::HexByte(e.flags) + " set bits other than the bang flag (01)");
    // No group is passed in, so the first set is consulted whichever group the file belongs to.
    if (formats::IdentifierInSlot(formats::IdentifierSet::kFirst, slot) == 0)
      faults.push_back(at + "defined, but no identifier is filed in it");
  }
  return faults;
}

std::string VisibleBody(std::string_view body, bool utf8) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Where char is signed, bytes from 128 up would be negative and fall into the control byte
    // branch.
    auto c = static_cast<unsigned char>(body[i]);
    // A line feed without its carriage return goes on to the "\x0A" form, so a '\n' in the result
    // stands for a CR LF in the body. SlotListing splits at it on that basis.
    if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else if (c == 0x1B) {
      out += "\\e";
    } else if (c == '\\') {
      // Doubled so that a body holding the text "\x0D" cannot be mistaken for one holding the
      // byte.
      out += "\\\\";
    } else if (c < 32 || c == 127 || (c >= 128 && !utf8)) {
      out += "\\x" + platform::HexByte(c);
    } else if (c >= 128) {
      out += platform::GlyphUtf8(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The slots are gone through first because the heading, put in front at the end, needs their
// number. Slots with a body outside the file count as defined too.
std::string SlotListing(const StringFile& f, std::string_view file_name, bool utf8) {
  std::string body_lines;
  int defined = 0;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    if (f.directory.slots[slot - 1].offset == 0) continue;
    ++defined;
    body_lines += SlotLine(f, slot) + "\n";
    std::optional<std::string_view> body = formats::SlotBody(f.data, f.directory, slot);
    if (!body) {
      body_lines += std::string(kBodyIndent) + "(the body lies outside the file)\n";
      continue;
    }
    std::string visible = VisibleBody(*body, utf8);
    std::string_view rest = visible;
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      body_lines += std::string(kBodyIndent) + std::string(rest.substr(0, end)) + "\n";
      // Stepping past the line break leaves nothing after a final one, so "Menu\n" gives one line
      // and not an extra empty one.
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
  }
  std::string group(formats::GroupName(f.group));
  std::string head = platform::EscapeInput(file_name) + ": group " + group + ", " +
                     (f.set == formats::IdentifierSet::kFirst ? "first" : "second") + " identifier set, " +
                     platform::NumberText(defined) + " slots defined, " +
                     platform::NumberText(static_cast<long long>(f.data.size())) + " bytes\n";
  return head + body_lines;
}

std::string UndefinedListing(const StringFile& f) {
  std::string out;
  for (int position = 1; position <= formats::kIdentifierCount; ++position) {
    const formats::StringIdentifier& row = formats::IdentifierAt(position);
    // Both sets use the same slot numbers, so the set must be compared before the slot means
    // anything.
    if (formats::SetOf(row.id) != f.set) continue;
    int slot = formats::SlotOf(row.id);
    if (f.directory.slots[slot - 1].offset != 0) continue;
    out += RightAligned(slot, 3) + "  " + std::string(row.name) + "\n";
  }
  return out;
}

// Walks the defined slots by body offset and writes each as an empty line, a header, the body
// lines and a closing "*". Faults therefore come in that order too, not by slot number.
Definitions DefinitionFile(const StringFile& f, std::string_view file_name) {
  Definitions defs;
  std::string group(formats::GroupName(f.group));
  AppendLine(&defs.text, "Definitions of " + platform::EscapeInput(file_name) + ", string group " + group +
                             ", written by strdump.");
  AppendLine(&defs.text, "Saved as " + group +
                             ".TXT, they compile back into the same slots; a message group wants an empty file of"
                             " default definitions beside it.");
  // The defined slots in the order their bodies lie in the file.
  std::vector<std::tuple<int32_t, uint16_t, int>> order;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const formats::SlotEntry& e = f.directory.slots[slot - 1];
    if (e.offset != 0) order.emplace_back(e.offset, e.length, slot);
  }
  // Tuples compare by offset, then length, then slot, so an empty body comes before a longer one
  // at the same offset.
  std::sort(order.begin(), order.end());
  for (const auto& [offset, length, slot] : order) {
    const formats::SlotEntry& e = f.directory.slots[slot - 1];
    std::string at = SlotName(slot) + ": ";
    int position = IdentifierOfSlot(f, slot);
    std::optional<std::string_view> body = formats::SlotBody(f.data, f.directory, slot);
    std::string unwritable = body ? UnwritableBody(*body) : "";
    // A slot left out gets one reason, the first that applies in the order of the conditions
    // below. The body is examined only if it lies inside the file.
    if (position == 0 || !body || !unwritable.empty()) {
      defs.faults.push_back(at + (position == 0 ? "no identifier is filed in it"
                                  : !body      ? "its body lies outside the file"
                                               : unwritable) +
                            "; left out");
      continue;
    }
    // Unlike the faults above, this one does not drop the slot: flags 05 are reported and the slot
    // is still written, with "!" for the bit that can be kept.
    if (e.flags & ~formats::kBangFlag)
      defs.faults.push_back(at + "flags " + platform::HexByte(e.flags) + " cannot be written; only the bang flag is kept");
    AppendLine(&defs.text, "");
    AppendLine(&defs.text, std::string("*") + ((e.flags & formats::kBangFlag) ? "!" : "") +
                               std::string(formats::IdentifierAt(position).name));
    std::string_view rest = *body;
    // An empty body skips the loop, so its header is followed directly by the closing "*".
    while (!rest.empty()) {
      std::size_t end = rest.find("\r\n");
      bool line_end = end != std::string_view::npos;
      AppendBodyLine(&defs.text, rest.substr(0, end), line_end);
      rest.remove_prefix(line_end ? end + 2 : rest.size());
    }
    AppendLine(&defs.text, "*");
  }
  return defs;
}

}  // namespace strdump
