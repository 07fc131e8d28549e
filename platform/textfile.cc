#include "platform/textfile.h"

#include <cstring>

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
  ReadTextLineInto(t, &line, consumed);
  return line;
}

void ReadTextLineInto(TextFile& t, std::string* out, int64_t* consumed) {
  std::string& line = *out;
  line.clear();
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
    // Take a run of ordinary bytes at once: up to the first CR, then the
    // first Ctrl-Z (or LF) before it, each search bounded by the last.
    const char* begin = t.buf.data() + t.pos;
    const char* end = t.buf.data() + t.len;
    if (const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)))
      end = static_cast<const char*>(cr);
    if (const void* z = std::memchr(begin, kCtrlZ, static_cast<std::size_t>(end - begin)))
      end = static_cast<const char*>(z);
    if (t.lf_ends_line) {
      if (const void* lf = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)))
        end = static_cast<const char*>(lf);
    }
    std::size_t run = static_cast<std::size_t>(end - t.buf.data());
    std::size_t n = run - t.pos;
    if (line.size() < kShortStringMax) {
      std::size_t keep = kShortStringMax - line.size();
      line.append(t.buf.data() + t.pos, n < keep ? n : keep);
    }
    t.pos = run;
    t.offset += static_cast<int64_t>(n);
  }
  if (consumed) *consumed = t.offset - start;
}

void CloseText(TextFile& t) { CloseOrDie(t.file); }

}  // namespace platform
