#include "platform/tty_posix.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dosfile.h"
#include "platform/fatal.h"
#include "platform/glyphs.h"
#include "platform/signals.h"

namespace platform {

namespace {

// Terminal kinds that show only eight foreground colours; bright ones are
// made with bold there.
bool HasEightColors(std::string_view term) {
  return term == "linux" || term.starts_with("linux-") || term.starts_with("cons") ||
         term == "ansi" || term == "pcansi";
}

bool HasNoColors(std::string_view term) {
  return term.ends_with("-m") || term.ends_with("-mono") || term.starts_with("vt52") ||
         term.starts_with("vt100") || term.starts_with("vt102") || term.starts_with("vt220");
}

// Terminals without a separate screen for full-screen programs.
bool LacksAlternateScreen(std::string_view term) {
  return term == "linux" || term.starts_with("linux-") || term.starts_with("cons");
}

// Everything the restoring paths need, kept in plain storage so that a
// signal handler can use it.
struct TakenTerminal {
  volatile sig_atomic_t taken = 0;
  int in_fd = -1;
  int out_fd = -1;
  bool termios_saved = false;
  struct termios saved_termios {};
  struct termios raw_termios {};
  char enter[64] = {};
  std::size_t enter_len = 0;
  char leave[64] = {};
  std::size_t leave_len = 0;
};

TakenTerminal g_tty;
volatile sig_atomic_t g_resized = 0;

struct sigaction g_old_winch;
struct sigaction g_old_tstp;

void OnResize(int) { g_resized = 1; }

// Ctrl-Z: the user's screen and modes come back while KELMORN is stopped,
// and the full screen is taken again (and redrawn whole) when it goes on.
void OnSuspend(int) {
  int saved_errno = errno;
  if (g_tty.taken) {
    WriteAll(g_tty.out_fd, g_tty.leave, g_tty.leave_len);
    if (g_tty.termios_saved) tcsetattr(g_tty.in_fd, TCSAFLUSH, &g_tty.saved_termios);
  }
  struct sigaction current {};
  sigaction(SIGTSTP, nullptr, &current);
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &current, nullptr);
  if (g_tty.taken) {
    if (g_tty.termios_saved) tcsetattr(g_tty.in_fd, TCSAFLUSH, &g_tty.raw_termios);
    WriteAll(g_tty.out_fd, g_tty.enter, g_tty.enter_len);
    g_resized = 1;  // the screen is drawn anew at the next refresh
  }
  errno = saved_errno;
}

void AtExitGiveBack() { GiveBackTerminal(); }

}  // namespace

TerminalProfile ProfileTerminal(bool output_is_tty, const char* term, const char* no_color,
                                bool utf8_locale) {
  TerminalProfile profile;
  std::string_view name = term == nullptr ? std::string_view() : std::string_view(term);
  profile.usable = output_is_tty && !name.empty() && name != "dumb";
  profile.alternate_screen = !LacksAlternateScreen(name);
  if (no_color != nullptr || HasNoColors(name)) {
    profile.color = ColorMode::kMono;
  } else if (HasEightColors(name)) {
    profile.color = ColorMode::kColor8;
  } else {
    profile.color = ColorMode::kColor16;
  }
  profile.glyphs = utf8_locale ? GlyphSet::kUtf8 : GlyphSet::kAscii;
  return profile;
}

TerminalProfile ProfileThisTerminal() {
  const char* lc_all = std::getenv("LC_ALL");
  const char* lc_ctype = std::getenv("LC_CTYPE");
  const char* lang = std::getenv("LANG");
  bool utf8 = LocaleIsUtf8(lc_all, lc_ctype, lang);
  return ProfileTerminal(isatty(STDOUT_FILENO) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"),
                         utf8);
}

bool TakeTerminal(int in_fd, int out_fd, bool alternate_screen) {
  if (g_tty.taken) return false;
  g_tty.in_fd = in_fd;
  g_tty.out_fd = out_fd;
  std::string leave = LeaveFullScreen(alternate_screen);
  std::memcpy(g_tty.leave, leave.data(), leave.size());
  g_tty.leave_len = leave.size();
  std::string enter = EnterFullScreen(alternate_screen);
  std::memcpy(g_tty.enter, enter.data(), enter.size());
  g_tty.enter_len = enter.size();

  g_tty.termios_saved = false;
  if (isatty(in_fd) == 1 && tcgetattr(in_fd, &g_tty.saved_termios) == 0) {
    struct termios raw = g_tty.saved_termios;
    // Keys one by one, no echo, Enter as code 13; Ctrl-C still interrupts.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_tty.raw_termios = raw;
    if (tcsetattr(in_fd, TCSAFLUSH, &raw) == 0) g_tty.termios_saved = true;
  }

  // Every signal that ends the run gives the terminal back first.
  HandleEndingSignals();
  AddSignalRestorer(GiveBackTerminal);

  struct sigaction tstp {};
  tstp.sa_handler = OnSuspend;
  sigemptyset(&tstp.sa_mask);
  tstp.sa_flags = 0;
  sigaction(SIGTSTP, nullptr, &g_old_tstp);
  if (g_old_tstp.sa_handler != SIG_IGN) sigaction(SIGTSTP, &tstp, nullptr);

  struct sigaction winch {};
  winch.sa_handler = OnResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = 0;  // no restart: a waiting read returns so the screen can be redrawn
  sigaction(SIGWINCH, &winch, &g_old_winch);

  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(AtExitGiveBack);
    at_exit_registered = true;
  }
  SetExitCleanup(GiveBackTerminal);
  g_tty.taken = 1;
  WriteAll(out_fd, g_tty.enter, g_tty.enter_len);
  return true;
}

void GiveBackTerminal() {
  if (!g_tty.taken) return;
  g_tty.taken = 0;
  // Only async-signal-safe calls from here on.
  WriteAll(g_tty.out_fd, g_tty.leave, g_tty.leave_len);
  if (g_tty.termios_saved) tcsetattr(g_tty.in_fd, TCSAFLUSH, &g_tty.saved_termios);
  sigaction(SIGWINCH, &g_old_winch, nullptr);
  struct sigaction current_tstp {};
  sigaction(SIGTSTP, nullptr, &current_tstp);
  if (current_tstp.sa_handler == OnSuspend) sigaction(SIGTSTP, &g_old_tstp, nullptr);
}

bool TerminalSize(int fd, int* cols, int* rows) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  *cols = size.ws_col;
  *rows = size.ws_row;
  return true;
}

bool TakeResizeFlag() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

int ReadKey(int fd) {
  unsigned char c = 0;
  ssize_t n = ::read(fd, &c, 1);
  if (n == 1) return c;
  if (n < 0 && errno == EINTR) return kKeyInterrupted;
  return kKeyEnd;
}

bool SleepMs(int ms, int* left) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // poll with no descriptors sleeps, and returns early when a signal comes.
  if (poll(nullptr, 0, ms) == 0) {
    *left = 0;
    return true;
  }
  auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  *left = slept >= ms ? 0 : ms - static_cast<int>(slept);
  return false;
}

}  // namespace platform
