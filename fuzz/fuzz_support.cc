/*
 * Gives a process its own directory on disk, fills and reads back whole files there, and aborts
 * when a check fails. The first ScratchDir call makes the directory and registers its removal at
 * exit; later calls return the same name. A failed write or directory change ends the process
 * through CheckFailed, while the removal code ignores errors.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The scratch directory holds plain files and directories of plain files.
void RemoveTree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = dir + "/" + name;
      struct stat st;
      // lstat does not follow links, so a symbolic link to a directory is unlinked itself and its
      // target stays untouched.
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveTree(path);
      else
        unlink(path.c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

void RemoveScratch() { RemoveTree(fuzz::ScratchDir()); }

}  // namespace

namespace fuzz {

const std::string& ScratchDir() {
  // Kept to the very end: the clean-up at exit still needs the name.
  static const std::string& dir = *new std::string([] {
    // Files written on every run: in memory where the system has /dev/shm.
    const char* tmp = std::getenv("TMPDIR");
    struct stat st;
    // An empty TMPDIR counts as unset.
    std::string base = tmp && *tmp ? tmp : stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/ambrel_fuzz_XXXXXX";
    // mkdtemp replaces the X's in tmpl in place, so tmpl is the real name afterwards.
    if (mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit(RemoveScratch);
    return tmpl;
  }());
  return dir;
}

void ClearDir(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // unlink fails on a subdirectory, which therefore stays.
      if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
    }
    closedir(d);
    return;
  }
  mkdir(dir.c_str(), 0777);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  FUZZ_CHECK(fd >= 0);
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from done; empty input leaves an
  // empty file.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    FUZZ_CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

std::string ReadFile(const std::string& path) {
  std::string out;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that can't be opened reads as empty.
  if (fd < 0) return out;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return out;
}

InDirectory::InDirectory(const std::string& dir) : saved_fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  FUZZ_CHECK(saved_fd_ >= 0 && chdir(dir.c_str()) == 0);
}

InDirectory::~InDirectory() {
  // Going on in the wrong directory would misdirect every later relative path.
  if (fchdir(saved_fd_) != 0) std::abort();
  close(saved_fd_);
}

void CheckFailed(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
  std::fflush(stderr);
  // abort skips atexit handlers, so the scratch directory stays behind.
  std::abort();
}

}  // namespace fuzz
