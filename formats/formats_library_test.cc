// The example of docs/formats_library.md, compiled from the document (see
// CMakeLists.txt) and run here on a small index and a small data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/cost_table.h"
#include "formats/index_reader.h"
#include "formats/kelmorn_dat.h"
#include "formats/locate.h"
#include "formats/string_data.h"
#include "platform/doserror.h"
#include "platform/failure.h"
#include "platform/test_support.h"

std::optional<uint16_t> DialCost(const std::string& index_path, uint16_t zone, uint16_t net, uint16_t node);
std::optional<std::string> StringOf(const std::string& data_path, const char* identifier);

namespace formats {
namespace {

TEST(FormatsLibraryExample, DialCostAndStringOf) {
  platform::testing::ScratchDir dir("formats_example");
  std::string index;
  for (const IndexRecord& r : {HeaderRecord(122), IndexRecord{1, 2, 0, kZoneEntry, 0, 40},
                               IndexRecord{1, 280, 5555, kNodeEntry, 90, 25}, IndexRecord{2, 1, 0, kZoneEntry, 200, 50}}) {
    unsigned char b[kIndexRecordSize];
    EncodeRecord(r, b);
    index.append(reinterpret_cast<char*>(b), sizeof b);
  }
  dir.Write(kIndexFileName, index);
  const std::string path = (dir.root / kIndexFileName).string();
  EXPECT_EQ(DialCost(path, 2, 280, 5555), 25);
  EXPECT_EQ(DialCost(path, 1, 1, 0), 50);  // zone 1 is the second zone section
  EXPECT_EQ(DialCost(path, 1, 280, 5555), std::nullopt);
  EXPECT_EQ(DialCost((dir.root / "NONE.DAT").string(), 2, 280, 5555), std::nullopt);

  SlotDirectory d;
  d.slots[61 - 1] = {kDirectorySize, 17, 0};
  unsigned char image[kDirectorySize];
  EncodeDirectory(d, image);
  dir.Write(DataFileName("MSTRCLR"), std::string(reinterpret_cast<char*>(image), sizeof image) + "Enter your name: ");
  const std::string data = (dir.root / DataFileName("MSTRCLR")).string();
  EXPECT_EQ(StringOf(data, "LOGON_NAME_ONLY"), "Enter your name: ");
  EXPECT_EQ(StringOf(data, "CHAT_BELL"), std::nullopt);
  EXPECT_EQ(StringOf(data, "NO_SUCH_NAME"), std::nullopt);
}

}  // namespace
}  // namespace formats

namespace formats {
namespace {

// Every reader of the library, called twice in one process on a missing and
// on a damaged file, gives its answer back both times: nothing below the
// caller ends the process, and a failed call leaves nothing behind that
// changes the next one.
TEST(FormatsLibraryFailures, EachReaderGivesItsFailureBackTwice) {
  platform::testing::ScratchDir dir("formats_failures");
  dir.Write("SHORT.DAT", std::string(18, '\0'));  // a Status.Dat cut short
  dir.Write("TRAILING.DAT", std::string(kIndexRecordSize + 5, '\0'));  // no whole number of records
  std::filesystem::create_directory(dir / "DIR.CFG");  // no file to read at the name
  const std::string missing = (dir / "MISSING.DAT").string();
  struct Case {
    const char* what;
    std::function<platform::Failure()> read;
    int code;  // of the failure given; 0: none, the reader tells it otherwise
    std::string told;  // the Runtime error line, or what the reader tells
  };
  IndexFile index;
  CostTable costs;
  std::string found;
  std::vector<Case> cases = {
      {"an index that is missing", [&] { return OpenIndex(missing, &index); }, platform::kFileNotFound,
       "Runtime error 2: cannot open " + missing + ": No such file or directory"},
      {"an index that is a directory", [&] { return OpenIndex((dir / "DIR.CFG").string(), &index); },
       platform::kFileNotFound, "Runtime error 2: cannot open " + (dir / "DIR.CFG").string() + ": No such file or directory"},
      {"an index with bytes after its last record",
       [&] {
         platform::Failure f = OpenIndex((dir / "TRAILING.DAT").string(), &index);
         found = std::to_string(index.count) + " + " + std::to_string(index.trailing);
         CloseIndex(index);
         return f;
       },
       0, "1 + 5"},
      {"a cost file that is missing", [&] { return ReadCostFile(missing, costs); }, platform::kFileNotFound,
       "Runtime error 2: cannot read " + missing + ": file not found"},
      {"a cost file that is a directory", [&] { return ReadCostFile((dir / "DIR.CFG").string(), costs); },
       platform::kFileNotFound, "Runtime error 2: cannot read " + (dir / "DIR.CFG").string() + ": file not found"},
      {"a nodelist directory that is missing",
       [&] { return FindNewestNodelist(kNodelistBaseName, (dir / "NONE").string(), &found); }, 0, ""},
      {"a nodelist directory that is a file",
       [&] { return FindNewestNodelist(kNodelistBaseName, (dir / "SHORT.DAT").string(), &found); }, 0, ""},
      {"a Status.Dat that is missing",
       [&] {
         found = ChooseNodelistDirOf(missing).problem;
         return platform::Ok();
       },
       0, "it cannot be opened: No such file or directory"},
      {"a Status.Dat cut short",
       [&] {
         found = ChooseNodelistDirOf((dir / "SHORT.DAT").string()).problem;
         return platform::Ok();
       },
       0, "it is 18 bytes, shorter than one 6253-byte record"},
  };
  if (std::filesystem::exists("/proc/self/mem"))  // this process's memory from address 0 reads as a disk error
    cases.push_back({"a cost file that cannot be read", [&] { return ReadCostFile("/proc/self/mem", costs); },
                     platform::kDiskReadError, "Runtime error 100: cannot read /proc/self/mem: disk read error"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int time = 1; time <= 2; ++time) {
      SCOPED_TRACE(time);
      found.clear();
      const platform::Failure f = c.read();
      if (c.code == 0) {
        EXPECT_FALSE(f) << platform::RuntimeErrorLine(f);
        EXPECT_EQ(found, c.told);
      } else {
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(platform::RuntimeErrorLine(f), c.told);
      }
    }
  }
  EXPECT_EQ(index.file.fd, -1);  // a failed open leaves no file open
}

}  // namespace
}  // namespace formats
