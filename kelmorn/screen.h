// KELMORN's full-screen display: the saved and restored screen with its red
// backdrop, the title bar, the one-line status box, the work window (usage
// screen, scan box), the timed error box, the zone and net line and the
// percent-complete window with its 50-cell bar. Every other part of KELMORN
// puts things on the screen only through these operations.
//
// Without a terminal (standard output not a terminal, TERM unset or "dumb")
// nothing is drawn and no escape code is written: the usage lines, the
// driver's error lines and an error box's message go to standard error as
// plain text lines ("Press RETURN to continue" last, when the wait for Enter
// begins), and the error box does not wait. On a terminal, the error lines
// and error-box messages are written once more to standard error as plain
// lines once the screen is given back, so that they stay to be read.
#ifndef KELMORN_SCREEN_H_
#define KELMORN_SCREEN_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cells.h"
#include "platform/render.h"

namespace kelmorn {

void OpenScreen();
void CloseScreen();

void OpenTitleBar(const std::string& title, const std::string& version, const std::string& notice);
void CloseTitleBar();

void OpenStatusBox(const std::string& text, uint8_t row, uint8_t col);
void CloseStatusBox();

void OpenWorkWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
// A switch text (bytes 1, 2 and 3 change colour) relative to the interior.
void WriteWorkText(const std::string& text, uint8_t row, uint8_t col);
// WriteWorkText for an error line, which stays to be read after the
// screen; whole, when given, is the line in full for standard error (text
// being shortened to fit the window).
void WriteErrorText(const std::string& text, uint8_t row, uint8_t col, const std::string& whole = {});
void CloseWorkWindow();

// The interior width of the usage window, in columns.
inline constexpr int kUsageWidth = 60;
void ShowUsage();
// The usage window's text as plain lines, laid out as on the screen, without
// the "Press RETURN to continue" line.
std::string UsageText();
// Shows the message for 2000 ms, then removes the box again.
void ShowErrorBox(const std::string& message);

void OpenProgress(const std::string& caption);
void UpdateProgress(int32_t count, int32_t total);
void CloseProgress();

void ShowZoneNet(uint8_t zone, uint16_t net);

// Reads keys until Enter (code 13); the end of input counts as Enter.
void WaitForEnter();

// The maker's notice at the right end of the title bar.
inline constexpr const char* kTitleNotice = "(c) Ambrel Software";

// The longest error-box message shown whole; a longer one is shortened in
// the middle with "..." so the box fits the screen.
inline constexpr std::size_t kErrorBoxMaxText = 74;
std::string FitErrorMessage(const std::string& message);

// For tests and benchmarks: the screen model as drawn so far, and the ways
// in and out of the screen put under a test's control.
const platform::ScreenModel& ScreenCells();
// Puts what the screen shows before OpenScreen.
void SetScreenCellsForTest(const platform::ScreenModel& screen);
// Back to the state at program start (blank model, no windows, no terminal,
// no hooks).
void ResetScreenForTest();
// Draws on fd as on a terminal of the given kind (no tty modes, no signal
// handlers), instead of judging standard output; fd -1 means no terminal.
void SetScreenOutputForTest(int fd, const platform::RenderOptions& options, bool monochrome);
// Bytes written to the screen's output so far.
uint64_t ScreenBytesWritten();
// Keys for WaitForEnter come from fd (standard input otherwise).
void SetScreenInputForTest(int fd);
// Called instead of every timed wait, with the milliseconds it would last.
void SetScreenWaitForTest(void (*wait)(int ms));

}  // namespace kelmorn

#endif  // KELMORN_SCREEN_H_
