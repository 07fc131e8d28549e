// Helpers for the tests only, never linked into the programs: a scratch
// directory that is removed afterwards, whole files read and written as
// bytes, a built program run in a directory with its exit code and output
// captured, a function or a program run with a pseudo-terminal as its
// standard streams, and a clean-up registry with only a few slots left (so
// that a chosen temporary file cannot be made).
#ifndef PLATFORM_TEST_SUPPORT_H_
#define PLATFORM_TEST_SUPPORT_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/tempfiles.h"

namespace platform::testing {

namespace fs = std::filesystem;

// The whole file, or nothing when it cannot be read.
inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with bytes, creating the directories above it.
inline void WriteBytes(const fs::path& p, std::string_view bytes) {
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) ADD_FAILURE() << "cannot write the test file " << p;
}

// The raw nodelists under dir and its subfolders: files named NODELIST.nnn
// in any letter case, nnn three digits; archives, difference files and
// anything else lying beside them are passed over. Sorted, so that a test
// goes through them in the same order everywhere.
inline std::vector<fs::path> RawNodelistsUnder(const fs::path& dir) {
  std::vector<fs::path> lists;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string name = it->path().filename().string();
    if (name.size() != 12 || name[8] != '.') continue;
    std::string base = name.substr(0, 8);
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::toupper(c); });
    if (base != "NODELIST") continue;
    if (!std::all_of(name.begin() + 9, name.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
    lists.push_back(it->path());
  }
  std::sort(lists.begin(), lists.end());
  return lists;
}

// A fresh directory of its own under the system's temporary directory,
// removed with everything in it (read-only parts too) when it goes.
struct ScratchDir {
  fs::path root;

  explicit ScratchDir(const std::string& prefix = "ambrel_test") {
    std::string tmpl = (fs::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr)
      throw std::runtime_error("cannot make a scratch directory: " + std::string(std::strerror(errno)));
    root = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      // Links are left as they are: what they name is not ours.
      if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      ec.clear();
    }
    fs::remove_all(root, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  fs::path operator/(const fs::path& rel) const { return root / rel; }
  void Write(const fs::path& rel, std::string_view bytes) const { WriteBytes(root / rel, bytes); }
  std::string Read(const fs::path& rel) const { return ReadBytes(root / rel); }
  // The names directly in the directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Makes dir the current directory for as long as it lives.
struct InDirectory {
  fs::path old;
  explicit InDirectory(const fs::path& dir) : old(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() {
    std::error_code ec;
    fs::current_path(old, ec);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
};

// One change to a run's environment: a variable set, or removed when the
// value is missing.
struct EnvChange {
  std::string name;
  std::optional<std::string> value;
};

// The exit code of a wait status, or 128 + the signal that ended it.
inline int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

namespace detail {

inline void ApplyEnv(const std::vector<EnvChange>& env) {
  for (const EnvChange& c : env) {
    if (c.value)
      setenv(c.name.c_str(), c.value->c_str(), 1);
    else
      unsetenv(c.name.c_str());
  }
}

// In a child: changes to dir and runs the program, or ends with 127.
[[noreturn]] inline void ExecIn(const std::vector<std::string>& argv, const fs::path& dir) {
  if (chdir(dir.c_str()) != 0) {
    dprintf(2, "cannot change to %s: %s\n", dir.c_str(), std::strerror(errno));
    _exit(127);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  dprintf(2, "cannot run %s: %s\n", args[0], std::strerror(errno));
  _exit(127);
}

// An open file with no name, for a child's stream.
inline int AnonymousFile() {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return -1;
  int fd = dup(fileno(f));
  std::fclose(f);
  return fd;
}

// Everything in the file from its start.
inline std::string ReadFromStart(int fd) {
  std::string out;
  if (lseek(fd, 0, SEEK_SET) != 0) return out;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return out;
  }
}

}  // namespace detail

struct RunOptions {
  std::optional<std::string> input;  // standard input: these bytes; none: /dev/null
  std::vector<EnvChange> env;
  std::string stdout_path;  // set: standard output goes to this existing file, and out stays empty
  bool close_stdout = false;  // the program starts with standard output closed
  int timeout_ms = 0;         // set: a run still going after this long is killed (timed_out)
};

struct RunResult {
  int status = -1;     // as waitpid gives it
  int exit_code = -1;  // see ExitCodeOf
  std::string out;
  std::string err;
  bool timed_out = false;
};

// A program started and not yet waited for; its standard output and error
// go to files of no name that can be read while it runs.
struct StartedProgram {
  pid_t pid = -1;
  int out = -1;  // -1 when standard output went to stdout_path
  int err = -1;
  int timeout_ms = 0;
};

// Starts argv (argv[0] the program's path) in dir, not on a terminal.
inline StartedProgram StartProgram(const std::vector<std::string>& argv, const fs::path& dir,
                                   const RunOptions& options = {}) {
  StartedProgram p;
  if (argv.empty()) {
    ADD_FAILURE() << "no program to run";
    return p;
  }
  int in = -1;
  if (options.input) {
    in = detail::AnonymousFile();
    if (in >= 0 && (write(in, options.input->data(), options.input->size()) !=
                        static_cast<ssize_t>(options.input->size()) ||
                    lseek(in, 0, SEEK_SET) != 0)) {
      close(in);
      in = -1;
    }
  } else {
    in = open("/dev/null", O_RDONLY);
  }
  int out = options.stdout_path.empty() ? detail::AnonymousFile() : open(options.stdout_path.c_str(), O_WRONLY);
  int err = detail::AnonymousFile();
  if (in < 0 || out < 0 || err < 0) {
    ADD_FAILURE() << "cannot set up the standard streams of " << argv[0] << ": " << std::strerror(errno);
    for (int fd : {in, out, err})
      if (fd >= 0) close(fd);
    return p;
  }
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err})
      if (fd > 2) close(fd);
    if (options.close_stdout) close(1);
    detail::ApplyEnv(options.env);
    detail::ExecIn(argv, dir);
  }
  close(in);
  if (pid < 0) {
    ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
    close(out);
    close(err);
    return p;
  }
  p.pid = pid;
  if (options.stdout_path.empty()) {
    p.out = out;
  } else {
    close(out);
  }
  p.err = err;
  p.timeout_ms = options.timeout_ms;
  return p;
}

// Waits up to timeout_ms until the program has written text to standard
// error; false when it has not (or has ended without).
inline bool WaitForError(const StartedProgram& p, std::string_view text, int timeout_ms = 20000) {
  for (int waited = 0; waited <= timeout_ms; waited += 5) {
    if (detail::ReadFromStart(p.err).find(text) != std::string::npos) return true;
    usleep(5000);
  }
  return false;
}

// Waits for the program to end and collects what it wrote.
inline RunResult FinishProgram(StartedProgram& p) {
  RunResult r;
  if (p.pid > 0 && p.timeout_ms > 0) {
    for (int waited = 0; waitpid(p.pid, &r.status, WNOHANG) == 0; waited += 5) {
      if (waited >= p.timeout_ms) {
        r.timed_out = true;
        kill(p.pid, SIGKILL);
        break;
      }
      usleep(5000);
    }
  }
  if (p.pid > 0 && (p.timeout_ms == 0 || r.timed_out)) {
    while (waitpid(p.pid, &r.status, 0) < 0 && errno == EINTR) {
    }
  }
  if (p.pid > 0) r.exit_code = ExitCodeOf(r.status);
  if (p.out >= 0) r.out = detail::ReadFromStart(p.out);
  if (p.err >= 0) r.err = detail::ReadFromStart(p.err);
  for (int fd : {p.out, p.err})
    if (fd >= 0) close(fd);
  p = StartedProgram{};
  return r;
}

// Runs argv (argv[0] the program's path) in dir, not on a terminal, and
// waits for it to end.
inline RunResult RunProgram(const std::vector<std::string>& argv, const fs::path& dir,
                            const RunOptions& options = {}) {
  StartedProgram p = StartProgram(argv, dir, options);
  return FinishProgram(p);
}

// For a test that needs a normal user's permissions (a file whose bits
// forbid reading) while the tests may run as root, who reads any file: as
// root, argv (argv[0] the program's path) becomes a run as the user nobody
// and the directories are opened to everyone. Gives "" when the run can go
// ahead, otherwise why it cannot, for a skip.
inline std::string DropRootFor(std::vector<std::string>* argv, const std::vector<fs::path>& dirs) {
  if (geteuid() != 0) return "";
  const char* setpriv = "/usr/bin/setpriv";
  if (!fs::exists(setpriv)) return "runs as root and has no setpriv to drop privileges";
  for (const fs::path& d : dirs) fs::permissions(d, fs::perms::all);
  const std::string program = argv->front();
  argv->insert(argv->begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
  std::vector<std::string> probe(argv->begin(), argv->begin() + 5);
  probe.push_back("--version");
  if (RunProgram(probe, dirs.empty() ? fs::path("/") : dirs.back()).exit_code != 0)
    return "the user nobody cannot run " + program;
  return "";
}

struct PtyRun {
  int status = -1;     // as waitpid gives it
  int exit_code = -1;  // see ExitCodeOf
  std::string bytes;   // everything written to the terminal
};

// Runs child in a process of its own whose standard input, output and error
// are one raw pseudo-terminal, after the environment changes; the process
// ends with 0 when child returns. Gives all the process wrote there.
inline PtyRun RunOnPty(const std::function<void()>& child, const std::vector<EnvChange>& env = {}) {
  PtyRun run;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
    return run;
  }
  struct termios raw;
  if (tcgetattr(slave, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    detail::ApplyEnv(env);
    child();
    std::fflush(stdout);
    _exit(0);
  }
  close(slave);
  if (pid < 0) {
    ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
    close(master);
    return run;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      run.bytes.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO once the process has ended and the terminal is closed
  }
  close(master);
  while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
  }
  run.exit_code = ExitCodeOf(run.status);
  return run;
}

// Runs argv (argv[0] the program's path) in dir on a pseudo-terminal.
inline PtyRun RunOnPty(const std::vector<std::string>& argv, const fs::path& dir,
                       const std::vector<EnvChange>& env = {}) {
  return RunOnPty([&] { detail::ExecIn(argv, dir); }, env);
}

// Takes all but `left` free slots of the clean-up registry for as long as it
// lives, so that the temporary file after those `left` cannot be made.
struct TempSlotsLeft {
  std::vector<std::string> fillers;
  explicit TempSlotsLeft(std::size_t left) {
    std::size_t taken = RegisteredTempFiles();
    for (std::size_t i = taken; i + left < kMaxTempFiles; ++i) {
      fillers.push_back("/nonexistent/slot-filler-" + std::to_string(i));
      RegisterTempFile(fillers.back());
    }
  }
  ~TempSlotsLeft() {
    for (const std::string& f : fillers) ForgetTempFile(f);
  }
  TempSlotsLeft(const TempSlotsLeft&) = delete;
  TempSlotsLeft& operator=(const TempSlotsLeft&) = delete;
};

// The names directly in dir that begin with "." (the programs' temporary
// files and lock files; test directories hold no others), sorted.
inline std::vector<std::string> HiddenNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.starts_with('.')) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The program's temporary files directly in dir (names with its prefix), sorted.
inline std::vector<std::string> TempFilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.starts_with(TempPrefix())) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform::testing

#endif  // PLATFORM_TEST_SUPPORT_H_
