// docs/definition_files.md against the compiler: its example, compiled,
// gives the console lines and the strings it shows, and its identifier table
// is the compiler's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/string_data.h"
#include "formats/string_ids.h"
#include "strcomp/testing.h"

namespace strcomp {
namespace {

using testing::BodyOf;
using testing::DirectoryOf;
using testing::RunStrcomp;
using testing::ScratchDir;

// An unreadable doc fails the test here and comes back empty; the callers then stop at their own
// ASSERT, as no block or marker is found.
std::string Doc() {
  std::string doc = platform::testing::ReadBytes(testing::fs::path(SOURCE_DIR) / "docs" / "definition_files.md");
  EXPECT_FALSE(doc.empty()) << "docs/definition_files.md cannot be read";
  return doc;
}

// The fenced blocks of the doc after the heading, in order.
std::vector<std::string> BlocksAfter(const std::string& doc, const std::string& heading) {
  std::vector<std::string> blocks;
  // The heading has to be a whole line with a line before it. Later headings do not end the
  // search, so blocks of following sections are collected too.
  std::size_t at = doc.find("\n" + heading + "\n");
  if (at == std::string::npos) return blocks;
  for (;;) {
    // Only bare fences match: an opening fence with a language word would be passed over and its
    // closing fence taken for an opening one.
    std::size_t open = doc.find("\n```\n", at);
    if (open == std::string::npos) break;
    // The search starts at the newline that ends the opening fence, so that an empty block is
    // closed too. With open at 0 and the body "ab", close is 7 and the block is "ab" with its
    // newline.
    std::size_t close = doc.find("\n```\n", open + 4);
    if (close == std::string::npos) break;
    blocks.push_back(doc.substr(open + 5, close + 1 - (open + 5)));
    at = close + 4;
  }
  return blocks;
}

std::string WithCrLf(const std::string& lf_text) {
  std::string s;
  for (char c : lf_text) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return s;
}

TEST(DefinitionFilesDoc, ExampleCompilesAsShown) {
  std::vector<std::string> blocks = BlocksAfter(Doc(), "## Example");
  // The order in the doc matters: block 0 becomes MSTRMSG.TXT, block 1 becomes MSTRDEF.TXT and
  // block 2 is the console output expected.
  ASSERT_GE(blocks.size(), 3u);
  const std::string& shown = blocks[2];
  // "    ..." in the console block stands for the undefined names between.
  std::size_t dots = shown.find("    ...\n");
  ASSERT_NE(dots, std::string::npos);
  std::string head = shown.substr(0, dots);
  std::string tail = shown.substr(dots + 8);
  // Both line endings must give the same strings: the stored bodies have CR LF either way.
  for (bool crlf : {true, false}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    ScratchDir dir;
    dir.Write("MSTRMSG.TXT", crlf ? WithCrLf(blocks[0]) : blocks[0]);
    dir.Write("MSTRDEF.TXT", crlf ? WithCrLf(blocks[1]) : blocks[1]);
    testing::RunResult r = RunStrcomp(dir);
    EXPECT_EQ(r.exit_code, 0);
    // Keeps head and tail from overlapping in r.out, and the length taken for listed below from
    // wrapping around.
    ASSERT_GE(r.out.size(), head.size() + tail.size());
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    std::string data = dir.Read("MSTRMSG.DAT");
    EXPECT_EQ(BodyOf(data, 61), "Enter your full name: ");
    EXPECT_EQ(BodyOf(data, 68), "   The board is down Sunday night.\r\n*** Thanks for calling! ***\r\n");
    EXPECT_EQ(DirectoryOf(data).slots[68 - 1].flags, formats::kBangFlag);
    EXPECT_EQ(BodyOf(data, 54), "That name cannot be used here.\r\n");
    int defined = 0;
    // Offset 0 marks an undefined slot: the directory is at the start of the file, so no body can
    // begin there.
    for (const formats::SlotEntry& e : DirectoryOf(data).slots) defined += e.offset != 0;
    EXPECT_EQ(defined, 3);
    // The undefined names between the first two and the last shown.
    std::string listed = r.out.substr(head.size(), r.out.size() - head.size() - tail.size());
    // Three of the 188 names are in head and tail, which leaves 185 lines; this 3 is not the count
    // of defined strings above.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 188 - 3);
  }
}

// The table of the doc, as the identifier table gives it.
std::string IdentifierTableText() {
  using formats::IdentifierSet;
  // Position 0 stands for a slot without an identifier and gives an empty cell.
  auto cell = [](int position) {
    return position == 0 ? std::string() : "`" + std::string(formats::IdentifierAt(position).name) + "`";
  };
  std::string s = "| Slot | First set (`MSTRMSG`, `MSTRCLR`) | Second set (`TSTRMSG`, `RSTRCLR`) |\n|---:|---|---|\n";
  for (int slot = 1; slot <= formats::kFirstSetSize; ++slot) {
    s += "| " + std::to_string(slot) + " | " + cell(formats::IdentifierInSlot(IdentifierSet::kFirst, slot)) +
         " | " + cell(formats::IdentifierInSlot(IdentifierSet::kSecond, slot)) + " |\n";
  }
  return s;
}

TEST(DefinitionFilesDoc, IdentifierTableIsTheCompilersOwn) {
  std::string doc = Doc();
  // The blank line before the end marker belongs to the end string, so the text compared stops
  // after the newline of the last row, as want does.
  const std::string begin = "<!-- identifier table: checked against STRCOMP's own table by its tests -->\n\n";
  const std::string end = "\n<!-- end of the identifier table -->";
  std::size_t b = doc.find(begin);
  std::size_t e = doc.find(end);
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(e, std::string::npos);
  std::string want = IdentifierTableText();
  EXPECT_EQ(doc.substr(b + begin.size(), e - b - begin.size()), want)
      << "the table to put between the two markers of docs/definition_files.md:\n"
      << want;
}

}  // namespace
}  // namespace strcomp
