#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "platform/tempfiles.h"

namespace platform {

namespace {

constexpr int kFixedSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS, SIGFPE,
    SIGSEGV, SIGUSR1, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
    SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#if defined(SIGPOLL)
    SIGPOLL,
#elif defined(SIGIO)
    SIGIO,
#endif
};
constexpr int kFixedCount = sizeof kFixedSignals / sizeof kFixedSignals[0];
#if defined(SIGRTMIN) && defined(SIGRTMAX)
constexpr int kMaxSignals = kFixedCount + 64;
#else
constexpr int kMaxSignals = kFixedCount;
#endif

struct SignalList {
  std::array<int, kMaxSignals> sig{};
  int count = 0;
};

const SignalList& Signals() {
  static const SignalList list = [] {
    SignalList l;
    for (int s : kFixedSignals) l.sig[l.count++] = s;
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int s = SIGRTMIN; s <= SIGRTMAX && l.count < kMaxSignals; ++s) l.sig[l.count++] = s;
#endif
    return l;
  }();
  return list;
}

constexpr int kMaxRestorers = 8;
void (*volatile g_restorers[kMaxRestorers])() = {};

// The process that holds the ending signals (0: none does), kept by its
// number so that a child forked after the hold began does not hold them,
// and the first signal held.
volatile sig_atomic_t g_holding_pid = 0;
volatile sig_atomic_t g_held = 0;

bool Holding() { return g_holding_pid != 0 && g_holding_pid == static_cast<sig_atomic_t>(getpid()); }

bool IsCrashSignal(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP ||
         sig == SIGSYS || sig == SIGABRT;
}

// The crash handlers run on this stack on the main thread; other threads
// get one of this size of their own.
constexpr std::size_t kSignalStackSize = 64 * 1024;
alignas(16) char g_signal_stack[kSignalStackSize];

// A thread's own signal stack, given up before it is freed when the thread
// ends.
struct ThreadSignalStack {
  std::unique_ptr<char[]> stack;
  ~ThreadSignalStack() {
    if (!stack) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
};
thread_local ThreadSignalStack t_signal_stack;

void OnEndingSignal(int sig) {
  int saved_errno = errno;
  if (!IsCrashSignal(sig) && Holding()) {
    // Noted, and the run goes on to its own end.
    if (g_held == 0) g_held = sig;
    errno = saved_errno;
    return;
  }
  for (void (*restore)() : g_restorers)
    if (restore != nullptr) restore();
  RemoveAllTempFiles();
  errno = saved_errno;
  // Let the signal end the program as it would have.
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
}

}  // namespace

std::span<const int> EndingSignals() {
  const SignalList& l = Signals();
  return std::span<const int>(l.sig.data(), static_cast<std::size_t>(l.count));
}

void HandleEndingSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  stack_t ss{};
  ss.ss_sp = g_signal_stack;
  ss.ss_size = kSignalStackSize;
  const bool on_stack = sigaltstack(&ss, nullptr) == 0;

  // A crash signal goes back to its default on entry and may come again in
  // the handler (a fault there then ends the process). Every other ending
  // signal is blocked in the handler, while the run is given back or while
  // a held one is noted (the handler then returns: calls under way go on).
  struct sigaction crash {};
  crash.sa_handler = OnEndingSignal;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_NODEFER | (on_stack ? SA_ONSTACK : 0);
  struct sigaction ending {};
  ending.sa_handler = OnEndingSignal;
  sigemptyset(&ending.sa_mask);
  for (int sig : EndingSignals())
    if (!IsCrashSignal(sig)) sigaddset(&ending.sa_mask, sig);
  ending.sa_flags = SA_RESTART;
  for (int sig : EndingSignals()) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the program was started to ignore stays ignored.
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, IsCrashSignal(sig) ? &crash : &ending, nullptr);
  }
}

void HoldEndingSignals() { g_holding_pid = static_cast<sig_atomic_t>(getpid()); }

int HeldSignal() { return Holding() ? static_cast<int>(g_held) : 0; }

void AddSignalRestorer(void (*restore)()) {
  for (void (*known)() : g_restorers)
    if (known == restore) return;
  for (auto& slot : g_restorers) {
    if (slot == nullptr) {
      slot = restore;
      return;
    }
  }
}

void UseSignalStackOnThisThread() {
  stack_t now{};
  if (sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_DISABLE) == 0) return;
  auto stack = std::make_unique<char[]>(kSignalStackSize);
  stack_t ss{};
  ss.ss_sp = stack.get();
  ss.ss_size = kSignalStackSize;
  if (sigaltstack(&ss, nullptr) == 0) t_signal_stack.stack = std::move(stack);
}

}  // namespace platform
