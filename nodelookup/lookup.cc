/*
 * Turns the command line's choices into an open index and, where there is one, an open nodelist,
 * then answers addresses from the two. OpenSession settles the directory, then the index, then the
 * nodelist, since an unnamed nodelist is found by the day in the index's header. LookupAddress
 * turns an address into key ranges, reads their records and joins each with the nodelist line at
 * its offset. RunLookups prints JSON as it goes but gathers text rows for one table. RunWhere
 * makes the same choices without a Session and reports them. The Session holds both files until
 * CloseSession.
 */
#include "nodelookup/lookup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/list_choice.h"
#include "formats/locate.h"
#include "nodelookup/answer.h"
#include "nodelookup/report.h"
#include "platform/cmdline.h"
#include "platform/dosfind.h"
#include "platform/text.h"

namespace nodelookup {

namespace {

// Reads errno as it stands at the call, so callers ask for the reason straight after the failed
// open, before they build other text.
std::string Reason(const std::string& path) { return platform::OpenFailureText(path, errno); }

// An entry of the index as the answers show it.
EntryView View(const Entry& e) {
  const formats::IndexRecord& r = e.record;
  EntryView v;
  v.zone = e.zone;
  v.net = r.Net;
  v.node = r.Node;
  v.type = r.Type;
  // The record's Zone is the ordinal of the zone's section, not its number: in a list whose zones
  // come 2, 1, 3, 4, a record of zone 2 has Zone 1 while v.zone is 2.
  v.ordinal = r.Zone;
  v.offset = r.LineOffset;
  v.cost = r.Cost;
  // Tells a field left empty in the list from a line that was not read.
  v.has_fields = e.has_line;
  v.system = e.fields.system;
  v.location = e.fields.location;
  v.sysop = e.fields.sysop;
  v.phone = e.fields.phone;
  v.speed = e.fields.speed;
  v.flags = e.fields.flags;
  return v;
}

}  // namespace

namespace {

// The nodelist directory Status.Dat gives; when the Status.Dat found gives
// none, the line that says why goes to standard error.
std::string ChosenNodelistDir(const formats::StatusSearch& search) {
  const formats::NodelistDirChoice choice = formats::ChooseNodelistDir(search);
  if (const std::string note = formats::NodelistDirNote(choice); !note.empty())
    std::fprintf(stderr, "%s: %s\n", kProgramName, note.c_str());
  return choice.dir;
}

// The nodelist directory as it stands on disk ("./" as it is).
std::string DirOnDisk(const std::string& dir) {
  std::string real;
  // The default directory stays "./", and a directory that cannot be resolved is shown as it was
  // given.
  if (dir == formats::kDefaultNodelistDir || !platform::ResolvePath(dir, platform::EntryKind::kDirectory, &real))
    return dir;
  return real;
}

// Where the index was looked for when none was found, for the message.
std::string IndexNotFound(const Session& s) {
  // With "./" both places are the same one, so the message has nothing to add.
  if (s.nodelist_dir == formats::kDefaultNodelistDir) return "";
  return " (neither in the current directory nor in the nodelist directory " +
         platform::EscapeInput(DirOnDisk(s.nodelist_dir)) + ")";
}

}  // namespace

platform::RunEnd OpenSession(const Options& options, Session* s, std::string* error, std::string* warning) {
  // Status.Dat is searched when at least one path must be derived from it; with both files named,
  // no note about it can appear.
  const bool needs_dir = options.index.empty() || options.nodelist.empty();
  s->nodelist_dir = needs_dir ? ChosenNodelistDir(formats::ProgramStatusSearch()) : formats::kDefaultNodelistDir;
  s->index_path = options.index.empty() ? DefaultIndexPath(s->nodelist_dir) : options.index;
  // Cleared so that a failure which sets no errno is not taken for an ENOENT left by an earlier
  // call.
  errno = 0;
  if (platform::Failure f = formats::OpenIndex(s->index_path, &s->index)) {
    if (s->index.file.fd >= 0) return f;  // opened, but it could not be measured
    // Taken before Reason and the string work below, which may change errno.
    const bool missing = errno == ENOENT;
    const std::string reason = Reason(s->index_path);
    *error = "cannot open " + platform::EscapeInput(s->index_path) + ": " + reason +
             (options.index.empty() && missing ? IndexNotFound(*s) : "");
    return kExitError;
  }
  // A file of 30 bytes has count 2 and trailing 6, and the message adds them up again: 2 * 12 + 6
  // = 30.
  if (s->index.count == 0 || s->index.trailing != 0) {
    *error = platform::EscapeInput(s->index_path) + " is no index: " +
             platform::NumberText(s->index.count * static_cast<int64_t>(formats::kIndexRecordSize) +
                                  s->index.trailing) +
             " bytes, not a whole number of records";
    return kExitNotFound;  // something wrong, though readable
  }
  s->nodelist_path = options.nodelist.empty()
                         ? DayNodelistPath(s->nodelist_dir, formats::HeaderDay(s->index.header))
                         : options.nodelist;
  errno = 0;
  // A true result is a failure. It ends the run for a nodelist the user named, but is a mere
  // warning for one derived from the index's day.
  if (platform::OpenForRead(s->nodelist_path, &s->nodelist)) {
    const std::string reason = Reason(s->nodelist_path);
    std::string why = "cannot open " + platform::EscapeInput(s->nodelist_path) + ": " + reason;
    if (!options.nodelist.empty()) {
      *error = why;
      return kExitError;
    }
    *warning = why + "; showing what the index alone holds";
    return kExitOk;
  }
  // Set once the file is open, so that CloseSession and LookupAddress touch s->nodelist just then.
  s->has_nodelist = true;
  return kExitOk;
}

void CloseSession(Session& s) {
  formats::CloseIndex(s.index);
  if (s.has_nodelist) platform::CloseQuiet(s.nodelist);
  s.has_nodelist = false;
}

bool LookupAddress(const Session& s, const Address& a, std::vector<Entry>* entries) {
  // True with nothing added means not found (exit code 1); false would be reported as a read
  // failure and end the run.
  if (a.point != 0) return true;  // an index holds no points: --pointlist reads the list whole
  std::vector<uint8_t> ordinals;
  if (!formats::ZoneOrdinals(s.index, a.zone, &ordinals)) return false;
  std::vector<formats::IndexRecord> records;
  // A zone can have several ordinals; their records are gathered one ordinal after the other.
  for (uint8_t z : ordinals) {
    // Ranges run from from up to but not including to. The whole zone is the default, and the
    // scopes below narrow it; for a node, from + 1 leaves exactly one key.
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
    // A line that cannot be read does not fail the lookup: the entry goes out with what the index
    // holds and has_line false.
    if (s.has_nodelist && ReadLineAt(s.nodelist, r.LineOffset, &line)) {
      e.has_line = true;
      e.fields = formats::SplitNodelistLine(line);
    }
    entries->push_back(std::move(e));
  }
  return true;
}

std::string EntryJson(const Entry& e, std::string_view domain) {
  std::string out;
  AppendEntryJson(out, View(e), domain);
  return out;
}

std::string NotInIndex(const Address& a, const Session& s) {
  const std::string index = platform::EscapeInput(s.index_path);
  if (a.scope == Address::kZone)
    return "zone " + platform::NumberText(a.zone) + " is not in " + index + " (nodelookup --stats lists its zones)";
  return FormatAddress(a) + ": not in " + index;
}

int RunLookups(const Options& options, Session& s) {
  const bool color = !options.json && StdoutTakesColor();
  int code = kExitOk;
  std::vector<Row> rows;  // the answers of all addresses, aligned as one table
  for (const std::string& operand : options.operands) {
    std::optional<Address> a = ParseAddress(operand);
    if (!a) {
      std::fprintf(stderr, "%s: %s is no address (ZONE:NET/NODE, ZONE:NET or ZONE:)\n", kProgramName,
                   platform::Quoted(operand).c_str());
      code = kExitError;
      continue;
    }
    std::vector<Entry> entries;
    // Ends the run at once: text rows gathered so far are dropped, while JSON lines already
    // written stay.
    if (!LookupAddress(s, *a, &entries)) {
      std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgramName, platform::EscapeInput(s.index_path).c_str(),
                   std::strerror(errno));
      return kExitError;
    }
    if (entries.empty()) {
      if (options.json)
        std::printf("%s\n", JsonObject({{"address", JsonString(FormatAddress(*a))}, {"found", "false"}}).c_str());
      else
        std::fprintf(stderr, "%s: %s\n", kProgramName, NotInIndex(*a, s).c_str());
      // Keeps an earlier kExitError: a bad operand followed by an absent address still ends with
      // 2.
      if (code == kExitOk) code = kExitNotFound;
      continue;
    }
    if (options.json) {
      for (const Entry& e : entries) std::printf("%s\n", EntryJson(e, options.domain).c_str());
    } else {
      for (const Entry& e : entries) rows.push_back(EntryRow(View(e), Shape{options.long_form, options.domain}));
    }
  }
  std::fputs(EntryTable(std::move(rows), Shape{options.long_form, options.domain}, color).c_str(), stdout);
  return code;
}

int RunWhere(const Options& options) {
  const formats::StatusSearch search = formats::ProgramStatusSearch();
  const std::string status = formats::FindStatusFile(search);
  const std::string dir = ChosenNodelistDir(search);
  const std::string dir_on_disk = DirOnDisk(dir);
  const std::string index = options.index.empty() ? DefaultIndexPath(dir) : options.index;
  formats::IndexFile opened;
  const bool opens = !formats::OpenIndex(index, &opened);
  // An index of no records opens but counts as missing here; opens is kept apart because such a
  // file must be closed too.
  const bool has_index = opens && opened.count > 0;
  std::string nodelist = options.nodelist;
  // The day comes from the opened header, so this stands before CloseIndex.
  if (nodelist.empty() && has_index) nodelist = DayNodelistPath(dir, formats::HeaderDay(opened.header));
  if (opens) formats::CloseIndex(opened);
  const bool has_nodelist = !nodelist.empty() && platform::FileExists(nodelist);
  if (options.json) {
    // An empty path, as when no Status.Dat was found or the day is unknown, becomes JSON null.
    auto path = [](const std::string& p) { return p.empty() ? std::string("null") : JsonString(p); };
    std::printf("%s\n", JsonObject({{"status_file", path(PathOnDisk(status))},
                                    {"nodelist_dir", JsonString(dir_on_disk)},
                                    {"index", JsonString(index)},
                                    {"index_found", has_index ? "true" : "false"},
                                    {"nodelist", path(nodelist)},
                                    {"nodelist_found", has_nodelist ? "true" : "false"}})
                            .c_str());
    return kExitOk;
  }
  const std::string missing = " (missing)";
  std::vector<Row> rows = {
      {{formats::kStatusFileName},
       {status.empty() ? "none found (looked for in the current directory, beside the program and along PATH)"
                       : platform::EscapeInput(PathOnDisk(status))}},
      {{"nodelist directory"},
       {platform::EscapeInput(dir_on_disk) + (dir == formats::kDefaultNodelistDir ? " (the current directory)" : "")}},
      {{"index"}, {platform::EscapeInput(index) + (has_index ? "" : missing)}},
      {{"nodelist"},
       {nodelist.empty() ? "unknown: no index gives its day"
                         : platform::EscapeInput(nodelist) + (has_nodelist ? "" : missing)}},
  };
  std::fputs(AlignedRows(rows, false).c_str(), stdout);
  return kExitOk;
}

}  // namespace nodelookup
