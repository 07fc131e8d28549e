#include "platform/signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/tempfiles.h"
#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

int g_restore_fd = -1;
void WriteRestored() {
  ssize_t ignored = write(g_restore_fd, "R", 1);
  (void)ignored;
}

struct Ending {
  std::string restored;  // what the restorer wrote
  int status = 0;
};

// Runs child in a child process, with a restorer writing "R" to a pipe at
// hand (g_restore_fd); gives what the restorer wrote and how the child ended.
Ending InChild(const std::function<void()>& child) {
  int fds[2];
  Ending e;
  if (pipe(fds) != 0) return e;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    g_restore_fd = fds[1];
    child();
    _exit(97);
  }
  close(fds[1]);
  char buf[16];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) e.restored.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, &e.status, 0);
  return e;
}

// In a child: the handlers, a restorer writing to a pipe, a temporary file
// in dir, then the signal (ignored first when asked).
Ending RaiseInChild(int sig, const fs::path& dir, bool ignored_at_start) {
  return InChild([&] {
    if (ignored_at_start) signal(sig, SIG_IGN);
    HandleEndingSignals();
    AddSignalRestorer(WriteRestored);
    AddSignalRestorer(WriteRestored);  // kept once
    std::string path;
    if (CreateTempFile(dir.string(), "", &path) < 0) _exit(98);
    raise(sig);
  });
}

TEST(EndingSignals, EveryOneRestoresRemovesAndEndsTheProcessWithIt) {
  const int wanted[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGXFSZ, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                        SIGVTALRM, SIGPROF, SIGXCPU, SIGSEGV, SIGBUS,  SIGFPE,  SIGABRT, SIGILL,  SIGTRAP,
                        SIGSYS,  SIGRTMIN, SIGRTMAX};
  std::span<const int> known = EndingSignals();
  testing::ScratchDir dir("signals_test");
  for (int sig : wanted) {
    SCOPED_TRACE(std::string("signal ") + std::to_string(sig));
    EXPECT_NE(std::find(known.begin(), known.end(), sig), known.end());
    Ending e = RaiseInChild(sig, dir.root, false);
    EXPECT_EQ(e.restored, "R");
    EXPECT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == sig) << "status " << e.status;
    EXPECT_TRUE(dir.Names().empty()) << "a temporary file was left";
  }
}

TEST(EndingSignals, OneIgnoredAtTheStartStaysIgnored) {
  testing::ScratchDir dir("signals_test");
  Ending e = RaiseInChild(SIGUSR1, dir.root, true);
  EXPECT_EQ(e.restored, "");
  EXPECT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 97) << "status " << e.status;
}

// In a child holding the ending signals: sig comes (to the main thread or to
// another one) and the run goes on to its own end, exit 0, with nothing given
// back early and its temporary file still there until it ends; a crash
// signal is never held.
Ending RaiseWhileHeld(int sig, const fs::path& dir, bool on_other_thread) {
  return InChild([&] {
    HandleEndingSignals();
    AddSignalRestorer(WriteRestored);
    std::string path;
    if (CreateTempFile(dir.string(), "", &path) < 0) _exit(98);
    HoldEndingSignals();
    if (HeldSignal() != 0) _exit(96);
    if (on_other_thread) {
      std::thread([sig] {
        UseSignalStackOnThisThread();
        pthread_kill(pthread_self(), sig);
      }).join();
    } else {
      raise(sig);
    }
    if (HeldSignal() != sig) _exit(95);
    raise(SIGTERM);  // a second one: still held, the first stays the one noted
    if (HeldSignal() != sig) _exit(94);
    if (access(path.c_str(), F_OK) != 0) _exit(93);
    std::exit(0);  // the run's own end, which removes the temporary
  });
}

TEST(EndingSignals, HeldOnceAnOutputIsInPlace) {
  testing::ScratchDir dir("signals_test");
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGALRM, SIGRTMIN}) {
    for (bool other : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (other ? " on another thread" : " on the main thread"));
      Ending h = RaiseWhileHeld(sig, dir.root, other);
      EXPECT_EQ(h.restored, "") << "given back while the run went on";
      EXPECT_TRUE(WIFEXITED(h.status) && WEXITSTATUS(h.status) == 0) << "status " << h.status;
      EXPECT_TRUE(dir.Names().empty()) << "the temporary outlived the run";
    }
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    Ending h = RaiseWhileHeld(sig, dir.root, false);
    EXPECT_EQ(h.restored, "R");
    EXPECT_TRUE(WIFSIGNALED(h.status) && WTERMSIG(h.status) == sig) << "status " << h.status;
    EXPECT_TRUE(dir.Names().empty()) << "a temporary file was left";
  }
}

// A child forked after the hold began is a run of its own: a signal ends it.
TEST(EndingSignals, AForkedChildDoesNotHold) {
  pid_t pid = fork();
  if (pid == 0) {
    HandleEndingSignals();
    HoldEndingSignals();
    pid_t child = fork();
    if (child == 0) {
      if (HeldSignal() != 0) _exit(90);
      raise(SIGTERM);
      _exit(91);
    }
    int status = 0;
    waitpid(child, &status, 0);
    _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? 0 : 92);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Recurses until the stack runs out; the frames cannot be folded away.
int g_depth_limit = 1 << 30;
int Overflow(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth >= g_depth_limit) return frame[0];
  return Overflow(depth + 1) + frame[0];
}

// A stack overflow, on the main thread or on a thread that set up its own
// signal stack, still gives back what the run holds before the process ends.
TEST(EndingSignals, StackOverflowOnAnyThreadRestores) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports a stack overflow itself";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer reports a stack overflow itself";
#endif
#endif
  for (bool on_thread : {false, true}) {
    SCOPED_TRACE(on_thread ? "on a thread of its own" : "on the main thread");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      g_restore_fd = fds[1];
      HandleEndingSignals();
      AddSignalRestorer(WriteRestored);
      if (on_thread) {
        std::thread([] {
          UseSignalStackOnThisThread();
          UseSignalStackOnThisThread();  // harmless twice
          _exit(Overflow(0));
        }).join();
      }
      _exit(Overflow(0));
    }
    close(fds[1]);
    std::string restored;
    char buf[16];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) restored.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(restored, "R");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status;
  }
}

}  // namespace
}  // namespace platform
