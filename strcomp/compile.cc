#include "strcomp/compile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "formats/string_ids.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/testhook.h"
#include "platform/text.h"

namespace strcomp {

namespace {

enum class Pass { kDefinition, kDefault };

// What one CompileGroup call keeps between lines.
struct GroupState {
  std::string name;  // upper case
  std::string line;  // the line just read
  formats::SlotDirectory directory;
  bool high_id = false;
  bool skipped = false;
};

// The definition being read.
struct Definition {
  int position = 0;  // row in the identifier table
  int slot = 0;
  bool written = false;
};

void OpenSource(CompileFiles& files, const std::string& name) { OpenDefinitionFile(name, &files.source); }

void ReadBody(GroupState& st, CompileFiles& files, const Definition& def) {
  static constexpr char kLineEnd[2] = {'\r', '\n'};
  formats::SlotEntry* slot = def.written ? &st.directory.slots[def.slot - 1] : nullptr;
  int length = slot ? slot->length : 0;
  for (;;) {
    if (platform::TextEof(files.source)) FatalError(files, "Unexpected end of file.");
    platform::ReadTextLineInto(files.source, &st.line);
    BodyLine body = ParseBodyLine(st.line);
    if (body.terminator) return;
    if (!slot) continue;
    length += static_cast<int>(body.text.size()) + (body.line_end ? 2 : 0);
    if (length > formats::kMaxStringSize) {
      FatalError(files, "Max string size of " + platform::NumberText(formats::kMaxStringSize) +
                            " chars exceeded for \"" + std::string(formats::IdentifierAt(def.position).name) +
                            "\".");
    }
    slot->length = static_cast<uint16_t>(length);
    AppendData(files.data, body.text.data(), body.text.size());
    if (body.line_end) AppendData(files.data, kLineEnd, 2);
  }
}

void ReadHeaders(GroupState& st, CompileFiles& files, Pass pass) {
  while (!platform::TextEof(files.source)) {
    platform::ReadTextLineInto(files.source, &st.line);
    HeaderLine header = ParseHeaderLine(st.line);
    if (!header.is_header) continue;
    Definition def;
    def.position = formats::FindIdentifier(platform::UpperCase(header.text));
    if (def.position == 0) {
      platform::ConsoleLine("  Skipped unknown string definition: \"" + header.text + "\"");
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
    ReadBody(st, files, def);
  }
}

void ListUndefined(const GroupState& st) {
  platform::ConsoleLine("  Undefined strings:");
  bool any = false;
  for (int pos = 1; pos <= formats::kIdentifierCount; ++pos) {
    const formats::StringIdentifier& row = formats::IdentifierAt(pos);
    if (formats::IsHighId(row.id) != st.high_id) continue;
    if (st.directory.slots[formats::SlotOf(row.id) - 1].offset != 0) continue;
    platform::ConsoleLine("    " + std::string(row.name));
    any = true;
  }
  if (!any) platform::ConsoleLine("    None found.");
  platform::ConsoleLine("");
}

}  // namespace

void OpenDefinitionFile(const std::string& name, platform::TextFile* source) {
  errno = 0;
  int err = platform::OpenText(name, source);
  if (err != 0) OpenFailed(err, "cannot open " + name);
  platform::UseLfWhereNoCr(*source);
  platform::SkipByteOrderMark(*source);
}

HeaderLine ParseHeaderLine(std::string_view line) {
  HeaderLine h;
  std::string_view trimmed = platform::TrimView(line);
  if (trimmed.size() < 2 || trimmed[0] != '*') return h;
  h.is_header = true;
  std::string_view rest = trimmed.substr(1);
  if (!rest.empty() && rest[0] == '!') {
    h.bang = true;
    rest.remove_prefix(1);
  }
  h.text = std::string(rest);
  return h;
}

BodyLine ParseBodyLine(std::string_view line) {
  BodyLine b;
  if (platform::TrimView(line) == "*") {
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

void CompileGroup(std::string_view group, CompileFiles& files) {
  GroupState st;
  st.name = platform::UpperCase(group);
  const std::string data_name = formats::DataFileName(st.name);
  platform::ConsoleLine("Creating " + data_name + " ...");
  platform::ConsoleLine("");

  CreateDataFile(data_name, &files.data);

  const std::string definitions = DefinitionFileName(st.name);
  platform::ConsoleLine("  Reading \"" + definitions + "\".");
  platform::ConsoleLine("");
  OpenSource(files, definitions);
  ReadHeaders(st, files, Pass::kDefinition);
  platform::CloseText(files.source);
  platform::TestStopPoint("definitions");
  if (st.skipped) platform::ConsoleLine("");
  st.skipped = false;

  if (std::string defaults = DefaultDefinitionFileName(st.name); !defaults.empty()) {
    platform::ConsoleLine("  Reading \"" + defaults + "\".");
    platform::ConsoleLine("");
    OpenSource(files, defaults);
    ReadHeaders(st, files, Pass::kDefault);
    platform::CloseText(files.source);
    if (st.skipped) platform::ConsoleLine("");
  }

  if (platform::TailChars(st.name, 3) != "CLR") ListUndefined(st);

  WriteDirectory(files.data, st.directory);
  CloseData(files.data);
}

void FatalError(CompileFiles& files, const std::string& message) {
  platform::CloseText(files.source);
  DiscardData(files.data);
  platform::ConsoleLine("[> ERROR: " + message);
  platform::RunExitCleanup();
  std::fflush(stdout);
  std::exit(kFatalErrorExitCode);
}

}  // namespace strcomp
