#include "platform/textfile.h"

#include "platform/text.h"

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;

// Makes at least one unread byte available; false at the physical end.
bool Fill(TextFile& t) {
  if (t.pos < t.len) return true;
  if (t.physical_end) return false;
  t.len = ReadOrDie(t.file, t.buf.data(), t.buf.size());
  t.pos = 0;
  if (t.len == 0) {
    t.physical_end = true;
    return false;
  }
  return true;
}

}  // namespace

int OpenText(std::string_view name, TextFile* t, bool lf_ends_line) {
  *t = TextFile{};
  int err = OpenForRead(name, &t->file);
  if (err != 0) return err;
  t->lf_ends_line = lf_ends_line;
  t->buf.resize(kBufferSize);
  return 0;
}

bool TextEof(TextFile& t) {
  if (!Fill(t)) return true;
  return t.buf[t.pos] == kCtrlZ;
}

std::string ReadTextLine(TextFile& t, int64_t* consumed) {
  std::string line;
  int64_t start = t.offset;
  while (Fill(t)) {
    char c = t.buf[t.pos];
    if (c == kCtrlZ) break;  // left unread: the file ends here
    if (c == '\r') {
      ++t.pos;
      ++t.offset;
      if (Fill(t) && t.buf[t.pos] == '\n') {
        ++t.pos;
        ++t.offset;
      }
      break;
    }
    if (c == '\n' && t.lf_ends_line) {
      ++t.pos;
      ++t.offset;
      break;
    }
    // Take a run of ordinary bytes at once.
    std::size_t run = t.pos;
    while (run < t.len) {
      char d = t.buf[run];
      if (d == '\r' || d == kCtrlZ || (d == '\n' && t.lf_ends_line)) break;
      ++run;
    }
    std::size_t n = run - t.pos;
    if (line.size() < kShortStringMax) {
      std::size_t keep = kShortStringMax - line.size();
      line.append(t.buf.data() + t.pos, n < keep ? n : keep);
    }
    t.pos = run;
    t.offset += static_cast<int64_t>(n);
  }
  if (consumed) *consumed = t.offset - start;
  return line;
}

void CloseText(TextFile& t) { CloseOrDie(t.file); }

}  // namespace platform
