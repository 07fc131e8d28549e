// KELMORN's full-screen display: the saved and restored screen with its red
// backdrop, the title bar, the one-line status box, the work window (usage
// screen, scan box), the timed error box, the zone and net line and the
// percent-complete window with its 50-cell bar, all drawn on a Screen the
// caller holds (its display, platform/display.h, and its window stack).
// The other parts of KELMORN never draw: the scan and the sort pass report
// to a Progress (progress.h), which ScreenProgress turns into the bar and
// the zone and net line.
//
// Without a terminal nothing is drawn and no escape code is written: the
// usage lines, the driver's error lines and an error box's message go to
// standard error as plain text lines ("Press RETURN to continue" last, when
// the wait for Enter begins), and the error box does not wait. On a
// terminal, the error lines and error-box messages are written once more to
// standard error as plain lines once the screen is given back, so that they
// stay to be read.
#ifndef KELMORN_SCREEN_H_
#define KELMORN_SCREEN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kelmorn/progress.h"
#include "platform/window.h"
#include "platform/cells.h"
#include "platform/display.h"

namespace kelmorn {

// KELMORN's windows are the platform's framed windows.
using platform::FramedWindow;
using platform::kMonoWindowColors;
using platform::kTextColors;
using platform::kWindowColors;
using platform::Placement;
using platform::WindowColors;
using platform::WindowStack;

struct Screen {
  platform::Display display;  // its model holds what the screen shows
  WindowStack stack;
  // What the screen showed at OpenScreen.
  bool copy_taken = false;
  std::array<platform::Cell, platform::kScreenCells> copy{};
  uint8_t copy_cursor_col = 1;
  uint8_t copy_cursor_row = 1;
  uint16_t copy_cursor_shape = platform::kNormalCursorShape;
  bool copy_cursor_visible = true;
  uint8_t backdrop = 0x47;
  // Bar cells drawn since the percent-complete window opened.
  int bar_drawn = 0;
};

// Starts the display on the terminal its output names, saves what the model
// shows and lays the backdrop over it.
void OpenScreen(Screen& s);
void CloseScreen(Screen& s);

void OpenTitleBar(Screen& s, const std::string& title, const std::string& version, const std::string& notice);
void CloseTitleBar(Screen& s);

void OpenStatusBox(Screen& s, const std::string& text, uint8_t row, uint8_t col);
void CloseStatusBox(Screen& s);

void OpenWorkWindow(Screen& s, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
// A switch text (bytes 1, 2 and 3 change colour) relative to the interior.
void WriteWorkText(Screen& s, const std::string& text, uint8_t row, uint8_t col);
// WriteWorkText for an error line, which stays to be read after the
// screen; whole, when given, is the line in full for standard error (text
// being shortened to fit the window).
void WriteErrorText(Screen& s, const std::string& text, uint8_t row, uint8_t col, const std::string& whole = {});
void CloseWorkWindow(Screen& s);

// The interior width of the usage window, in columns.
inline constexpr int kUsageWidth = 60;
void ShowUsage(Screen& s);
// The usage window's text as plain lines, laid out as on the screen, without
// the "Press RETURN to continue" line.
std::string UsageText();
// Shows the message for 2000 ms, then removes the box again.
void ShowErrorBox(Screen& s, const std::string& message);

void OpenProgress(Screen& s, const std::string& caption);
void UpdateProgress(Screen& s, int32_t count, int32_t total);
// After the bar was told count of total (as ScreenProgress tells it): the
// first count from which telling it may change the screen, while no refresh
// waits; count + 1 while one does.
int64_t NextProgressCount(const Screen& s, int64_t count, int64_t total);
void CloseProgress(Screen& s);

void ShowZoneNet(Screen& s, uint8_t zone, uint16_t net);

// The progress of a step on this screen: the bar, and the zone and net line.
Progress ScreenProgress(Screen& s);

// The 32-bit count and total the progress bar is given for a count out of
// total (a nodelist over 2 GB has both scaled down alike, so the bar still
// shows the share).
void ProgressValues(int64_t count, int64_t total, int32_t* count32, int32_t* total32);

// Reads keys until Enter (code 13); the end of input counts as Enter.
void WaitForEnter(Screen& s);

using platform::kTitleNotice;

// The longest error-box message shown whole; a longer one is shortened in
// the middle with "..." so the box fits the screen.
inline constexpr std::size_t kErrorBoxMaxText = 74;
std::string FitErrorMessage(const std::string& message);

}  // namespace kelmorn

#endif  // KELMORN_SCREEN_H_
