// nodelookup: looks up FidoNet addresses in the nodelist index KELMORN.DAT
// or in any nodelist read whole, searches and exports the list, shows the
// way netmail takes, checks the index against its nodelist, counts it,
// tries phone numbers on a cost table, and tells what changed from one list
// to the next.
#include <cstdio>
#include <string>

#include "nodelookup/changes.h"
#include "nodelookup/internet.h"
#include "nodelookup/export.h"
#include "nodelookup/lookup.h"
#include "nodelookup/search.h"
#include "nodelookup/options.h"
#include "nodelookup/stats.h"
#include "nodelookup/verify.h"
#include "platform/fatal.h"

namespace {

using namespace nodelookup;

int Finish(const platform::RunEnd& end) {
  if (end.failure) return platform::FinishRun(end);
  const int code = end.code;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::perror("nodelookup: standard output");
    return kExitError;
  }
  return code;
}

platform::RunEnd RunOnIndex(const Options& options) {
  Session s;
  std::string error, warning;
  if (platform::RunEnd open = OpenSession(options, &s, &error, &warning); open.code != kExitOk) {
    if (!open.failure) std::fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
    return open;
  }
  int code = kExitOk;
  if (options.mode == Mode::kVerify) {
    code = RunVerify(options, s);
  } else {
    if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", kProgramName, warning.c_str());
    code = options.mode == Mode::kStats ? RunStats(options, s) : RunLookups(options, s);
  }
  CloseSession(s);
  return code;
}

// The answers of the list read whole: lookups and searches, --route.
platform::RunEnd RunOnList(const Options& options) {
  WholeList list;
  if (platform::RunEnd read = ReadWholeList(options, &list); read.code != kExitOk) return read;
  return options.mode == Mode::kRoute ? RunRoute(options, list) : RunListLookups(options, list);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s\nTry '%s --help' for more information.\n", error.c_str(), kProgramName);
    return kExitError;
  }
  switch (options.mode) {
    case Mode::kHelp:
      std::fputs(HelpText().c_str(), stdout);
      return Finish(kExitOk);
    case Mode::kVersion:
      std::printf("%s\n", VersionLine().c_str());
      return Finish(kExitOk);
    case Mode::kCost:
      return Finish(RunCostCheck(options));
    case Mode::kWhere:
      return Finish(RunWhere(options));
    case Mode::kConnect:
      return Finish(RunConnect(options));
    case Mode::kBinkd:
      return Finish(RunBinkd(options));
    case Mode::kUserList:
      return Finish(RunUserList(options));
    case Mode::kLint:
      return Finish(RunLint(options));
    case Mode::kRoute:
      return Finish(RunOnList(options));
    case Mode::kExport:
      return Finish(RunExport(options));
    case Mode::kChanges:
      return Finish(RunChanges(options));
    case Mode::kLookup:
      // An index holds no points: with pointlists the list is read whole.
      if (Searching(options) || !options.pointlists.empty() || ReadsListItself(options))
        return Finish(RunOnList(options));
      return Finish(RunOnIndex(options));
    default:
      return Finish(RunOnIndex(options));
  }
}
