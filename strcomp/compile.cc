#include "strcomp/compile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "formats/string_ids.h"
#include "platform/dosfile.h"
#include "platform/replace.h"
#include "platform/testhook.h"
#include "platform/text.h"

namespace strcomp {

namespace {

enum class Pass { kDefinition, kDefault };

// What one CompileGroup call keeps between lines.
struct GroupState {
  const ConsoleLines* console = nullptr;
  std::string name;  // upper case
  std::string line;  // a line the read buffer could not hold whole
  std::string upper;  // the header's name in upper case
  std::string message;  // a console line being put together
  formats::SlotDirectory directory;
  bool high_id = false;
  bool skipped = false;
  std::string error;  // the compile error that stopped the group
  platform::Failure failure;  // a file operation that failed and stopped it
};

// The definition being read.
struct Definition {
  int position = 0;  // row in the identifier table
  int slot = 0;
  bool written = false;
};


void Line(const GroupState& st, std::string_view text) { (*st.console)(text); }

// Reads the next line of the source file: a view into the read buffer or,
// for a line the buffer does not hold whole, into st.line. False at the
// file's end, or where its reading or the data file's writing failed.
bool NextLine(GroupState& st, CompileFiles& files, std::string_view* line) {
  if (files.data.failure || platform::TextEof(files.source)) return false;
  *line = platform::ReadTextLineView(files.source, &st.line);
  return true;
}

// What ends every body line written without "@@@".
constexpr char kLineEnd[2] = {'\r', '\n'};

// A body line that gives its bytes and CR LF and nothing else: not one that
// may be a terminator (its last byte trims away or is "*") nor one ending in
// "@@@". Every other line goes through ParseBodyLine.
bool PlainBodyLine(std::string_view line) {
  if (line.empty()) return false;
  const unsigned char last = static_cast<unsigned char>(line.back());
  return last > ' ' && last != '*' && last != '@';
}

// Passes the plain body lines ahead in the read buffer to the data file,
// counting them into *length while it stays within the largest string (the
// line that would pass it is left to the general way, which reports it).
// In a file with carriage returns, a plain line read whole with its CR LF
// is in the file the very bytes it gives, so they go over as one run.
void PassPlainLines(CompileFiles& files, int* length) {
  const bool crlf_in_file = !files.source.no_cr;
  const std::string_view run = platform::PassLinesWhile(files.source, [&](std::string_view line, std::size_t used) {
    const std::size_t gives = line.size() + 2;
    if (!PlainBodyLine(line) || *length + static_cast<int>(gives) > formats::kMaxStringSize) return false;
    // A line cut at 255 characters has more before its line end.
    if (line.data()[line.size()] != (crlf_in_file ? '\r' : '\n')) return false;
    if (crlf_in_file) {
      if (used != gives) return false;  // a lone carriage return
    } else {
      AppendData(files.data, line.data(), line.size());
      AppendData(files.data, kLineEnd, 2);
    }
    *length += static_cast<int>(gives);
    return true;
  });
  if (crlf_in_file) AppendData(files.data, run.data(), run.size());
}

// Reads a body up to its terminator; false, with st.error set, when the
// compile stops inside it.
bool ReadBody(GroupState& st, CompileFiles& files, const Definition& def) {
  formats::SlotEntry* slot = def.written ? &st.directory.slots[def.slot - 1] : nullptr;
  int length = slot ? slot->length : 0;
  for (;;) {
    if (slot) {
      PassPlainLines(files, &length);
      slot->length = static_cast<uint16_t>(length);
    } else {
      // A body that is not written needs only its terminator line, which
      // holds a "*": the lines without one are passed over unread.
      platform::SkipLinesWithout(files.source, '*');
    }
    std::string_view line;
    if (!NextLine(st, files, &line)) {
      if (!files.source.failure && !files.data.failure) st.error = "Unexpected end of file.";
      return false;
    }
    BodyLine body = ParseBodyLine(line);
    if (body.terminator) break;
    if (!slot) continue;
    length += static_cast<int>(body.text.size()) + (body.line_end ? 2 : 0);
    if (length > formats::kMaxStringSize) {
      st.error = "Max string size of " + platform::NumberText(formats::kMaxStringSize) + " chars exceeded for \"" +
                 std::string(formats::IdentifierAt(def.position).name) + "\".";
      return false;
    }
    slot->length = static_cast<uint16_t>(length);
    AppendData(files.data, body.text.data(), body.text.size());
    if (body.line_end) AppendData(files.data, kLineEnd, 2);
  }
  return true;
}

// Reads the open source file to its end; false when the compile stops.
bool ReadHeaders(GroupState& st, CompileFiles& files, Pass pass) {
  std::string_view line;
  for (;;) {
    // A header line holds a "*": the lines without one are passed over unread.
    platform::SkipLinesWithout(files.source, '*');
    if (!NextLine(st, files, &line)) return !files.source.failure && !files.data.failure;
    HeaderLine header = ParseHeaderLine(line);
    if (!header.is_header) continue;
    Definition def;
    st.upper.resize(header.text.size());
    std::transform(header.text.begin(), header.text.end(), st.upper.begin(), platform::UpperChar);
    def.position = formats::FindIdentifier(st.upper);
    if (def.position == 0) {
      static constexpr std::string_view kSkipped = "  Skipped unknown string definition: \"";
      st.message.assign(kSkipped).append(header.text).push_back('"');
      Line(st, st.message);
      st.skipped = true;
      continue;
    }
    uint16_t id = formats::IdentifierAt(def.position).id;
    if (formats::IsHighId(id)) st.high_id = true;
    def.slot = formats::SlotOf(id);
    formats::SlotEntry& entry = st.directory.slots[def.slot - 1];
    def.written = pass == Pass::kDefinition || entry.offset == 0;
    if (def.written) {
      entry.offset = static_cast<int32_t>(files.data.size);
      entry.length = 0;
      entry.flags = header.bang ? formats::kBangFlag : 0;
    }
    if (!ReadBody(st, files, def)) return false;
  }
  return true;
}

void ListUndefined(const GroupState& st) {
  Line(st, "  Undefined strings:");
  bool any = false;
  for (int pos = 1; pos <= formats::kIdentifierCount; ++pos) {
    const formats::StringIdentifier& row = formats::IdentifierAt(pos);
    if (formats::IsHighId(row.id) != st.high_id) continue;
    if (st.directory.slots[formats::SlotOf(row.id) - 1].offset != 0) continue;
    Line(st, "    " + std::string(row.name));
    any = true;
  }
  if (!any) Line(st, "    None found.");
  Line(st, "");
}

// Reads one source file of the group; false when the compile stops in it.
bool ReadSourceFile(GroupState& st, CompileFiles& files, const std::string& name, Pass pass) {
  Line(st, "  Reading \"" + name + "\".");
  Line(st, "");
  if ((st.failure = OpenDefinitionFile(name, &files.source))) return false;
  if (!ReadHeaders(st, files, pass)) return false;
  if ((st.failure = platform::CloseText(files.source))) return false;
  if (pass == Pass::kDefinition) platform::TestStopPoint("definitions");
  if (st.skipped) Line(st, "");
  st.skipped = false;
  return true;
}

// Closes both files after a compile error; the new data file is dropped.
CompileStatus Stopped(GroupState& st, CompileFiles& files) {
  platform::Failure closed = platform::CloseText(files.source);
  DiscardData(files.data);
  for (const platform::Failure* f : {&st.failure, &files.source.failure, &files.data.failure, &closed})
    if (*f) return CompileStatus{"", *f};
  return CompileStatus{st.error, {}};
}

}  // namespace

platform::Failure OpenDefinitionFile(const std::string& name, platform::TextFile* source) {
  errno = 0;
  if (platform::Failure f = platform::OpenText(name, source)) return f;
  platform::UseLfWhereNoCr(*source);
  if (source->failure) return source->failure;
  platform::SkipByteOrderMark(*source);
  return source->failure;
}

HeaderLine ParseHeaderLine(std::string_view line) {
  HeaderLine h;
  // A header's first byte is "*" or one that trims away.
  if (line.empty() || (static_cast<unsigned char>(line[0]) > ' ' && line[0] != '*')) return h;
  std::string_view trimmed = platform::TrimView(line);
  if (trimmed.size() < 2 || trimmed[0] != '*') return h;
  h.is_header = true;
  std::string_view rest = trimmed.substr(1);
  if (!rest.empty() && rest[0] == '!') {
    h.bang = true;
    rest.remove_prefix(1);
  }
  h.text = rest;
  return h;
}

BodyLine ParseBodyLine(std::string_view line) {
  BodyLine b;
  // A line whose last byte is one that trims away or "*" may be a terminator.
  const unsigned char last = line.empty() ? 0 : static_cast<unsigned char>(line.back());
  if ((last <= ' ' || last == '*') && platform::TrimView(line) == "*") {
    b.terminator = true;
    return b;
  }
  b.text = line;
  if (line.size() >= 3 && line.substr(line.size() - 3) == "@@@") {
    b.text.remove_suffix(3);
    b.line_end = false;
  }
  return b;
}

std::string DefinitionFileName(std::string_view group) { return std::string(group) + ".TXT"; }

std::string DefaultDefinitionFileName(std::string_view group) {
  if (platform::TailChars(group, 3) != "MSG") return "";
  return std::string(group.substr(0, group.size() - 3)) + "DEF.TXT";
}

CompileStatus CompileGroup(std::string_view group, CompileFiles& files, const ConsoleLines& console) {
  GroupState st;
  st.console = &console;
  st.name = platform::UpperCase(group);
  const std::string data_name = formats::DataFileName(st.name);
  Line(st, "Creating " + data_name + " ...");
  Line(st, "");

  if (platform::Failure f = CreateDataFile(data_name, &files.data)) return CompileStatus{"", f};

  if (!ReadSourceFile(st, files, DefinitionFileName(st.name), Pass::kDefinition)) return Stopped(st, files);
  if (std::string defaults = DefaultDefinitionFileName(st.name); !defaults.empty()) {
    if (!ReadSourceFile(st, files, defaults, Pass::kDefault)) return Stopped(st, files);
  }

  if (platform::TailChars(st.name, 3) != "CLR") ListUndefined(st);

  WriteDirectory(files.data, st.directory);
  return CompileStatus{"", CloseData(files.data)};
}

bool AnyDefinitionFile() {
  for (int position = 1; position <= formats::kGroupCount; ++position)
    if (platform::FileExists(DefinitionFileName(formats::GroupName(position)))) return true;
  return false;
}

std::string NoDefinitionFileText() {
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  std::string dir = ec ? std::string("the current directory") : platform::EscapeInput(here.string());
  std::string names;
  for (int position = 1; position <= formats::kGroupCount; ++position) {
    if (position > 1) names += position == formats::kGroupCount ? " or " : ", ";
    names += DefinitionFileName(formats::GroupName(position));
  }
  return "no definition file in " + dir + " (looked for " + names + ", in any letter case)";
}

CompileStatus CompileGroups(CompileFiles& files, const ConsoleLines& console) {
  // A data file name that is a symbolic link to nothing refuses the run
  // before any data file is written.
  for (int position = 1; position <= formats::kGroupCount; ++position) {
    std::string group(formats::GroupName(position));
    if (platform::FileExists(DefinitionFileName(group)))
      if (platform::Failure f = platform::RefuseLinkToNothing(formats::DataFileName(group))) return CompileStatus{"", f};
  }
  for (int position = 1; position <= formats::kGroupCount; ++position) {
    std::string group(formats::GroupName(position));
    if (!platform::FileExists(DefinitionFileName(group))) continue;
    if (CompileStatus status = CompileGroup(group, files, console); !status.ok()) return status;
  }
  return CompileStatus{};
}

std::string CompileErrorLine(const CompileStatus& status) { return "[> ERROR: " + status.error; }

}  // namespace strcomp
