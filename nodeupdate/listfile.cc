#include "nodeupdate/listfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dosfile.h"
#include "platform/dosfind.h"
#include "platform/fatal.h"
#include "platform/text.h"

namespace nodeupdate {

std::string ReadInput(const std::string& path, std::size_t limit, std::string* bytes) {
  std::string real;
  if (!platform::ResolvePath(path, platform::EntryKind::kFile, &real)) return "it is not there";
  int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  platform::DosFile f;
  f.fd = fd;
  f.path = real;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    platform::CloseQuiet(f);
    return "it is not a regular file";
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    platform::CloseQuiet(f);
    return "it is larger than " + platform::NumberText(static_cast<long long>(limit >> 20)) + " MiB";
  }
  bytes->resize(static_cast<std::size_t>(st.st_size));
  bytes->resize(platform::ReadOrDie(f, bytes->data(), bytes->size()));
  platform::CloseQuiet(f);
  return "";
}

void WriteList(const std::string& path, std::string_view list) {
  std::string target = platform::NameForCreate(path);
  std::string temp = platform::JoinDir(platform::DirPart(target), std::string(kTempPrefix) + "XXXXXX");
  int fd = mkstemp(temp.data());
  if (fd < 0) platform::RuntimeErrorErrno(errno, platform::IoOp::kCreate, "cannot create a file beside " + target);
  platform::DosFile f;
  f.fd = fd;
  f.path = temp;
  fchmod(fd, 0644);
  platform::WriteOrDie(f, list.data(), list.size());
  platform::WriteOrDie(f, "\x1a", 1);
  platform::CloseOrDie(f);
  if (const char* stop = std::getenv("AMBREL_TEST_STOP"); stop && std::strcmp(stop, kStopBeforeRename) == 0)
    raise(SIGSTOP);
  if (rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    platform::RuntimeErrorErrno(err, platform::IoOp::kWrite, "cannot rename the new " + target);
  }
}

}  // namespace nodeupdate
