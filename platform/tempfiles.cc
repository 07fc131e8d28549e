#include "platform/tempfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dosfind.h"

namespace platform {

namespace {

struct TempSlot {
  volatile sig_atomic_t used = 0;
  char* path = nullptr;  // its row of g_paths
};

// The paths apart from the flags, so that a look over the flags touches one
// small table (rows never used are never touched).
char g_paths[kMaxTempFiles][kMaxTempPath];
TempSlot g_slots[kMaxTempFiles] = {};

std::string& Prefix() {
  static auto* prefix = new std::string(".AMBREL-");  // outlives every static
  return *prefix;
}

bool SamePath(const TempSlot& slot, std::string_view path) {
  return slot.used && std::strlen(slot.path) == path.size() &&
         std::memcmp(slot.path, path.data(), path.size()) == 0;
}

// The process number in a temporary name of this program, or 0 when the name
// is not of that form.
pid_t PidInName(std::string_view name) {
  const std::string& prefix = Prefix();
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  long pid = 0;
  std::size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 10; ++i) pid = pid * 10 + (name[i] - '0');
  if (i == 0 || i == name.size() || name[i] != '-') return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

void SetTempPrefix(std::string_view prefix) { Prefix() = std::string(prefix); }

const std::string& TempPrefix() { return Prefix(); }

namespace {

// Takes a free slot for the path; nullptr when the path does not fit or
// every slot is taken.
TempSlot* TakeSlot(std::string_view path) {
  static bool at_exit = false;
  if (path.empty() || path.size() >= kMaxTempPath) return nullptr;
  for (std::size_t i = 0; i < kMaxTempFiles; ++i) {
    TempSlot& slot = g_slots[i];
    if (slot.used) continue;
    slot.path = g_paths[i];
    std::memcpy(slot.path, path.data(), path.size());
    slot.path[path.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the path before the flag
    slot.used = 1;
    if (!at_exit) {
      std::atexit(RemoveAllTempFiles);
      at_exit = true;
    }
    return &slot;
  }
  return nullptr;
}

}  // namespace

bool RegisterTempFile(std::string_view path) { return TakeSlot(path) != nullptr; }

void ForgetTempFile(std::string_view path) {
  for (TempSlot& slot : g_slots)
    if (SamePath(slot, path)) slot.used = 0;
}

void RemoveTempFile(std::string_view path) {
  for (TempSlot& slot : g_slots) {
    if (!SamePath(slot, path)) continue;
    slot.used = 0;
    unlink(slot.path);
  }
}

void RemoveAllTempFiles() {
  for (TempSlot& slot : g_slots) {
    if (!slot.used) continue;
    slot.used = 0;
    unlink(slot.path);
  }
}

std::size_t RegisteredTempFiles() {
  std::size_t n = 0;
  for (const TempSlot& slot : g_slots) n += slot.used ? 1 : 0;
  return n;
}

int CreateTempFile(std::string_view dir, std::string_view tag, std::string* path) {
  std::string name = JoinDir(dir, Prefix() + std::to_string(getpid()) + "-" + std::string(tag) + "XXXXXX");
  if (name.size() >= kMaxTempPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // The name is made in its slot, taken before the file exists, so that no
  // moment passes in which a signal would leave the file behind. (The names
  // tried hold this process's number: no other run makes them.)
  TempSlot* slot = TakeSlot(name);
  if (!slot) {
    errno = EMFILE;
    return -1;
  }
  int fd = mkostemp(slot->path, O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    slot->used = 0;
    errno = err;
    return -1;
  }
  *path = slot->path;
  return fd;
}

std::vector<std::string> StaleTempFiles(std::string_view dir) {
  std::vector<std::string> names;
  std::string where = dir.empty() ? "." : std::string(dir);
  DIR* d = opendir(where.c_str());
  if (d == nullptr) return names;
  const pid_t self = getpid();
  while (struct dirent* e = readdir(d)) {
    pid_t pid = PidInName(e->d_name);
    if (pid <= 0 || pid == self) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running (or not ours to ask)
    struct stat st;
    if (lstat(JoinDir(dir, e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(e->d_name);
  }
  closedir(d);
  return names;
}

int RemoveStaleTempFiles(std::string_view dir) {
  int removed = 0;
  for (const std::string& name : StaleTempFiles(dir))
    if (unlink(JoinDir(dir, name).c_str()) == 0) ++removed;
  return removed;
}

}  // namespace platform
