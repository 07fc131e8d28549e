// nodebrowse's screen: the views (the zones, the nets of a zone, the
// entries of a net, one entry, the search) as a stack, the one open on top
// drawn in a framed window under the title bar, with the status line of
// the keys at the bottom, and the help and go-to windows over them. A key
// changes the state (HandleKey); DrawBrowser draws the whole state into a
// screen model, which the display then brings to the terminal cell by cell,
// so that both can be tested without a terminal.
#ifndef NODEBROWSE_BROWSER_H_
#define NODEBROWSE_BROWSER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "formats/cost_table.h"
#include "nodebrowse/browse_list.h"
#include "nodebrowse/search.h"
#include "platform/cells.h"
#include "platform/keys.h"
#include "platform/version.h"

namespace nodebrowse {

enum class ViewKind { kZones, kZone, kNet, kEntry, kSearch };

// A row of a zone's view: a region (or the zone's own line) as a group, a
// net, or an independent node under the group.
struct ZoneRow {
  enum Kind { kGroup, kNet, kNode };
  Kind kind;
  uint32_t index;  // the section (kGroup, kNet) or the entry (kNode)
};

// A line of the entry view: a label (a field's name, a part's heading) and
// its value.
struct EntryLine {
  std::string label;
  std::string value;
};

struct View {
  ViewKind kind = ViewKind::kZones;
  uint32_t subject = 0;  // the zone, the section or the entry
  int cursor = 0;        // the row chosen
  int top = 0;           // the first row shown
  std::vector<ZoneRow> zone_rows;   // kZone
  std::vector<EntryLine> lines;     // kEntry
  bool from_search = false;         // kEntry opened on a match
};

enum class Input { kNone, kGoTo, kHelp };

struct Browser {
  const BrowseList* list = nullptr;
  const formats::CostTable* cost = nullptr;  // with --cost
  std::string cost_file;
  std::string domain;  // shown behind the addresses
  std::vector<View> views;
  Search search;
  Input input = Input::kNone;
  std::string goto_text;
  std::string message;  // shown on the status line until the next key
  bool quit = false;
  std::string version = platform::kVersion;  // in the title bar
};

// The interior of the main window and the rows of a list in it.
inline constexpr int kMainX1 = 3, kMainY1 = 6, kMainX2 = 77, kMainY2 = 22;
inline constexpr int kMainWidth = kMainX2 - kMainX1 + 1;
inline constexpr int kListRows = kMainY2 - kMainY1;  // under the heading row
inline constexpr int kSearchRows = kListRows - 1;    // under the text row too

// The browser on a list, on its zones view.
Browser OpenBrowser(const BrowseList& list, const formats::CostTable* cost, std::string cost_file,
                    std::string domain);

// Answers one key.
void HandleKey(Browser& b, platform::Key key);

// True while the search has matches left to find between keys.
bool SearchPending(const Browser& b);
// Finds some of them (a bounded step).
void SearchIdleStep(Browser& b);

// The lines of the entry view of an entry.
std::vector<EntryLine> EntryLines(const Browser& b, uint32_t entry);

// Draws the whole screen.
void DrawBrowser(const Browser& b, platform::ScreenModel& screen, bool monochrome = false);

// The title bar's title.
inline constexpr const char* kBrowserTitle = "Ambrel Nodelist Browser";

}  // namespace nodebrowse

#endif  // NODEBROWSE_BROWSER_H_
