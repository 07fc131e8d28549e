/*
 * Produces two reports for nodelookup. The first tallies the records of an open session's index by
 * kind, zone and cost into one IndexStats and prints that as text tables or as JSON lines. The
 * second reads a cost table and prices phone numbers against it; a number comes straight from the
 * command line or out of the nodelist line that an address leads to through the index. Its lookup
 * step opens and closes a session of its own, and skips that when no operand is an address.
 */
#include "nodelookup/stats.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "formats/cost_table.h"
#include "formats/index_reader.h"
#include "nodelookup/address.h"
#include "nodelookup/entry.h"
#include "nodelookup/report.h"
#include "platform/dosfile.h"
#include "platform/text.h"

namespace nodelookup {

namespace {

// The rows vector is refilled for each of the three tables, its first row holding the headings.
// Known kinds get a row even at zero, while "other" appears only when such records exist.
void WriteStatsText(const IndexStats& st, const Session& s) {
  std::printf("%s: %lld records, nodelist day %u (%s%s)\n", platform::EscapeInput(s.index_path).c_str(),
              static_cast<long long>(st.records), st.day, platform::EscapeInput(s.nodelist_path).c_str(),
              s.has_nodelist ? "" : " is missing");
  std::vector<Row> rows = {{{"Kind"}, {"Records", Color::kNone, true}}};
  for (int t = 0; t < formats::kEntryTypeCount; ++t)
    rows.push_back({{std::string(formats::EntryTypeName(static_cast<uint8_t>(t)))}, {platform::NumberText(st.kinds[t]), Color::kNone, true}});
  if (st.other_kinds > 0) rows.push_back({{"other"}, {platform::NumberText(st.other_kinds), Color::kNone, true}});
  std::printf("\n%s", AlignedRows(rows, false).c_str());
  rows = {{{"Zone", Color::kNone, true}, {"Ordinal", Color::kNone, true}, {"Nets", Color::kNone, true},
           {"Nodes", Color::kNone, true}}};
  // A zone number of 0 means that no zone record supplied one, so the table shows "-" and the JSON
  // null; the ordinal still identifies the zone.
  for (const ZoneCount& z : st.zones)
    rows.push_back({{z.number ? platform::NumberText(z.number) : "-", Color::kNone, true},
                    {platform::NumberText(z.ordinal), Color::kNone, true},
                    {platform::NumberText(z.nets), Color::kNone, true},
                    {platform::NumberText(z.nodes), Color::kNone, true}});
  std::printf("\n%s", AlignedRows(rows, false).c_str());
  rows = {{{"Cost", Color::kNone, true}, {"Records", Color::kNone, true}}};
  for (const auto& [cost, n] : st.costs) rows.push_back({{platform::NumberText(cost), Color::kNone, true}, {platform::NumberText(n), Color::kNone, true}});
  std::printf("\n%s", AlignedRows(rows, false).c_str());
}

// Writes one object to a line rather than a single document: a summary with the kinds, then an
// object for each zone, then one for each cost. A reader tells them apart by their members.
void WriteStatsJson(const IndexStats& st, const Session& s) {
  std::vector<std::pair<std::string, std::string>> kinds;
  for (int t = 0; t < formats::kEntryTypeCount; ++t)
    kinds.emplace_back(std::string(formats::EntryTypeName(static_cast<uint8_t>(t))), platform::NumberText(st.kinds[t]));
  if (st.other_kinds > 0) kinds.emplace_back("other", platform::NumberText(st.other_kinds));
  std::printf("%s\n", JsonObject({{"index", JsonString(s.index_path)},
                                  {"nodelist", JsonString(s.nodelist_path)},
                                  {"day", platform::NumberText(st.day)},
                                  {"records", platform::NumberText(st.records)},
                                  {"kinds", JsonObject(kinds)}})
                          .c_str());
  for (const ZoneCount& z : st.zones)
    std::printf("%s\n", JsonObject({{"zone", z.number ? platform::NumberText(z.number) : "null"},
                                    {"ordinal", platform::NumberText(z.ordinal)},
                                    {"nets", platform::NumberText(z.nets)},
                                    {"nodes", platform::NumberText(z.nodes)}})
                            .c_str());
  for (const auto& [cost, n] : st.costs)
    std::printf("%s\n", JsonObject({{"cost", platform::NumberText(cost)}, {"records", platform::NumberText(n)}}).c_str());
}

}  // namespace

bool CountIndex(const formats::IndexFile& index, IndexStats* st) {
  *st = IndexStats{};
  st->day = formats::HeaderDay(index.header);
  std::vector<formats::IndexRecord> records;
  // The range spans all keys, and the header is not among the records it yields. On failure st
  // holds the day and otherwise zeros.
  if (!formats::RecordsInRange(index, 0, UINT64_MAX, &records)) return false;
  std::set<uint32_t> nets;  // ordinal and net
  ZoneCount* zone = nullptr;
  for (const formats::IndexRecord& r : records) {
    ++st->records;
    if (r.Type < formats::kEntryTypeCount)
      ++st->kinds[r.Type];
    else
      ++st->other_kinds;
    ++st->costs[r.Cost];
    // A change of ordinal opens a new zone, which relies on the records of one zone standing
    // together: ordinals 1, 1, 2, 1 would give three zones, not two.
    if (zone == nullptr || zone->ordinal != r.Zone) {
      st->zones.push_back(ZoneCount{r.Zone});
      // push_back may move the vector's elements, so the pointer is taken afresh after each one.
      zone = &st->zones.back();
    }
    if (r.Type == formats::kZoneEntry) zone->number = r.Net;
    if (r.Type <= formats::kHostEntry) {
      // Ordinal and net share one key, ordinal 2 and net 5 giving 2 * 65536 + 5 = 131077, so the
      // same net number in two zones counts twice. A net repeated within its zone is already in
      // the set and adds nothing.
      if (nets.insert((uint32_t{r.Zone} << 16) | r.Net).second) ++zone->nets;
    } else {
      ++zone->nodes;
    }
  }
  return true;
}

int RunStats(const Options& options, Session& s) {
  IndexStats st;
  if (!CountIndex(s.index, &st)) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgramName, platform::EscapeInput(s.index_path).c_str(),
                 std::strerror(errno));
    return kExitError;
  }
  if (options.json)
    WriteStatsJson(st, s);
  else
    WriteStatsText(st, s);
  return kExitOk;
}

namespace {

// One phone number to cost: given as it stands, or the phone of an entry's
// nodelist line (address set).
struct CostAsk {
  // Empty for a number given directly; RunCostCheck decides by it whether to show an address
  // column.
  std::string address;
  std::string phone;
};

// The phone numbers to cost, an address's looked up in the index; false
// with the exit code set when the index cannot be read at all.
bool CostAsks(const Options& options, std::vector<CostAsk>* asks, platform::RunEnd* code) {
  // One address among the operands is enough to need the index. Without one, the numbers are
  // costed with no session opened.
  bool any_address = false;
  for (const std::string& operand : options.operands) any_address = any_address || ParseAddress(operand).has_value();
  if (!any_address) {
    for (const std::string& operand : options.operands) asks->push_back({"", operand});
    return true;
  }
  Session s;
  std::string error, warning;
  if (platform::RunEnd open = OpenSession(options, &s, &error, &warning); open.code != kExitOk) {
    // When open.failure is set nothing is printed here, and the RunEnd carries it to the caller.
    if (!open.failure) std::fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
    *code = std::move(open);
    return false;
  }
  if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", kProgramName, warning.c_str());
  for (const std::string& operand : options.operands) {
    std::optional<Address> a = ParseAddress(operand);
    if (!a) {
      asks->push_back({"", operand});
      continue;
    }
    std::vector<Entry> entries;
    if (!LookupAddress(s, *a, &entries)) {
      std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgramName, platform::EscapeInput(s.index_path).c_str(),
                   std::strerror(errno));
      *code = kExitError;
      // Leaving the loop rather than the function keeps CloseSession on the path; the exit code
      // just set makes the return value false.
      break;
    }
    if (entries.empty()) {
      std::fprintf(stderr, "%s: %s\n", kProgramName, NotInIndex(*a, s).c_str());
      *code = kExitNotFound;
    }
    for (const Entry& e : entries) {
      const std::string address = NodeAddress(e.zone, e.record.Net, e.record.Node);
      std::string line;
      // has_nodelist is tested first, so no read is tried without a nodelist. An entry whose line
      // cannot be had is left out, and the others are still costed.
      if (!s.has_nodelist || !ReadLineAt(s.nodelist, e.record.LineOffset, &line)) {
        std::fprintf(stderr, "%s: %s: its nodelist line cannot be read from %s\n", kProgramName, address.c_str(),
                     platform::EscapeInput(s.nodelist_path).c_str());
        *code = kExitNotFound;
        continue;
      }
      asks->push_back({address, CostedPhone(line)});
    }
  }
  CloseSession(s);
  // kExitNotFound still counts as success here: the numbers that were found get their report, and
  // the code survives to become the exit code.
  return code->code != kExitError;
}

}  // namespace

platform::RunEnd RunCostCheck(const Options& options) {
  if (!platform::FileExists(options.cost_file)) {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", kProgramName, platform::EscapeInput(options.cost_file).c_str(),
                 platform::OpenFailureText(options.cost_file, ENOENT).c_str());
    return kExitError;
  }
  auto table = std::make_unique<formats::CostTable>();
  const platform::Failure error = formats::ReadCostFile(options.cost_file, *table);
  if (error) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgramName, platform::EscapeInput(options.cost_file).c_str(),
                 error.reason.c_str());
    return kExitError;
  }
  // Must be set before the MatchCost calls, which receive nothing but the table and the phone
  // number.
  table->country = options.country;
  const std::string own = platform::NumberText(options.country) + "-";
  platform::RunEnd code = kExitOk;
  std::vector<CostAsk> asks;
  if (!CostAsks(options, &asks, &code)) return code;
  bool addresses = false;
  // A single address gives the whole table an address column; numbers given directly then have an
  // empty cell in it.
  for (const CostAsk& ask : asks) addresses = addresses || !ask.address.empty();
  std::vector<Row> rows;
  for (const CostAsk& ask : asks) {
    formats::CostMatch m = formats::MatchCost(*table, ask.phone);
    // A negative entry means that no prefix matched and the cost is a fall-back, so Prefix must
    // not be indexed with it.
    std::string matched = m.entry >= 0 ? table->Prefix[m.entry] : "";
    std::string rule = m.entry >= 0 ? "prefix " + Utf8(matched) : m.one_dash ? "fall-back for " + own + " numbers" : "fall-back";
    if (options.json) {
      std::vector<std::pair<std::string, std::string>> members;
      if (!ask.address.empty()) members.emplace_back("address", JsonString(ask.address));
      // Either prefix or fallback is null, never both. With country 1 the fallback member reads
      // "1-" when one_dash is set, and "other" when it is not.
      members.insert(members.end(), {{"phone", JsonString(ask.phone)},
                                     {"prefix", m.entry >= 0 ? JsonString(matched) : "null"},
                                     {"fallback", m.entry >= 0 ? "null" : JsonString(m.one_dash ? own : "other")},
                                     {"cost", platform::NumberText(m.cost)}});
      std::printf("%s\n", JsonObject(members).c_str());
    } else {
      Row row;
      if (addresses) row.push_back({ask.address, Color::kBold});
      row.push_back({Utf8(ask.phone), addresses ? Color::kNone : Color::kBold});
      row.push_back({platform::NumberText(m.cost), Color::kNone, true});
      row.push_back({rule});
      rows.push_back(std::move(row));
    }
  }
  // The text waits until all rows are gathered because they are aligned together; JSON objects
  // were already printed one by one.
  if (!options.json) std::fputs(AlignedRows(rows, StdoutTakesColor()).c_str(), stdout);
  return code;
}

}  // namespace nodelookup
