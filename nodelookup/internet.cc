/*
 * Runs four options that work on a nodelist read whole: endpoints, binkd's node lines, the
 * sysop-name file and the lint report. The first three go through ReadEntries, which merges the
 * pointlists into the list and parses each entry into a ListEntry; Selected, BinkdLines and
 * UserListBytes then work on those alone. RunLint skips that step and gives the raw text to the
 * linter, since the parsed entries no longer hold the lines that are not entries.
 */
#include "nodelookup/internet.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "formats/binkd_nodes.h"
#include "formats/nodelist_file.h"
#include "formats/fidouser.h"
#include "formats/nodelist_lint.h"
#include "nodelookup/address.h"
#include "nodelookup/answer.h"
#include "nodelookup/points.h"
#include "nodelookup/search.h"
#include "nodelookup/report.h"
#include "platform/doserror.h"
#include "platform/replace.h"
#include "platform/text.h"
#include "platform/wholefile.h"

namespace nodelookup {

namespace {

// The list named with --nodelist, read whole; false with the message given.
bool ReadList(const Options& options, platform::WholeFile* file) {
  if (platform::WholeFileResult r = platform::ReadWholeFile(options.nodelist, platform::kNoSizeLimit, file);
      r.fault != platform::WholeFileFault::kNone) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgramName, platform::EscapeInput(options.nodelist).c_str(),
                 std::strerror(r.err));
    return false;
  }
  return true;
}

// The entries of the list and of the pointlists given; false with the exit
// code set when one cannot be read.
bool ReadEntries(const Options& options, std::vector<ListEntry>* entries, platform::RunEnd* end) {
  platform::WholeFile file;
  // ReadList has already printed its message, so only the exit code is set here.
  if (!ReadList(options, &file)) {
    *end = kExitError;
    return false;
  }
  PointedList pointed;
  // Both the file's bytes and the merged list go away when this function returns, so the entries
  // handed out must not refer into either of them.
  if (platform::RunEnd read = ReadPointed(options, file.bytes(), &pointed); read.code != kExitOk) {
    *end = std::move(read);
    return false;
  }
  *entries = ListEntries(pointed.entries);
  return true;
}

// An endpoint without a host gets a bare null, not an empty string, so that a JSON reader can tell
// it from a name.
std::string EndpointJson(const formats::Endpoint& e) {
  return JsonObject({{"protocol", JsonString(e.protocol)},
                     {"flag", JsonString(e.flag)},
                     {"host", e.host.empty() ? "null" : JsonString(e.host)},
                     {"port", std::to_string(e.port)},
                     {"from", JsonString(formats::HostSourceName(e.source))}});
}

}  // namespace


std::string EntryKind(uint8_t type) { return KindName(type); }

std::vector<ListEntry> ListEntries(std::span<const formats::ListedEntry> listed) {
  std::vector<ListEntry> entries;
  entries.reserve(listed.size());
  for (const formats::ListedEntry& l : listed) {
    ListEntry e;
    e.line = l.entry.line;
    e.type = l.entry.type;
    // The address comes from the walk, not from the line's text: a line such as ",11,..." holds
    // only its own number, and the zone and net come from lines above it.
    e.address = {l.entry.zone, l.entry.net, l.entry.node, l.entry.point};
    e.fields = formats::SplitNodelistLine(l.text);
    e.flags = formats::ParseFlags(e.fields.flags);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<ListEntry> ListEntries(std::string_view list) {
  return ListEntries(formats::MergePoints(list, {}, 0).entries);
}

// Each operand is tested from the zone inward and stops at its own scope. "1:100" is done at the
// net and takes 1:100/11.3 too, while "1:100/11" goes on to compare node and point and leaves that
// point out. An operand that does not parse matches nothing.
bool Selected(const ListEntry& e, const std::vector<std::string>& operands) {
  if (operands.empty()) return true;
  for (const std::string& text : operands) {
    const std::optional<Address> a = ParseAddress(text);
    if (!a || a->zone != e.address.zone) continue;
    if (a->scope == Address::kZone) return true;
    if (a->net != e.address.net) continue;
    if (a->scope == Address::kNet || (a->node == e.address.node && a->point == e.address.point)) return true;
  }
  return false;
}

std::vector<std::string> BinkdLines(std::span<const ListEntry> entries, std::string_view domain,
                                    std::string_view dns_root) {
  std::vector<std::string> lines;
  // Addresses already given a line; a Zone and a Region line can carry the same one.
  std::set<formats::FidoAddress> done;
  for (const ListEntry& e : entries) {
    if (e.type == formats::kDownEntry) continue;
    const std::vector<formats::Endpoint> endpoints = formats::EntryEndpoints(e.address, e.fields, e.flags, dns_root);
    bool binkp = false;
    for (const formats::Endpoint& p : endpoints) binkp = binkp || p.flag == "IBN";
    // The address is recorded only once a binkp endpoint is found, so a first line without one
    // does not keep a later line of the same address out.
    if (!binkp || !done.insert(e.address).second) continue;
    lines.push_back(formats::BinkdNodeLine(e.address, domain, endpoints));
  }
  return lines;
}

std::string UserListBytes(std::span<const ListEntry> entries) {
  std::vector<formats::UserEntry> users;
  for (const ListEntry& e : entries) {
    if (e.type == formats::kDownEntry) continue;
    // The name is turned to surname first, "Cy Node" to "Node, Cy"; an entry with no name left
    // gives no record.
    const std::string name = formats::TurnedName(e.fields.sysop);
    if (!name.empty()) users.push_back({name, e.address});
  }
  return formats::UserList(std::move(users));
}

// JSON objects are printed as the entries are met, while text rows are gathered first because the
// column widths depend on all of them.
platform::RunEnd RunConnect(const Options& options) {
  std::vector<ListEntry> entries;
  if (platform::RunEnd end; !ReadEntries(options, &entries, &end)) return end;
  std::vector<Row> rows;
  bool any = false;
  for (const ListEntry& e : entries) {
    if (!Selected(e, options.operands)) continue;
    const std::vector<formats::Endpoint> endpoints =
        formats::EntryEndpoints(e.address, e.fields, e.flags, options.dns_root);
    // Without operands, entries that have no endpoint are passed over; one asked for by address is
    // still shown and counts as found.
    if (endpoints.empty() && options.operands.empty()) continue;
    any = true;
    const bool down = e.type == formats::kDownEntry;
    const std::string address = formats::FidoAddressText(e.address);
    if (options.json) {
      std::string list = "[";
      for (std::size_t i = 0; i < endpoints.size(); ++i) list += (i ? "," : "") + EndpointJson(endpoints[i]);
      std::vector<std::pair<std::string, std::string>> m = {{"address", JsonString(address)}};
      if (!options.domain.empty()) m.emplace_back("domain", JsonString(options.domain));
      m.emplace_back("kind", JsonString(EntryKind(e.type)));
      m.emplace_back("line", std::to_string(e.line));
      m.emplace_back("down", down ? "true" : "false");
      m.emplace_back("endpoints", list + "]");
      std::printf("%s\n", JsonObject(m).c_str());
      continue;
    }
    const Cell mark{down ? "Down" : "", Color::kRed};
    // The two empty cells keep the Down mark in the seventh column, in line with the rows that
    // have a port and a source.
    if (endpoints.empty()) rows.push_back({{address}, {EntryKind(e.type)}, {"-"}, {"no Internet endpoint"}, {""}, {""}, mark});
    for (const formats::Endpoint& p : endpoints)
      rows.push_back({{address},
                      {EntryKind(e.type)},
                      {std::string(p.protocol)},
                      {p.host.empty() ? "(no host)" : Utf8(p.host)},
                      {std::to_string(p.port), Color::kNone, true},
                      {std::string(formats::HostSourceName(p.source))},
                      mark});
  }
  if (!options.json) std::fputs(AlignedRows(rows, StdoutTakesColor()).c_str(), stdout);
  // Not found is answered only when addresses were given and none matched; a whole list without
  // endpoints still ends well.
  return any || options.operands.empty() ? kExitOk : kExitNotFound;
}

platform::RunEnd RunBinkd(const Options& options) {
  std::vector<ListEntry> entries;
  if (platform::RunEnd end; !ReadEntries(options, &entries, &end)) return end;
  std::vector<ListEntry> chosen;
  if (!options.operands.empty())
    for (const ListEntry& e : entries)
      if (Selected(e, options.operands)) chosen.push_back(e);
  // The span only refers to entries or chosen, so both must stay unchanged until the lines are
  // made.
  const std::span<const ListEntry> table = options.operands.empty() ? std::span<const ListEntry>(entries) : chosen;
  for (const std::string& line : BinkdLines(table, options.domain, options.dns_root))
    std::printf("%s\n", platform::EscapeInput(line).c_str());
  return kExitOk;
}

platform::RunEnd RunUserList(const Options& options) {
  const std::string target = options.userlist;
  // The target is checked before the list is read, so a bad target ends the run at once.
  if (platform::Failure f = platform::RefuseLinkToNothing(target)) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgramName, platform::EscapeInput(target).c_str(),
                 f.reason.c_str());
    return kExitError;
  }
  // The list is read and the records are built before the replacement file is created; a list that
  // cannot be read therefore leaves the old file as it was.
  std::vector<ListEntry> entries;
  if (platform::RunEnd end; !ReadEntries(options, &entries, &end)) return end;
  const std::string bytes = UserListBytes(entries);
  platform::ReplacingFile out;
  if (platform::Failure f = platform::CreateReplacing(target, &out)) {
    // A refusal carries its own wording; without one the error code is turned into text.
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgramName, platform::EscapeInput(target).c_str(),
                 (out.refusal.empty() ? platform::DosErrorText(f.code) : out.refusal).c_str());
    return kExitError;
  }
  // A failed write drops the replacement, and the target changes only with the commit below.
  if (platform::Failure f = platform::WriteFile(out.file, bytes.data(), bytes.size())) {
    platform::AbandonReplacing(out);
    return f;
  }
  if (platform::Failure f = platform::CommitReplacing(out)) return f;
  // Records have a fixed size, so the count is the byte count divided by it. It can be lower than
  // the number of entries, since equal records are kept once.
  if (!options.json)
    std::printf("%s: %zu names\n", platform::EscapeInput(target).c_str(), bytes.size() / formats::kUserRecordSize);
  else
    std::printf("%s\n", JsonObject({{"userlist", JsonString(target)},
                                    {"records", std::to_string(bytes.size() / formats::kUserRecordSize)}})
                            .c_str());
  return kExitOk;
}

platform::RunEnd RunLint(const Options& options) {
  platform::WholeFile file;
  MappedList mapped;
  // A list that was mapped is linted in place and file stays empty; otherwise it is read into
  // file. Both are declared out here because the linter is given a view of one of them.
  const bool map = MapLargeList(options.nodelist, &mapped);
  if (!map && !ReadList(options, &file)) return kExitError;
  const std::vector<formats::LintProblem> problems =
      formats::LintNodelist(options.nodelist, map ? mapped.text() : file.bytes());
  const std::string name = platform::EscapeInput(options.nodelist);
  // Only the problems printed one by one are limited; the totals below count all of them.
  const std::size_t shown = std::min(problems.size(), platform::kProblemsShown);
  for (std::size_t i = 0; i < shown; ++i) {
    if (options.json)
      std::printf("%s\n", JsonObject({{"file", JsonString(options.nodelist)},
                                      {"line", std::to_string(problems[i].line)},
                                      {"problem", JsonString(problems[i].message)}})
                              .c_str());
    else
      std::printf("%s:%lld: %s\n", name.c_str(), static_cast<long long>(problems[i].line), problems[i].message.c_str());
  }
  if (options.json) {
    std::printf("%s\n", JsonObject({{"nodelist", JsonString(options.nodelist)},
                                    {"problems", std::to_string(problems.size())},
                                    {"ok", problems.empty() ? "true" : "false"}})
                            .c_str());
  } else if (problems.empty()) {
    std::printf("%s: no deviations from FTS-5000\n", name.c_str());
  } else {
    if (problems.size() > shown) std::printf("... and %zu more problems\n", problems.size() - shown);
    std::printf("%zu %s in %s\n", problems.size(), problems.size() == 1 ? "problem" : "problems", name.c_str());
  }
  // Problems found end with the same code as an address not found, which keeps them apart from a
  // run that failed.
  return problems.empty() ? kExitOk : kExitNotFound;
}

}  // namespace nodelookup
