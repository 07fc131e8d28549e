#include "nodelookup/lookup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/locate.h"
#include "nodelookup/report.h"
#include "platform/text.h"

namespace nodelookup {

namespace {

std::string Reason(const std::string& path) { return platform::OpenFailureText(path, errno); }

Color KindColor(uint8_t type) {
  switch (type) {
    case formats::kZoneEntry:
    case formats::kRegionEntry:
    case formats::kHostEntry:
      return Color::kCyan;
    case formats::kHoldEntry:
    case formats::kPvtEntry:
      return Color::kYellow;
    case formats::kDownEntry:
      return Color::kRed;
    default:
      return Color::kNone;
  }
}

std::string KindName(uint8_t type) {
  std::string_view name = formats::EntryTypeName(type);
  return name.empty() ? "type " + platform::NumberText(type) : std::string(name);
}

Row EntryRow(const Entry& e) {
  const formats::IndexRecord& r = e.record;
  Row row = {{NodeAddress(e.zone, r.Net, r.Node), Color::kBold},
             {KindName(r.Type), KindColor(r.Type)},
             {platform::NumberText(r.Cost), Color::kNone, true}};
  if (e.has_line) {
    for (const std::string* f : {&e.fields.system, &e.fields.location, &e.fields.sysop, &e.fields.phone,
                                 &e.fields.speed, &e.fields.flags})
      row.push_back({Utf8(*f)});
  }
  return row;
}

}  // namespace

std::string DefaultNodelistPath(const formats::IndexFile& index) {
  const formats::NodelistDirChoice choice = formats::ChooseNodelistDir(formats::ProgramStatusSearch());
  if (const std::string note = formats::NodelistDirNote(choice); !note.empty())
    std::fprintf(stderr, "%s: %s\n", kProgramName, note.c_str());
  const std::string& dir = choice.dir;
  return formats::NodelistPath(formats::kNodelistBaseName, dir, formats::HeaderDay(index.header));
}

int OpenSession(const Options& options, Session* s, std::string* error, std::string* warning) {
  s->index_path = options.index.empty() ? std::string(formats::kIndexFileName) : options.index;
  errno = 0;
  if (formats::OpenIndex(s->index_path, &s->index) != 0) {
    *error = "cannot open " + s->index_path + ": " + Reason(s->index_path);
    return kExitError;
  }
  if (s->index.count == 0 || s->index.trailing != 0) {
    *error = s->index_path + " is no index: " + platform::NumberText(s->index.count * static_cast<int64_t>(formats::kIndexRecordSize) + s->index.trailing) +
             " bytes, not a whole number of records";
    return kExitNotFound;  // something wrong, though readable
  }
  s->nodelist_path = options.nodelist.empty() ? DefaultNodelistPath(s->index) : options.nodelist;
  errno = 0;
  if (platform::OpenForRead(s->nodelist_path, &s->nodelist) != 0) {
    std::string why = "cannot open " + s->nodelist_path + ": " + Reason(s->nodelist_path);
    if (!options.nodelist.empty()) {
      *error = why;
      return kExitError;
    }
    *warning = why + "; showing what the index alone holds";
    return kExitOk;
  }
  s->has_nodelist = true;
  return kExitOk;
}

void CloseSession(Session& s) {
  formats::CloseIndex(s.index);
  if (s.has_nodelist) platform::CloseQuiet(s.nodelist);
  s.has_nodelist = false;
}

bool LookupAddress(const Session& s, const Address& a, std::vector<Entry>* entries) {
  std::vector<uint8_t> ordinals;
  if (!formats::ZoneOrdinals(s.index, a.zone, &ordinals)) return false;
  std::vector<formats::IndexRecord> records;
  for (uint8_t z : ordinals) {
    uint64_t from = formats::KeyOf(z, 0, 0), to = formats::ZoneKeyEnd(z);
    if (a.scope == Address::kNet) {
      from = formats::KeyOf(z, a.net, 0);
      to = formats::NetKeyEnd(z, a.net);
    } else if (a.scope == Address::kNode) {
      from = formats::KeyOf(z, a.net, a.node);
      to = from + 1;
    }
    if (!formats::RecordsInRange(s.index, from, to, &records)) return false;
  }
  for (const formats::IndexRecord& r : records) {
    Entry e;
    e.record = r;
    e.zone = a.zone;
    std::string line;
    if (s.has_nodelist && ReadLineAt(s.nodelist, r.LineOffset, &line)) {
      e.has_line = true;
      e.fields = SplitEntryLine(line);
    }
    entries->push_back(std::move(e));
  }
  return true;
}

std::string EntryJson(const Entry& e) {
  const formats::IndexRecord& r = e.record;
  std::vector<std::pair<std::string, std::string>> m = {
      {"address", JsonString(NodeAddress(e.zone, r.Net, r.Node))},
      {"zone", platform::NumberText(e.zone)},
      {"net", platform::NumberText(r.Net)},
      {"node", platform::NumberText(r.Node)},
      {"ordinal", platform::NumberText(r.Zone)},
      {"kind", JsonString(KindName(r.Type))},
      {"cost", platform::NumberText(r.Cost)},
      {"offset", platform::NumberText(r.LineOffset)},
  };
  if (e.has_line) {
    m.insert(m.end(), {{"system", JsonString(e.fields.system)},
                       {"location", JsonString(e.fields.location)},
                       {"sysop", JsonString(e.fields.sysop)},
                       {"phone", JsonString(e.fields.phone)},
                       {"speed", JsonString(e.fields.speed)},
                       {"flags", JsonString(e.fields.flags)}});
  }
  return JsonObject(m);
}

int RunLookups(const Options& options, Session& s) {
  const bool color = !options.json && StdoutTakesColor();
  int code = kExitOk;
  std::vector<Row> rows;  // the answers of all addresses, aligned as one table
  for (const std::string& operand : options.operands) {
    std::optional<Address> a = ParseAddress(operand);
    if (!a) {
      std::fprintf(stderr, "%s: %s is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)\n", kProgramName,
                   operand.c_str());
      code = kExitError;
      continue;
    }
    std::vector<Entry> entries;
    if (!LookupAddress(s, *a, &entries)) {
      std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgramName, s.index_path.c_str(), std::strerror(errno));
      return kExitError;
    }
    if (entries.empty()) {
      if (options.json)
        std::printf("%s\n", JsonObject({{"address", JsonString(FormatAddress(*a))}, {"found", "false"}}).c_str());
      else
        std::fprintf(stderr, "%s: %s: not in %s\n", kProgramName, FormatAddress(*a).c_str(), s.index_path.c_str());
      if (code == kExitOk) code = kExitNotFound;
      continue;
    }
    if (options.json) {
      for (const Entry& e : entries) std::printf("%s\n", EntryJson(e).c_str());
    } else {
      for (const Entry& e : entries) rows.push_back(EntryRow(e));
    }
  }
  std::fputs(AlignedRows(rows, color).c_str(), stdout);
  return code;
}

}  // namespace nodelookup
