/*
 * Turns the options into a loaded node list and an optional cost table, then hands both to a
 * browser that draws on the terminal. A failure in any stage before the screen is taken ends the
 * run with a message and an exit code. After that one loop reads a key, applies it and redraws,
 * and a pending search moves on whenever no key is waiting.
 */
#include "nodebrowse/run.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/cost_table.h"
#include "formats/list_choice.h"
#include "nodebrowse/browse_list.h"
#include "nodebrowse/browser.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/tty_posix.h"

namespace nodebrowse {

namespace {

void Say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", kProgramName, line.c_str()); }

// The keys answered until q (or the end of input).
void Browse(Browser& b, platform::Display& d) {
  platform::KeyReader keys;
  keys.fd = d.output.in_fd;
  DrawBrowser(b, d.model, d.monochrome);
  platform::RefreshDisplay(d);
  while (!b.quit) {
    // A pending search makes the wait zero, so with no key ready the loop comes round as kNone and
    // takes one search step; otherwise the wait is -1.
    const platform::Key key = platform::NextKey(keys, SearchPending(b) ? 0 : -1);
    if (key.kind == platform::KeyKind::kEndOfInput) break;
    if (key.kind == platform::KeyKind::kNone && SearchPending(b)) SearchIdleStep(b);
    HandleKey(b, key);
    DrawBrowser(b, d.model, d.monochrome);
    platform::RefreshDisplay(d);
  }
}

}  // namespace

int RunBrowser(const Options& options) {
  const formats::ListChoice choice = formats::ChooseList(options.nodelist, options.index);
  if (!choice.note.empty()) Say(choice.note);
  if (!choice.error.empty()) {
    Say(choice.error);
    return kExitError;
  }
  BrowseList list;
  std::string error;
  std::vector<formats::PointlistProblem> problems;
  if (!ReadBrowseList(choice.path, options.pointlists, options.point_zone, &list, &problems, &error)) {
    Say(error);
    return kExitError;
  }
  for (const std::string& line : ProblemLines(problems)) Say(line);
  IndexList(&list);
  std::unique_ptr<formats::CostTable> cost;
  if (!options.cost.empty()) {
    cost = std::make_unique<formats::CostTable>();
    cost->country = options.country;
    if (platform::Failure f = formats::ReadCostFile(options.cost, *cost)) {
      Say(platform::FailureWhat(f) + (f.reason.empty() ? "" : ": " + f.reason));
      return kExitError;
    }
  }
  if (!platform::ProfileThisTerminal().usable) {
    Say("standard output is no terminal: nodebrowse shows the nodelist on a screen of 80 x 25 (nodelookup "
        "answers in lines)");
    return kExitNoTerminal;
  }
  int cols = 0, rows = 0;
  // A terminal whose size cannot be had is let through; a known size is refused when either side
  // is short, so 132 x 24 fails on its rows.
  if (platform::TerminalSize(STDOUT_FILENO, &cols, &rows) &&
      (cols < platform::kScreenCols || rows < platform::kScreenRows)) {
    Say("the terminal is " + std::to_string(cols) + " x " + std::to_string(rows) + "; nodebrowse needs at least " +
        std::to_string(platform::kScreenCols) + " x " + std::to_string(platform::kScreenRows));
    return kExitError;
  }
  // The browser gets a bare pointer, null when no cost file was named; cost keeps ownership, and
  // being declared earlier it outlives b.
  Browser b = OpenBrowser(list, cost.get(), options.cost, options.domain);
  platform::Display d;
  d.output.kind = platform::DisplayOutput::Kind::kThisTerminal;
  d.output.centre = true;
  platform::StartDisplay(d);
  Browse(b, d);
  platform::StopDisplay(d);
  return kExitOk;
}

}  // namespace nodebrowse
