// Helpers for the tests that run the built strcomp program: a scratch
// directory that is removed afterwards, file reading and writing as bytes,
// a run of the program with its exit code and output captured, and the
// decoded directory of a data file.
#ifndef STRCOMP_TESTING_H_
#define STRCOMP_TESTING_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "strcomp/datafile.h"

namespace strcomp::testing {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lines joined with CR LF, each line ended.
inline std::string DosLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// A scratch tree: root/work is where the program runs.
struct ScratchDir {
  fs::path root;
  fs::path work;
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "strcomp_test_XXXXXX").string();
    root = mkdtemp(tmpl.data());
    work = root / "work";
    fs::create_directory(work);
  }
  ~ScratchDir() {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  fs::path operator/(const std::string& name) const { return work / name; }
  void Write(const std::string& name, const std::string& bytes) const { WriteBytes(work / name, bytes); }
  std::string Read(const std::string& name) const { return ReadBytes(work / name); }
  // The names in the work directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct RunResult {
  int exit_code = -1;  // the exit code, or 128 + signal
  std::string out;
  std::string err;
};

// Runs strcomp in dir.work with stdout and stderr going to files (stdout to
// stdout_path instead when one is given; out is then empty).
inline RunResult RunStrcomp(const ScratchDir& dir, const std::vector<std::string>& args = {},
                            const char* stdout_path = nullptr) {
  fs::path out = stdout_path ? fs::path(stdout_path) : dir.root / "stdout";
  fs::path err = dir.root / "stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.work.c_str()) != 0) _exit(127);
    int o = open(out.c_str(), stdout_path ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv = {const_cast<char*>(STRCOMP_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(STRCOMP_BIN, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!stdout_path) r.out = ReadBytes(out);
  r.err = ReadBytes(err);
  return r;
}

inline const std::string kBanner = "\n*** Ambrel 1.0 String Compiler ***\n\n";

// The console lines of a group up to and with its Reading line.
inline std::string GroupStart(const std::string& name) {
  return "Creating " + name + ".DAT ...\n\n  Reading \"" + name + ".TXT\".\n\n";
}

inline std::string DefaultReading(const std::string& base) {
  return "  Reading \"" + base + "DEF.TXT\".\n\n";
}

inline SlotDirectory DirectoryOf(const std::string& data) {
  std::string head = data.substr(0, kDirectorySize);
  head.resize(kDirectorySize, '\0');
  return DecodeDirectory(reinterpret_cast<const unsigned char*>(head.data()));
}

// True when the file starts with the count 235 and every entry zero.
inline bool DirectoryAllZero(const std::string& data) {
  if (data.size() < static_cast<std::size_t>(kDirectorySize)) return false;
  if (data.substr(0, 2) != std::string("\xEB\x00", 2)) return false;
  return data.substr(2, kDirectorySize - 2) == std::string(kDirectorySize - 2, '\0');
}

// The body a slot points to.
inline std::string BodyOf(const std::string& data, int slot) {
  const SlotEntry& e = DirectoryOf(data).slots[slot - 1];
  if (e.offset == 0) return "<undefined>";
  return data.substr(static_cast<std::size_t>(e.offset), e.length);
}

}  // namespace strcomp::testing

#endif  // STRCOMP_TESTING_H_
