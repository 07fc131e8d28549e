/*
 * Checks the reading of text files as lines: where a line ends, how much of it is kept, how many
 * bytes it uses up and what ends the reading. Helpers write given bytes to a scratch file, open
 * it, ask TextEof before each read, collect lines with their byte counts or offsets, and close.
 * ReadTextLineInto is held to literal expectations first, and its results then serve as the
 * measure for ReadTextLineView. ReadPlaced does the same for skipping and passing lines, with a
 * plain reading as the measure. Many inputs are sized from kTextBufferSize so that line ends and
 * marks fall on the edge of the read buffer. UseLfWhereNoCr and SkipByteOrderMark are called
 * before the first line is read.
 */
#include "platform/textfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/doserror.h"
#include "platform/failure.h"
#include "platform/test_support.h"

namespace platform {
namespace {

// Parallel vectors: consumed[i] is the number of file bytes used up by lines[i], line end
// included, which can exceed the length of the text kept.
struct Lines {
  std::vector<std::string> lines;
  std::vector<int64_t> consumed;
};

Lines ReadAll(const std::string& content, bool lf_ends_line) {
  testing::ScratchDir dir("textfile_test");
  std::filesystem::path p = dir / "text";
  testing::WriteBytes(p, content);
  TextFile t;
  // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function
  // returning void; the helpers that return a value all do this.
  EXPECT_EQ(OpenText(p.string(), &t, lf_ends_line).code, 0);
  Lines out;
  while (!TextEof(t)) {
    int64_t n = 0;
    // The string is added first so that the reader can fill it in place inside the vector.
    out.lines.emplace_back();
    ReadTextLineInto(t, &out.lines.back(), &n);
    out.consumed.push_back(n);
  }
  EXPECT_FALSE(CloseText(t));
  return out;
}

// Pins the rules the later tests build on. CR ends a line and takes a directly following LF with
// it, so "a\r\r\nb" gives "a", an empty line and "b". LF alone ends a line only when lf_ends_line
// is set, and Ctrl-Z (0x1A) ends the text wherever it stands. The literals are split after \x1A
// because a following b or c would be read as another hex digit. The case with a NUL gives its
// length, 5, since a plain C string would stop at the NUL.
TEST(TextFile, LineRules) {
  struct Case {
    std::string content;
    bool lf_ends_line;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", false, {"a", "b"}},
      {"a\rb", false, {"a", "b"}},
      {"a\nb\r\n", false, {"a\nb"}},
      {"a\nb\r\n", true, {"a", "b"}},
      {"a\r\n\x1A" "b\r\n", false, {"a"}},
      {"ab\x1A" "cd", false, {"ab"}},
      {"", false, {}},
      {"\x1A", false, {}},
      {"\r\n\r\n", false, {"", ""}},
      {"a\r\r\nb", false, {"a", "", "b"}},
      {std::string("x\0y\r\n", 5), false, {std::string("x\0y", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.content, c.lf_ends_line).lines, c.lines) << c.content;
  }
}

// The text is cut to 255 characters, but the count covers the whole line in the file: 1000
// characters plus CR LF make 1002. The second line must start after all of those bytes, not after
// the 255 kept, and "next" plus its LF counts 5.
TEST(TextFile, LongLineKeeps255AndCountsAllBytes) {
  std::string content(1000, 'x');
  content += "\r\nnext\n";
  Lines r = ReadAll(content, true);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], std::string(255, 'x'));
  EXPECT_EQ(r.consumed[0], 1002);
  EXPECT_EQ(r.lines[1], "next");
  EXPECT_EQ(r.consumed[1], 5);
}

// With no line end and no Ctrl-Z, the end of the file closes the one line, and all 3 MiB count as
// consumed though only 255 characters are kept.
TEST(TextFile, HugeLineWithoutLineEnd) {
  std::string content(3 * 1024 * 1024, 'q');
  Lines r = ReadAll(content, false);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].size(), 255u);
  EXPECT_EQ(r.consumed[0], static_cast<int64_t>(content.size()));
}

TEST(TextFile, ReadIntoReusesTheLine) {
  testing::ScratchDir dir("textfile_into");
  std::filesystem::path p = dir / "text";
  testing::WriteBytes(p, std::string(300, 'a') + "\r\nb\x1A" "c\r\n");
  TextFile t;
  ASSERT_EQ(OpenText(p.string(), &t).code, 0);
  // The old content shows that a read replaces the string rather than appending to it; the second
  // read must also shrink it from 255 characters to one.
  std::string line = "old";
  int64_t n = 0;
  ReadTextLineInto(t, &line, &n);
  EXPECT_EQ(line, std::string(255, 'a'));
  EXPECT_EQ(n, 302);
  ReadTextLineInto(t, &line, &n);
  EXPECT_EQ(line, "b");
  // Only the "b" counts. The Ctrl-Z that stops the line is not part of what was consumed, and
  // TextEof is true right after it.
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(TextEof(t));
  EXPECT_FALSE(CloseText(t));
}

// Reading lines as views gives exactly the lines and byte counts of
// ReadTextLineInto, also where a line, or a CR LF line end, straddles the
// edge of the read buffer, and whatever the line ends are.
TEST(TextFile, ViewsGiveWhatReadTextLineGives) {
  const std::size_t kEdge = kTextBufferSize;  // the reader's buffer
  // Builds before + 2 + (kEdge - before - 3) = kEdge - 1 bytes ahead of the tail, so the first
  // byte of tail is the last one of the first buffer and the rest of tail falls in the next. The
  // first line is short, so the second one starts inside the buffer. before must not exceed kEdge
  // - 3, or the unsigned subtraction wraps.
  auto at_edge = [&](std::size_t before, const std::string& tail) {
    return std::string(before, 'p') + "\r\n" + std::string(kEdge - before - 3, 'q') + tail;
  };
  std::string mixed;
  const char* ends[] = {"\r\n", "\n", "\r", "\r\r\n"};
  // Lengths run from 0 to 299, so some lines pass the 255 limit, while the four line ends take
  // turns. Going on to three buffers' worth of text lets buffer edges fall at varied places in
  // lines.
  for (std::size_t i = 0; mixed.size() < 3 * kEdge; ++i) {
    mixed += std::string(i % 300, static_cast<char>('a' + i % 26));
    if (i % 41 == 0) mixed += ",;\t\x01";
    mixed += ends[i % 4];
  }
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"mixed line ends and lengths", mixed},
      {"CR last in the buffer, LF first in the next", at_edge(10, "\r\nnext\r\n")},
      {"a lone CR last in the buffer", at_edge(10, "\rnext")},
      {"Ctrl-Z last in the buffer", at_edge(10, "\x1A" "after\r\n")},
      {"a line ending at the buffer's end", at_edge(10, "x") + "yz\r\n"},
      {"a line over 255 characters across the edge", std::string(kEdge - 100, 'r') + std::string(500, 's') + "\n"},
      {"the last line without a line end", "one\r\ntwo"},
  };
  testing::ScratchDir dir("textfile_view");
  std::filesystem::path p = dir / "text";
  for (const Case& c : cases) {
    // Each content is read under both rules, since the same bytes divide differently: "one\r\ntwo"
    // gives two lines either way, but a lone LF is text in one mode and a line end in the other.
    for (bool lf : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (lf ? ", LF ends a line" : ""));
      Lines want = ReadAll(c.content, lf);
      testing::WriteBytes(p, c.content);
      TextFile t;
      ASSERT_EQ(OpenText(p.string(), &t, lf).code, 0);
      Lines got;
      std::string scratch;
      while (!TextEof(t)) {
        int64_t n = 0;
        // Copies the view into a string of its own before the next read reuses scratch.
        got.lines.emplace_back(ReadTextLineView(t, &scratch, &n));
        got.consumed.push_back(n);
      }
      EXPECT_FALSE(CloseText(t));
      EXPECT_EQ(got.lines, want.lines);
      EXPECT_EQ(got.consumed, want.consumed);
    }
  }
}

// The lines of content read after UseLfWhereNoCr and SkipByteOrderMark.
struct Detected {
  bool lf = false;
  bool bom = false;
  std::vector<std::string> lines;
  int64_t bytes = 0;  // consumed by all lines together
};

// The order matters: the line end rule and the mark are both settled at the start of the file,
// before any line is read. bytes sums only what the lines consumed, so a mark that was passed over
// is not in it.
Detected ReadDetecting(const std::string& content) {
  testing::ScratchDir dir("textfile_detect");
  std::filesystem::path p = dir / "text";
  testing::WriteBytes(p, content);
  TextFile t;
  EXPECT_EQ(OpenText(p.string(), &t).code, 0);
  Detected d;
  d.lf = UseLfWhereNoCr(t);
  d.bom = SkipByteOrderMark(t);
  std::string scratch;
  while (!TextEof(t)) {
    int64_t n = 0;
    d.lines.emplace_back(ReadTextLineView(t, &scratch, &n));
    d.bytes += n;
  }
  EXPECT_FALSE(CloseText(t));
  return d;
}

TEST(TextFile, LineFeedsEndLinesWhereTheFileHoldsNoCarriageReturn) {
  const std::size_t kEdge = kTextBufferSize;  // the reader's buffer
  std::string lf_lines;  // lines over several buffers, LF only
  std::vector<std::string> lf_want;
  for (int i = 0; lf_lines.size() < 3 * kEdge; ++i) {
    lf_want.push_back(std::string(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26)));
    lf_lines += lf_want.back() + "\n";
  }
  // The single CR turns every LF before it into text, so the whole content becomes one line. A
  // decision made from the first buffer alone would get this wrong.
  std::string cr_far = lf_lines + "last\r\n";  // one CR, far past the first buffer
  struct Case {
    const char* name;
    std::string content;
    bool lf;
    std::vector<std::string> lines;
  } cases[] = {
      {"LF only", "a\nb\n\nc", true, {"a", "b", "", "c"}},
      {"CR LF", "a\r\nb\r\n", false, {"a", "b"}},
      {"one CR keeps lone LFs as content", "a\nb\nc\r\nd\n", false, {"a\nb\nc", "d\n"}},
      {"a CR after the Ctrl-Z does not count", "a\nb\n\x1A\r\n", true, {"a", "b"}},
      {"no line end at all", "just text", true, {"just text"}},
      {"empty", "", false, {}},
      {"a lone CR", "a\rb\n", false, {"a", "b\n"}},
      {"LF only over several buffers", lf_lines, true, lf_want},
      {"a CR past the first buffer", cr_far, false, {lf_lines + "last"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Detected d = ReadDetecting(c.content);
    EXPECT_EQ(d.lf, c.lf);
    EXPECT_FALSE(d.bom);
    std::vector<std::string> want = c.lines;
    // The expected lines are written in full and cut here, as the reader keeps at most 255
    // characters of each.
    for (std::string& l : want) l.resize(std::min<std::size_t>(l.size(), 255));
    EXPECT_EQ(d.lines, want);
    // find gives npos, the largest size_t, when there is no Ctrl-Z, so the minimum is then the
    // whole size. For "a\nb\n\x1A\r\n" it is 4: the bytes before the Ctrl-Z and nothing after.
    std::size_t to_end = std::min(c.content.size(), c.content.find('\x1A'));
    EXPECT_EQ(d.bytes, static_cast<int64_t>(to_end));
  }
}

// A file large enough for the look past the first buffer to be shared out
// among threads: the first carriage return or Ctrl-Z in the file's order
// decides, whichever part of the file it lies in.
TEST(TextFile, CarriageReturnsFoundInAnyPartOfALargeFile) {
  const std::size_t kSize = 13 * 1024 * 1024;
  std::string lf;
  while (lf.size() < kSize) lf += std::string(lf.size() % 97, 'a' + static_cast<char>(lf.size() % 26)) + "\n";
  // Overwrites single bytes in a copy of lf, so the size and all other bytes stay the same and
  // only the placed CR or Ctrl-Z can change the answer. Positions must lie below lf.size().
  auto with = [&](std::vector<std::pair<std::size_t, char>> bytes) {
    std::string s = lf;
    for (auto [at, c] : bytes) s[at] = c;
    return s;
  };
  // The index of the final LF, which the first CR case replaces, so a search that stops one byte
  // short would miss it.
  const std::size_t last = lf.size() - 1;
  struct Case {
    const char* name;
    std::string content;
    bool lf;
  } cases[] = {
      {"LF only", lf, true},
      {"a CR at the very end", with({{last, '\r'}}), false},
      {"a CR in the second half", with({{kSize / 2 + 3, '\r'}}), false},
      {"a CR just past the first buffer", with({{kTextBufferSize + 1, '\r'}}), false},
      {"a Ctrl-Z before a later CR", with({{kSize / 3, '\x1A'}, {kSize - 10, '\r'}}), true},
      {"a CR before a later Ctrl-Z", with({{kSize / 3, '\r'}, {kSize - 10, '\x1A'}}), false},
      {"a CR at every quarter", with({{kSize / 4, '\r'}, {kSize / 2, '\r'}, {3 * kSize / 4, '\r'}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir("textfile_large");
    testing::WriteBytes(dir / "text", c.content);
    TextFile t;
    ASSERT_EQ(OpenText((dir / "text").string(), &t).code, 0);
    EXPECT_EQ(UseLfWhereNoCr(t), c.lf);
    EXPECT_FALSE(t.failure);
    // The reading goes on at the start, the file position untouched.
    std::string scratch;
    // The generated text begins with an LF, because the first run has length 0, so the first line
    // is empty when LF ends lines. Otherwise the LFs are text and the line is the first 255 bytes
    // of the file, which holds because the CRs lie further on.
    EXPECT_EQ(ReadTextLineView(t, &scratch), c.lf ? "" : std::string_view(c.content).substr(0, 255));
    EXPECT_FALSE(CloseText(t));
  }
}

// A file read a buffer ahead gives the same lines at the same places as one
// read without, over many buffers, to a Ctrl-Z; SeekText ends the thread and
// the reading goes on from the place sought.
TEST(TextFile, ReadAheadGivesTheSameLines) {
  std::string content;
  const char* ends[] = {"\r\n", "\n", "\r", "\r\r\n"};
  for (std::size_t i = 0; content.size() < 9 * 1024 * 1024; ++i)
    content += std::string(i % 300, static_cast<char>('a' + i % 26)) + ends[i % 4];
  // The leading CR LF puts "tail" on a line of its own even when content finishes with a lone LF,
  // which is text in this mode. What follows the Ctrl-Z must not show up.
  const std::string with_end = content + "\r\ntail\r\n\x1A" + "after the end\r\n";
  testing::ScratchDir dir("textfile_ahead");
  testing::WriteBytes(dir / "text", with_end);
  auto read_all = [&](bool ahead, int64_t seek_at_line) {
    TextFile t;
    EXPECT_EQ(OpenText((dir / "text").string(), &t).code, 0);
    if (ahead) StartReadAhead(t);
    EXPECT_EQ(t.ahead != nullptr, ahead);
    std::vector<std::pair<int64_t, std::string>> lines;
    std::string scratch;
    int64_t offset = 0, n = 0;
    bool sought = false;
    while (!TextEof(t)) {
      if (static_cast<int64_t>(lines.size()) == seek_at_line && !sought) {
        // Without this flag the seek would repeat each time the count came back to seek_at_line,
        // and the loop would not end.
        sought = true;
        EXPECT_FALSE(SeekText(t, lines[10].first));
        EXPECT_EQ(t.ahead, nullptr);
        offset = lines[10].first;
        lines.resize(10);
      }
      const std::string_view line = ReadTextLineView(t, &scratch, &n);
      lines.emplace_back(offset, std::string(line));
      offset += n;
    }
    EXPECT_FALSE(t.failure);
    EXPECT_FALSE(CloseText(t));
    return lines;
  };
  const auto plain = read_all(false, -1);
  // Shows that the plain reading stopped at the Ctrl-Z, so the comparisons below rest on a
  // complete and correct list.
  ASSERT_EQ(plain.back().second, "tail");
  EXPECT_EQ(read_all(true, -1), plain);
  EXPECT_EQ(read_all(true, 20000), plain);
}

TEST(TextFile, ByteOrderMarkAtTheStartIsPassedOver) {
  struct Case {
    const char* name;
    std::string content;
    bool bom;
    std::vector<std::string> lines;
  } cases[] = {
      {"before a CR LF line", "\xEF\xBB\xBF*A\r\nb\r\n", true, {"*A", "b"}},
      {"before an LF line", "\xEF\xBB\xBF*A\nb\n", true, {"*A", "b"}},
      {"alone", "\xEF\xBB\xBF", true, {}},
      {"on the second line it is text", "a\r\n\xEF\xBB\xBF" "b\r\n", false, {"a", "\xEF\xBB\xBF" "b"}},
      {"two of them: the second is text", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", true, {"\xEF\xBB\xBF" "a"}},
      {"only a part of one", "\xEF\xBB" "a\r\n", false, {"\xEF\xBB" "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Detected d = ReadDetecting(c.content);
    EXPECT_EQ(d.bom, c.bom);
    EXPECT_EQ(d.lines, c.lines);
    // A mark that was passed over takes 3 bytes off the count, so alone it leaves 0. A mark that
    // is kept as text is counted with its line.
    EXPECT_EQ(d.bytes, static_cast<int64_t>(c.content.size() - (c.bom ? 3 : 0)));
  }
}

// A line as a reading gives it, with where it starts in the file.
struct PlacedLine {
  int64_t offset = 0;
  std::string text;
  bool operator==(const PlacedLine&) const = default;
};

// Skipping leaves out lines, so its result is only a part of the plain one; passing hands over
// lines through a callback and must give the same list as the plain reading.
enum class Reading { kPlain, kSkippingLinesWithoutStar, kPassingLines };

// Reads the file in one of three ways: line by line; with SkipLinesWithout
// before each line; or with PassLinesWhile before each line, taking the
// lines it offers but refusing every seventh (which is then read line by
// line). lf_ends_line as OpenText takes it; detect calls UseLfWhereNoCr.
std::vector<PlacedLine> ReadPlaced(const std::filesystem::path& p, const std::string& content, bool lf_ends_line,
                                   bool detect, Reading way) {
  TextFile t;
  EXPECT_EQ(OpenText(p.string(), &t, lf_ends_line).code, 0);
  if (detect) UseLfWhereNoCr(t);
  std::vector<PlacedLine> out;
  std::string scratch;
  int offered = 0;
  for (;;) {
    if (way == Reading::kSkippingLinesWithoutStar) SkipLinesWithout(t, '*');
    if (way == Reading::kPassingLines) {
      const int64_t from = t.offset;
      int64_t at = from;
      std::string_view run = PassLinesWhile(t, [&](std::string_view line, std::size_t used) {
        if (++offered % 7 == 0) return false;
        out.push_back({at, std::string(line)});
        at += static_cast<int64_t>(used);
        return true;
      });
      // The run returned must be the raw bytes of exactly the accepted lines, line ends included,
      // and the file's offset must stand right after them.
      EXPECT_EQ(static_cast<int64_t>(run.size()), at - from);
      EXPECT_EQ(t.offset, at);
      EXPECT_EQ(run, std::string_view(content).substr(static_cast<std::size_t>(from), run.size()));
    }
    // Asked only after skipping or passing, since either may have reached the end of the text.
    if (TextEof(t)) break;
    // The offset is noted before the read, which moves it past the line.
    PlacedLine line{t.offset, ""};
    line.text = ReadTextLineView(t, &scratch);
    out.push_back(line);
  }
  EXPECT_FALSE(CloseText(t));
  return out;
}

TEST(TextFile, SkippingAndPassingLinesKeepTheLinesOfTheReading) {
  const std::size_t kEdge = kTextBufferSize;  // the reader's buffer
  auto at_edge = [&](std::size_t before, const std::string& tail) {
    return std::string(before, 'p') + "\r\n" + std::string(kEdge - before - 3, 'q') + tail;
  };
  // A fixed seed gives the same sequence of numbers in every run. pieces captures the generator by
  // reference, so successive calls draw on rather than repeat one another.
  std::mt19937 random(20261222);
  auto pieces = [&](const std::vector<std::string>& from, std::size_t size) {
    std::string s;
    while (s.size() < size) s += from[random() % from.size()];
    return s;
  };
  // The pieces aim at the 255 limit: at the start of a line, 254 spaces and a star put the star at
  // the last character kept, while 256 spaces in the list below put it beyond the text a reader
  // returns.
  const std::vector<std::string> with_cr = {"text", "*", " * ", "\r\n", "\r\n", "\r", "\n", "\r\n*\r\n",
                                            std::string(300, 'w'), std::string(254, ' ') + "*", "@@@"};
  const std::vector<std::string> lf_only = {"text", "*", " * ", "\n", "\n", "\n*\n", std::string(300, 'w'),
                                            std::string(256, ' ') + "*\n"};
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"pieces with carriage returns over several buffers", pieces(with_cr, 3 * kEdge)},
      {"pieces with line feeds only over several buffers", pieces(lf_only, 3 * kEdge)},
      {"a Ctrl-Z among the lines", pieces(with_cr, kEdge / 2) + "\x1A" + pieces(with_cr, 1000)},
      {"CR last in the buffer, LF first in the next", at_edge(10, "\r\n*next\r\n")},
      {"a lone CR last in the buffer", at_edge(10, "\r*next")},
      {"Ctrl-Z last in the buffer", at_edge(10, "\x1A" "after*\r\n")},
      {"a star past the first 255 characters", std::string(400, 'a') + "*\r\nb\r\n*\r\n"},
      {"no star at all", pieces({"abc", "\r\n", "\n"}, 2 * kEdge)},
      {"the last line without a line end", "one\r\n*two"},
      {"empty", ""},
  };
  testing::ScratchDir dir("textfile_skip");
  std::filesystem::path p = dir / "text";
  struct Mode {
    const char* name;
    bool lf_ends_line;
    bool detect;
  } modes[] = {{"CR ends a line", false, false}, {"CR or LF ends a line", true, false},
               {"line feeds where the file holds no CR", false, true}};
  for (const Case& c : cases) {
    testing::WriteBytes(p, c.content);
    for (const Mode& m : modes) {
      SCOPED_TRACE(std::string(c.name) + ", " + m.name);
      const std::vector<PlacedLine> all = ReadPlaced(p, c.content, m.lf_ends_line, m.detect, Reading::kPlain);
      EXPECT_EQ(ReadPlaced(p, c.content, m.lf_ends_line, m.detect, Reading::kPassingLines), all);
      // Skipping reads some of the lines, as they are, and passes over only
      // lines that hold no star anywhere before their line end.
      const std::vector<PlacedLine> some =
          ReadPlaced(p, c.content, m.lf_ends_line, m.detect, Reading::kSkippingLinesWithoutStar);
      // Offsets identify lines here, as each line uses up at least one byte and so no two start at
      // the same place.
      std::set<int64_t> read;
      for (const PlacedLine& l : some) {
        read.insert(l.offset);
        EXPECT_NE(std::find(all.begin(), all.end(), l), all.end()) << "at " << l.offset;
      }
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (read.count(all[i].offset)) continue;
        const std::size_t from = static_cast<std::size_t>(all[i].offset);
        const std::size_t to = i + 1 < all.size() ? static_cast<std::size_t>(all[i + 1].offset) : c.content.size();
        // Looks at the raw bytes from this line's start to the next one's, not at the text kept. A
        // line of 400 letters and then a star has no star in its 255 characters, yet must not be
        // passed over.
        EXPECT_EQ(c.content.substr(from, to - from).find('*'), std::string::npos) << "passed over at " << from;
      }
    }
  }
}

// A read that fails is kept in the file's failure and ends the reading as
// its end would, every time it is asked; the failure tells the file.
TEST(TextFile, AFailedReadIsKeptAndEndsTheReading) {
  testing::ScratchDir dir("textfile_test");
  std::filesystem::create_directory(dir / "D");
  TextFile t;
  // The file is set up by hand, buffer included, because the test needs a descriptor that opens
  // well and fails on the first read, which a directory does.
  t.buf.resize(kTextBufferSize);
  t.file.fd = open((dir / "D").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // a read gives EISDIR
  t.file.path = (dir / "D").string();
  ASSERT_GE(t.file.fd, 0);
  // The second round shows that asking again gives the same end and the same failure, with the
  // code and message unchanged.
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    EXPECT_TRUE(TextEof(t));
    EXPECT_EQ(t.failure.code, DosErrorFromErrno(EISDIR, IoOp::kRead));
    EXPECT_EQ(RuntimeErrorLine(t.failure), "Runtime error " + std::to_string(t.failure.code) + ": cannot read " +
                                               (dir / "D").string() + ": " + std::strerror(EISDIR));
  }
  EXPECT_FALSE(UseLfWhereNoCr(t));
  // Closing reports only its own outcome: it succeeds although the earlier read failure was kept,
  // and it leaves the descriptor at -1.
  EXPECT_FALSE(CloseText(t));
  EXPECT_EQ(t.file.fd, -1);
}

}  // namespace
}  // namespace platform
