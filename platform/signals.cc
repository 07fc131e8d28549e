#include "platform/signals.h"

#include <signal.h>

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
  for (void (*restore)() : g_restorers)
    if (restore != nullptr) restore();
  RemoveAllTempFiles();
  errno = saved_errno;
  // The handler was reset to the default on entry; let the signal end the
  // program as it would have.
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

  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : EndingSignals()) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the program was started to ignore stays ignored.
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction mine = action;
    if (IsCrashSignal(sig) && on_stack) mine.sa_flags |= SA_ONSTACK;
    sigaction(sig, &mine, nullptr);
  }
}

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
