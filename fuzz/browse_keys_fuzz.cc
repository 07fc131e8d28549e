// Fuzz target: nodebrowse on any list and any keys. The input is key bytes,
// a NUL, then a raw nodelist, and after a second NUL a pointlist (bosses
// without a zone in zone 1). The keys are decoded as a terminal's (every
// byte taken, none twice), the list is merged and indexed (every entry in
// one section and one zone, the sections in the list's order, every point
// after a boss of its address), and each key is answered and the screen
// drawn, the views always open on something that exists.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "nodebrowse/browse_list.h"
#include "nodebrowse/browser.h"
#include "platform/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view keys = input.substr(0, nul);
  const std::string_view rest = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  const std::size_t second = rest.find('\0');
  const std::string_view bytes = rest.substr(0, second);
  const std::string_view points = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  nodebrowse::BrowseList list;
  list.path = "FUZZ.001";
  list.bytes.size = bytes.size();
  list.bytes.data = std::make_unique<char[]>(bytes.size() + 1);
  std::copy(bytes.begin(), bytes.end(), list.bytes.data.get());
  if (second != std::string_view::npos) {
    list.pointlists.push_back({"FUZZ.PTS", {}});
    platform::WholeFile& file = list.pointlists.back().bytes;
    file.size = points.size();
    file.data = std::make_unique<char[]>(points.size() + 1);
    std::copy(points.begin(), points.end(), file.data.get());
  }
  nodebrowse::MergeEntries(&list, 1);
  if (list.entries.empty()) return 0;
  nodebrowse::IndexList(&list);
  for (uint32_t i = 0; i < list.entries.size(); ++i) {
    const formats::NodelistEntry& e = list.entries[i];
    if (e.point == 0) continue;
    const uint32_t boss = nodebrowse::BossOf(list, i);
    FUZZ_CHECK(boss != nodebrowse::kNoEntry && list.entries[boss].net == e.net && list.entries[boss].node == e.node);
  }
  FUZZ_CHECK(list.text_start.size() == list.entries.size() + 1);
  uint32_t last_first = 0;
  for (const nodebrowse::Section& s : list.sections) {
    FUZZ_CHECK(s.first >= last_first && s.first <= s.end && s.end <= list.entries.size());
    last_first = s.first;
  }
  for (uint32_t i = 0; i < list.entries.size(); ++i) {
    const uint32_t z = nodebrowse::ZoneOf(list, i);
    FUZZ_CHECK(z < list.zones.size());
    FUZZ_CHECK(list.section_of[i] >= list.zones[z].first_section && list.section_of[i] < list.zones[z].end_section);
  }

  nodebrowse::Browser b = nodebrowse::OpenBrowser(list, nullptr, "", "");
  platform::ScreenModel screen;
  std::size_t at = 0;
  while (at < keys.size() && !b.quit) {
    std::size_t used = 0;
    platform::Key key = platform::DecodeKey(keys.substr(at), &used);
    if (used == 0) {  // a sequence cut short: the Esc key, as a terminal's reader takes it
      key = platform::Key{platform::KeyKind::kEsc, 0};
      used = 1;
    }
    FUZZ_CHECK(used <= keys.size() - at);
    at += used;
    nodebrowse::HandleKey(b, key);
    if (nodebrowse::SearchPending(b)) nodebrowse::SearchIdleStep(b);
    FUZZ_CHECK(!b.views.empty() && b.views.front().kind == nodebrowse::ViewKind::kZones);
    nodebrowse::DrawBrowser(b, screen);
  }
  return 0;
}
