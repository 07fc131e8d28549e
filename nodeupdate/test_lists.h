// Helpers for nodeupdate's tests only: the nodelist helpers of
// formats/test_lists.h, and archives made in a test.
#ifndef NODEUPDATE_TEST_LISTS_H_
#define NODEUPDATE_TEST_LISTS_H_

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

#include "formats/test_lists.h"

namespace nodeupdate::testing {

using formats::testing::CrLf;
using formats::testing::kRealDiff003;
using formats::testing::kRealFsx226;
using formats::testing::kRealFsx233;
using formats::testing::kRealFsxZ33;
using formats::testing::kRealList003;
using formats::testing::kRealList362;
using formats::testing::Lines;
using formats::testing::MakeDiff;
using formats::testing::MakeList;
using formats::testing::MakeNetworkList;
using formats::testing::SharedFile;
using formats::testing::WithHeader;

// One member of an archive made in a test.
struct TestMember {
  std::string name;
  std::string bytes;
  unsigned type = AE_IFREG;  // AE_IFDIR, AE_IFLNK for other kinds
};

// An archive in the given libarchive format (ARCHIVE_FORMAT_ZIP,
// ARCHIVE_FORMAT_7ZIP, ...) holding the members.
inline std::string MakeArchive(int format, const std::vector<TestMember>& members) {
  struct archive* a = archive_write_new();
  archive_write_set_format(a, format);
  std::size_t room = 65536;
  for (const TestMember& m : members) room += m.bytes.size() + m.bytes.size() / 8 + 1024;
  std::vector<char> buf(room);
  std::size_t used = 0;
  archive_write_open_memory(a, buf.data(), buf.size(), &used);
  for (const TestMember& m : members) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.type);
    archive_entry_set_perm(e, 0644);
    if (m.type == AE_IFLNK) archive_entry_set_symlink(e, "/etc/passwd");
    archive_entry_set_size(e, m.type == AE_IFREG ? static_cast<la_int64_t>(m.bytes.size()) : 0);
    archive_write_header(a, e);
    if (m.type == AE_IFREG) archive_write_data(a, m.bytes.data(), m.bytes.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buf.data(), used);
}

}  // namespace nodeupdate::testing

#endif  // NODEUPDATE_TEST_LISTS_H_
