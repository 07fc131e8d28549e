#include "nodelookup/export.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "formats/cost_table.h"
#include "nodelookup/answer.h"
#include "nodelookup/entry.h"
#include "nodelookup/pieces.h"
#include "nodelookup/search.h"
#include "platform/dosfile.h"
#include "platform/text.h"
#include "platform/textfile.h"

namespace nodelookup {

namespace {

// Output is handed on in pieces of this size.
constexpr std::size_t kOutputChunk = 1 << 20;

// The cost table of --cost, read as KELMORN reads it; false with a message.
bool ReadCosts(const Options& options, formats::CostTable* table) {
  if (!platform::FileExists(options.cost_file)) {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", kProgramName, platform::EscapeInput(options.cost_file).c_str(),
                 platform::OpenFailureText(options.cost_file, ENOENT).c_str());
    return false;
  }
  if (const platform::Failure error = formats::ReadCostFile(options.cost_file, *table)) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgramName, platform::EscapeInput(options.cost_file).c_str(),
                 error.reason.c_str());
    return false;
  }
  return true;
}

// The entry's line, from its offset to its line end.
std::string_view LineOf(std::string_view bytes, const formats::NodelistEntry& e) {
  const char* p = bytes.data() + e.offset;
  const char* end = bytes.data() + bytes.size();
  return std::string_view(p, static_cast<std::size_t>(platform::FindLineStop(p, end, true) - p));
}

}  // namespace

platform::RunEnd RunExport(const Options& options) {
  const bool with_cost = !options.cost_file.empty();
  auto table = std::make_unique<formats::CostTable>();
  if (with_cost && !ReadCosts(options, table.get())) return kExitError;
  Filter filter;
  if (!MakeFilter(options, &filter)) return kExitError;
  WholeList list;
  if (platform::RunEnd read = ReadWholeList(options, &list); read.code != kExitOk) return read;
  const bool csv = options.export_format == ExportFormat::kCsv;
  const bool all = filter.patterns.empty() && filter.find.empty() && filter.flags.empty();
  std::string out;
  out.reserve(kOutputChunk + 4096);
  if (csv) AppendCsvHeader(out, with_cost);
  const std::string_view bytes = list.text;
  // An entry's record appended to out when it is asked for; true then.
  auto append = [&](std::string& to, const formats::NodelistEntry& e) {
    if (!all && !Selected(filter, e)) return false;
    EntryView v = ViewOf(e);
    // A point's line is in its pointlist: its phone field as it stands.
    if (with_cost)
      v.cost = formats::MatchCost(*table, e.point != 0 ? std::string(platform::TrimView(e.phone))
                                                       : CostedPhone(LineOf(bytes, e)))
                   .cost;
    if (csv) {
      AppendEntryCsv(to, v, options.domain, with_cost);
    } else {
      AppendEntryJson(to, v, options.domain);
      to += '\n';
    }
    return true;
  };
  int64_t written = 0;
  const int threads = WorkThreads();
  const std::vector<formats::NodelistPiece> pieces =
      list.pointed ? std::vector<formats::NodelistPiece>{} : ListPieces(bytes, threads);
  if (pieces.size() <= 1) {
    // One thread, or a small list: written as it is walked.
    VisitEntries(list, [&](const formats::NodelistEntry& e) {
      written += append(out, e);
      if (out.size() >= kOutputChunk) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
    });
    std::fwrite(out.data(), 1, out.size(), stdout);
  } else {
    // The pieces of the list formatted side by side, written in their order.
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::vector<std::string> outs(pieces.size());
    std::vector<int64_t> counts(pieces.size(), 0);
    RunInOrder(
        pieces.size(), threads,
        [&](std::size_t i) {
          // Made apart and moved in at the end (threads writing beside each
          // other would share cache lines). Room for the piece's records made
          // at once: a record is about as long as its line, or twice that as
          // JSON.
          std::string piece_out;
          piece_out.reserve((pieces[i].to - pieces[i].from) * (csv ? 5 : 12) / 4 + 4096);
          int64_t count = 0;
          formats::VisitPieceEntries(bytes, pieces[i],
                                     [&](const formats::NodelistEntry& e) { count += append(piece_out, e); });
          outs[i] = std::move(piece_out);
          counts[i] = count;
        },
        [&](std::size_t i) {
          std::fwrite(outs[i].data(), 1, outs[i].size(), stdout);
          std::string().swap(outs[i]);
          written += counts[i];
        });
  }
  if (written > 0 || all) return kExitOk;
  std::fprintf(stderr, "%s: no entry of %s matches\n", kProgramName, platform::EscapeInput(list.path).c_str());
  return kExitNotFound;
}

}  // namespace nodelookup
