// What the fuzz targets share: a scratch directory of the process,
// whole files written and read, and the check that ends a run when a
// property of the code under test does not hold. Linked into every fuzz
// target, in the libFuzzer build and in the replay programs of the normal
// build alike.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// A directory of this process under TMPDIR (else /dev/shm, else /tmp), made
// at the first call and removed with its contents when the process ends.
const std::string& ScratchDir();

// Empties the directory (plain files only) or makes it.
void ClearDir(const std::string& dir);

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// Changes into dir for the life of the object and back afterwards.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  int saved_fd_;
};

// Writes the failed property and aborts (libFuzzer keeps the input).
[[noreturn]] void CheckFailed(const char* file, int line, const char* what);

}  // namespace fuzz

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) ::fuzz::CheckFailed(__FILE__, __LINE__, #cond); \
  } while (0)

#endif  // FUZZ_FUZZ_SUPPORT_H_
