// nodebrowse's speed on a list: the time from nothing to the first screen
// (the list read and indexed, the zones view drawn and rendered as the
// terminal's first frame), and the time each kind of key takes to be
// answered and its screen drawn and rendered as the difference from the
// screen before, the median and the largest of many presses. Run by
// bench/browse_bench.sh.
//
//   browse_bench LIST [REPEATS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nodebrowse/browse_list.h"
#include "nodebrowse/browser.h"
#include "nodebrowse/search.h"
#include "platform/render.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Key;
using platform::KeyKind;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Step {
  const char* name;
  std::vector<Key> keys;  // the keys before the one timed, untimed
  Key key;
};

Key Char(char c) { return Key{KeyKind::kChar, static_cast<unsigned char>(c)}; }
Key Of(KeyKind k) { return Key{k, 0}; }

// The keys of text as a terminal sends them.
std::vector<Key> Typed(const std::string& text) {
  std::vector<Key> keys;
  for (std::size_t at = 0, used = 0; at < text.size(); at += used) {
    keys.push_back(platform::DecodeKey(std::string_view(text).substr(at), &used));
    if (used == 0) {
      keys.back() = Of(KeyKind::kEsc);
      used = 1;
    }
  }
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: browse_bench LIST [REPEATS]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 50;
  const Clock::time_point t0 = Clock::now();
  nodebrowse::BrowseList list;
  std::string error;
  std::vector<formats::PointlistProblem> problems;
  if (!nodebrowse::ReadBrowseList(argv[1], {}, 0, &list, &problems, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const Clock::time_point t_read = Clock::now();
  nodebrowse::IndexList(&list);
  const Clock::time_point t_index = Clock::now();
  nodebrowse::Browser b = nodebrowse::OpenBrowser(list, nullptr, "", "");
  platform::ScreenModel screen, shown;
  nodebrowse::DrawBrowser(b, screen);
  std::string out;
  platform::RenderFrame(nullptr, screen, platform::RenderOptions{}, out);
  const Clock::time_point t_first = Clock::now();
  std::printf("list %s: %zu entries, %zu sections, %zu zones\n", argv[1], list.entries.size(), list.sections.size(),
              list.zones.size());
  std::printf("first screen %.1f ms (read %.1f, index %.1f, draw %.2f)\n", Ms(t_first - t0), Ms(t_read - t0),
              Ms(t_index - t_read), Ms(t_first - t_index));

  // A last node of the list, for g.
  const formats::NodelistEntry& last = list.entries.back();
  const std::string far = "g" + nodebrowse::EntryAddress(last);
  // The last entry's system name: its one match lies at the list's end.
  const std::string rare = "/" + nodebrowse::Shown(last.system).substr(0, 30) + "\x1b";
  const std::vector<Step> steps = {
      {"Down (zones)", {}, Of(KeyKind::kDown)},
      {"Enter (a zone)", {}, Of(KeyKind::kEnter)},
      {"PgDn (nets)", Typed("\r"), Of(KeyKind::kPageDown)},
      {"End (nets)", Typed("\r"), Of(KeyKind::kEnd)},
      {"Enter (a net)", Typed("\r\x1b[6~"), Of(KeyKind::kEnter)},
      {"Enter (an entry)", Typed("\r\r\x1b[B"), Of(KeyKind::kEnter)},
      {"Esc (back)", Typed("\r\r\r"), Of(KeyKind::kEsc)},
      {"g, the list's last node", Typed(far), Of(KeyKind::kEnter)},
      {"/ (search view)", {}, Char('/')},
      {"/ first letter", Typed("/"), Char('s')},
      {"/ second letter", Typed("/s"), Char('y')},
      {"/ fifth letter", Typed("/syso"), Char('p')},
      {"/ a text nowhere", Typed("/zzzzq"), Char('x')},
      {"/ Backspace", Typed("/sysop"), Of(KeyKind::kBackspace)},
      {"/ End of matches", Typed("/sysop"), Of(KeyKind::kEnd)},
      {"n (next match)", Typed("/sysop\r"), Char('n')},
      {"n (a match at the end)", Typed(rare), Char('n')},
      {"n (no match anywhere)", Typed("/zzzzqx\x1b"), Char('n')},
  };
  std::printf("%-26s %10s %10s\n", "key", "median ms", "max ms");
  for (const Step& s : steps) {
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
      nodebrowse::Browser run = nodebrowse::OpenBrowser(list, nullptr, "", "");
      for (const Key& k : s.keys) nodebrowse::HandleKey(run, k);
      nodebrowse::DrawBrowser(run, shown);
      const Clock::time_point start = Clock::now();
      nodebrowse::HandleKey(run, s.key);
      nodebrowse::DrawBrowser(run, screen);
      out.clear();
      platform::RenderFrame(&shown, screen, platform::RenderOptions{}, out);
      times.push_back(Ms(Clock::now() - start));
      // The search goes on between keys; the next run starts afresh.
    }
    std::sort(times.begin(), times.end());
    std::printf("%-26s %10.3f %10.3f\n", s.name, times[times.size() / 2], times.back());
  }
  // The longest n can take: a search of the whole list at once (a text
  // found nowhere, its first letter rare and common).
  for (const char* text : {"zzzzqx", "bbs_9999_1", "e"}) {
    nodebrowse::Search whole;
    nodebrowse::SetQuery(whole, text);
    const Clock::time_point start = Clock::now();
    nodebrowse::SearchAll(list, whole);
    std::printf("whole list searched, %-12s %7.3f ms  (%zu matches)\n", ("\"" + std::string(text) + "\"").c_str(),
                Ms(Clock::now() - start), whole.matches.size());
  }
  // What the search does between keys: one bounded step (a key that comes
  // meanwhile waits for it at most).
  std::vector<double> idle;
  nodebrowse::Browser run = nodebrowse::OpenBrowser(list, nullptr, "", "");
  for (const Key& k : Typed("/e")) nodebrowse::HandleKey(run, k);
  while (nodebrowse::SearchPending(run)) {
    const Clock::time_point start = Clock::now();
    nodebrowse::SearchIdleStep(run);
    nodebrowse::DrawBrowser(run, screen);
    idle.push_back(Ms(Clock::now() - start));
  }
  std::sort(idle.begin(), idle.end());
  if (!idle.empty())
    std::printf("%-26s %10.3f %10.3f  (%zu steps, %zu matches of \"e\")\n", "search step between keys",
                idle[idle.size() / 2], idle.back(), idle.size(), run.search.matches.size());
  return 0;
}
