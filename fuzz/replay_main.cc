// The replay program of a fuzz target in the normal build: runs the target
// once over each file given (a directory: each file in it, in name order),
// so that the seed corpus is a test and a change that breaks a target breaks
// the build.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

std::vector<std::string> InputFiles(const std::string& arg) {
  struct stat st;
  if (stat(arg.c_str(), &st) != 0) {
    std::fprintf(stderr, "replay: no such input: %s\n", arg.c_str());
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return {arg};
  std::vector<std::string> files;
  if (DIR* d = opendir(arg.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string path = arg + "/" + e->d_name;
      if (e->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  int runs = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> files = InputFiles(argv[i]);
    if (files.empty()) {
      std::fprintf(stderr, "replay: nothing to run in %s\n", argv[i]);
      return 1;
    }
    for (const std::string& file : files) {
      std::string bytes = fuzz::ReadFile(file);
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++runs;
    }
  }
  std::fprintf(stderr, "replay: %d inputs run\n", runs);
  return runs > 0 ? 0 : 1;
}
