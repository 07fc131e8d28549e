#include "kelmorn/screen.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace kelmorn {

namespace {

// A switch text as a plain line: the colour-switch bytes 1, 2 and 3 dropped.
std::string PlainLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\x01' && c != '\x02' && c != '\x03') out += c;
  }
  return out;
}

void WriteErrLine(const std::string& text) {
  std::string line = PlainLine(text) + "\n";
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void OpenScreen() {}
void CloseScreen() {}
void OpenTitleBar(const std::string&, const std::string&, const std::string&) {}
void CloseTitleBar() {}
void OpenStatusBox(const std::string&, uint8_t, uint8_t) {}
void CloseStatusBox() {}
void OpenWorkWindow(uint8_t, uint8_t, uint8_t, uint8_t) {}
void WriteWorkText(const std::string& text, uint8_t, uint8_t) { WriteErrLine(text); }
void CloseWorkWindow() {}

void ShowUsage() {
  WriteErrLine("\x03SYNTAX\x03");
  WriteErrLine("KELMORN  \x01[Cost File]\x01\x02 </ZONE=zonelist> </NET=netlist>");
  WriteErrLine("         \x01[Cost File]   \x01 ... ParseLst compatible cost file.");
  WriteErrLine("         \x02/ZONE=zonelist\x02 ... Only compile specified zones.");
  WriteErrLine("         \x02/NET=netlist  \x02 ... Only compile specified nets.");
  WriteErrLine("\x03" "Example\x03\x01:\x01 KELMORN \x01Parselst.Cfg\x01 \x02/ZONE=1 /NET=120,2201");
  WriteErrLine("\x02Press \x02\x03RETURN\x03\x02 to continue");
}

void ShowErrorBox(const std::string& message) { WriteErrLine(message); }
void OpenProgress(const std::string&) {}
void UpdateProgress(int32_t, int32_t) {}
void CloseProgress() {}
void ShowZoneNet(uint8_t, uint16_t) {}

void WaitForEnter() {
  for (;;) {
    char c = 0;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    if (c == '\r' || c == '\n') return;
  }
}

}  // namespace kelmorn
