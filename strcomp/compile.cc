#include "strcomp/compile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "formats/string_ids.h"
#include "platform/dosfile.h"
#include "platform/replace.h"
#include "platform/testhook.h"
#include "platform/text.h"
#include "strcomp/line_ends.h"
#include "strcomp/names.h"

namespace strcomp {

namespace {

enum class Pass { kDefinition, kDefault };

// What one CompileGroup call keeps between lines.
struct GroupState {
  const ConsoleLines* console = nullptr;
  DataFile* data = nullptr;
  // Console lines held while the data file's thread writes a buffer given
  // before them, each as its length (4 bytes) and its text; held_at: the
  // hand-overs the file had counted when the first was held.
  std::string held;
  int64_t held_at = 0;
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


// Writes the held console lines when the write they wait for went well
// (well is false: it failed), and forgets them.
void ReleaseHeld(GroupState& st, bool well) {
  for (std::size_t at = 0; well && at < st.held.size();) {
    uint32_t n;
    std::memcpy(&n, st.held.data() + at, sizeof n);
    (*st.console)(std::string_view(st.held).substr(at + sizeof n, n));
    at += sizeof n + n;
  }
  st.held.clear();
}

// Settles the held lines: written when the buffer being written as they came
// is written, dropped when its write failed (a write at once would have
// stopped the compile before them). Waits for the write when wait is set.
void SettleHeld(GroupState& st, bool wait) {
  if (st.held.empty()) return;
  if (st.data->handovers != st.held_at) return ReleaseHeld(st, true);  // given over after it: it went well
  if (wait || !DataWriting(*st.data)) ReleaseHeld(st, DataWritesDone(*st.data));
}

// The held lines at most, before the compile waits for the write.
constexpr std::size_t kHeldLimit = 64 * 1024;

// Writes a console line, or holds it while a buffer of the data file given
// before it may still fail to be written.
void Line(GroupState& st, std::string_view text) {
  SettleHeld(st, false);
  // A failed write stops the compile: nothing more is told.
  if (st.data->failure) return;
  if (st.held.empty() && !DataWriting(*st.data)) {
    // The file's thread is idle, so how its last write went is known: a
    // failure it met is taken over here, and nothing more is told.
    if (DataWritesDone(*st.data)) (*st.console)(text);
    return;
  }
  if (st.held.empty()) st.held_at = st.data->handovers;
  const uint32_t n = static_cast<uint32_t>(text.size());
  st.held.append(reinterpret_cast<const char*>(&n), sizeof n).append(text);
  if (st.held.size() > kHeldLimit) SettleHeld(st, true);
}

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

// Where the reading of a source file stands between lines: outside a
// definition, or in the body of def.
struct Reading {
  bool in_body = false;
  Definition def;
};

// The size message of the identifier at the table row.
std::string SizeError(int position) {
  return "Max string size of " + platform::NumberText(formats::kMaxStringSize) + " chars exceeded for \"" +
         std::string(formats::IdentifierAt(position).name) + "\".";
}

// Takes a header line read outside a definition: a known name starts its
// definition (its slot started when it is written), an unknown one is
// reported with the Skipped line.
void TakeHeader(GroupState& st, CompileFiles& files, Pass pass, const HeaderLine& header, Reading* r,
                const char* readable_end = nullptr) {
  Definition def;
  def.position = FindIdentifierAsWritten(header.text, readable_end);
  if (def.position == 0) {
    static constexpr std::string_view kSkipped = "  Skipped unknown string definition: \"";
    st.message.assign(kSkipped).append(header.text).push_back('"');
    Line(st, st.message);
    st.skipped = true;
    return;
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
  r->def = def;
  r->in_body = true;
}

// The bytes of the read buffer that go to the data file as they stand in
// the source file, gathered from line to line and appended at once.
struct Run {
  const char* begin = nullptr;
  const char* end = nullptr;
};

inline void FlushRun(DataFile& data, Run& run) {
  if (run.end != run.begin) AppendPending(data, run.begin, static_cast<std::size_t>(run.end - run.begin));
  run.begin = run.end = nullptr;
}

inline void AddToRun(DataFile& data, Run& run, const char* p, std::size_t n) {
  if (p != run.end) {
    FlushRun(data, run);
    run.begin = p;
  }
  run.end = p + n;
}

// Reads, from the read buffer alone, the lines that lie wholly in it, of a
// file read by its carriage returns or (one without any) by its line feeds:
// headers, body lines and terminators, each as the line rules take it. The
// bytes of a written body go over a run at a time: in a file with carriage
// returns a line that gives its bytes and CR LF is those very bytes, and a
// line ending in "@@@" the bytes before its marker. Outside a written body
// only the lines that hold a "*" are looked at. Stops, with the reading
// where it stood, before a line that the buffer does not hold whole, one
// longer than 255 characters (which is cut) and one that would take its body
// past the largest string: those are left to the line by line reading.
void PassBufferedLines(GroupState& st, CompileFiles& files, Pass pass, Reading* r) {
  platform::TextFile& t = files.source;
  const bool lf_file = t.no_cr && t.lf_ends_line;
  if (!lf_file && (t.no_cr || t.lf_ends_line)) return;
  if (files.data.failure || t.pos >= t.ctrl_z) return;
  const char* const buf = t.buf.data();
  const char* const end = buf + t.len;
  const char* const limit = buf + t.ctrl_z;
  const char stop_byte = lf_file ? '\n' : '\r';
  const char* p = buf + t.pos;
  // Moves the reading to p.
  auto commit = [&] {
    const std::size_t at = static_cast<std::size_t>(p - buf);
    t.offset += static_cast<int64_t>(at - t.pos);
    t.pos = at;
  };
  LineEnds ends;
  StartLineEnds(ends, p, limit, stop_byte);
  Run run;
  // The slot of the body being read, when it is written.
  formats::SlotEntry* slot = r->in_body && r->def.written ? &st.directory.slots[r->def.slot - 1] : nullptr;
  for (;;) {
    if (!r->in_body || !r->def.written) {
      // Lines without a "*" are neither headers nor terminators.
      commit();
      if (platform::SkipLinesWithout(t, '*') != 0) {
        p = buf + t.pos;
        StartLineEnds(ends, p, limit, stop_byte);
      }
    }
    const char* const stop = NextLineEnd(ends);
    if (stop >= limit || (!lf_file && stop + 1 >= end)) break;
    const std::size_t n = static_cast<std::size_t>(stop - p);
    if (n > platform::kShortStringMax) break;
    const char* const next = stop + (!lf_file && stop[1] == '\n' ? 2 : 1);
    const std::string_view line(p, n);
    if (!r->in_body) {
      HeaderLine header = ParseHeaderLine(line);
      if (header.is_header) {
        TakeHeader(st, files, pass, header, r, end);
        if (r->in_body && r->def.written) slot = &st.directory.slots[r->def.slot - 1];
      }
      p = next;
      continue;
    }
    const unsigned char last = n ? static_cast<unsigned char>(p[n - 1]) : 0;
    if ((last <= ' ' || last == '*') && platform::TrimView(line) == "*") {
      r->in_body = false;
      if (slot) FlushRun(files.data, run);
      slot = nullptr;
      p = next;
      if (files.data.failure) break;
      continue;
    }
    if (!slot) {
      p = next;
      continue;
    }
    const bool joined = n >= 3 && last == '@' && p[n - 2] == '@' && p[n - 3] == '@';
    const std::size_t text = joined ? n - 3 : n;
    const int length = slot->length + static_cast<int>(text) + (joined ? 0 : 2);
    if (length > formats::kMaxStringSize) break;
    slot->length = static_cast<uint16_t>(length);
    if (joined || (!lf_file && next == stop + 2)) {
      AddToRun(files.data, run, p, joined ? text : n + 2);
    } else {
      // A line feed alone, or a carriage return alone, in the file.
      FlushRun(files.data, run);
      AppendLine(files.data, p, n);
    }
    p = next;
  }
  FlushRun(files.data, run);
  commit();
}

// Reads one line the line by line way, after the buffered lines: false at
// the file's end (st.error set where that ends a body) or where the compile
// stops.
bool ReadOneLine(GroupState& st, CompileFiles& files, Pass pass, Reading* r) {
  std::string_view line;
  if (!NextLine(st, files, &line)) {
    if (r->in_body && !files.source.failure && !files.data.failure) st.error = "Unexpected end of file.";
    return false;
  }
  if (!r->in_body) {
    HeaderLine header = ParseHeaderLine(line);
    if (header.is_header) TakeHeader(st, files, pass, header, r);
    return true;
  }
  BodyLine body = ParseBodyLine(line);
  if (body.terminator) {
    r->in_body = false;
    return true;
  }
  if (!r->def.written) return true;
  formats::SlotEntry& slot = st.directory.slots[r->def.slot - 1];
  const int length = slot.length + static_cast<int>(body.text.size()) + (body.line_end ? 2 : 0);
  if (length > formats::kMaxStringSize) {
    st.error = SizeError(r->def.position);
    return false;
  }
  slot.length = static_cast<uint16_t>(length);
  AppendData(files.data, body.text.data(), body.text.size());
  if (body.line_end) AppendData(files.data, kLineEnd, 2);
  return true;
}

// Reads the open source file to its end; false when the compile stops.
bool ReadHeaders(GroupState& st, CompileFiles& files, Pass pass) {
  Reading r;
  for (;;) {
    PassBufferedLines(st, files, pass, &r);
    if (!ReadOneLine(st, files, pass, &r)) return !r.in_body && !files.source.failure && !files.data.failure;
  }
}

void ListUndefined(GroupState& st) {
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
  SettleHeld(st, true);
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
  platform::StartReadAhead(*source);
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
  st.data = &files.data;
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

  SettleHeld(st, true);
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
