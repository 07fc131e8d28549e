// Fuzz target: nodebrowse on any list and any keys. The input is key bytes,
// a NUL, then a raw nodelist. The keys are decoded as a terminal's (every
// byte taken, none twice), the list is indexed (every entry in one section
// and one zone, the sections in the list's order), and each key is answered
// and the screen drawn, the views always open on something that exists.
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
  const std::string_view bytes = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  nodebrowse::BrowseList list;
  list.path = "FUZZ.001";
  list.bytes.size = bytes.size();
  list.bytes.data = std::make_unique<char[]>(bytes.size() + 1);
  std::copy(bytes.begin(), bytes.end(), list.bytes.data.get());
  list.entries = formats::ReadNodelistEntries(list.bytes.bytes()).entries;
  if (list.entries.empty()) return 0;
  nodebrowse::IndexList(&list);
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
