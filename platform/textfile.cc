#include "platform/textfile.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/failure.h"
#include "platform/signals.h"
#include "platform/text.h"
#include "platform/processors.h"

namespace platform {

// The next buffer of a file, read on a thread of its own through a
// duplicate of the file's descriptor (which shares its position).
struct TextReadAhead {
  int fd = -1;
  std::string path;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<char> next;  // the buffer read ahead
  std::size_t next_len = 0;
  Failure failure;  // of its read
  bool ready = false;  // next holds the read's result
  bool want = true;  // a read is asked for
  bool quit = false;
  std::thread thread;

  ~TextReadAhead() {
    {
      std::lock_guard<std::mutex> hold(lock);
      quit = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
    if (fd >= 0) close(fd);
  }
};

namespace {

void ReadAheadLoop(TextReadAhead* a) {
  UseSignalStackOnThisThread();
  std::unique_lock<std::mutex> hold(a->lock);
  for (;;) {
    a->changed.wait(hold, [a] { return a->want || a->quit; });
    if (a->quit) return;
    hold.unlock();
    const int64_t n = ReadUpTo(a->fd, a->next.data(), a->next.size());
    Failure f = n < 0 ? FailureFromErrno(errno, IoOp::kRead, "cannot read", a->path) : Ok();
    hold.lock();
    a->next_len = n < 0 ? 0 : static_cast<std::size_t>(n);
    a->failure = std::move(f);
    a->want = false;
    a->ready = true;
    a->changed.notify_all();
  }
}

// Reads the next buffer: the one read ahead, or one read now.
Failure ReadBuffer(TextFile& t, std::size_t* got) {
  if (!t.ahead) return ReadFile(t.file, t.buf.data(), t.buf.size(), got);
  TextReadAhead& a = *t.ahead;
  std::unique_lock<std::mutex> hold(a.lock);
  a.changed.wait(hold, [&a] { return a.ready; });
  a.next.swap(t.buf);
  *got = a.next_len;
  Failure f = std::move(a.failure);
  a.failure = Ok();
  a.ready = false;
  // The file goes on: the buffer after this one is read meanwhile.
  if (!f && *got > 0) {
    a.want = true;
    a.changed.notify_all();
  }
  return f;
}


// Makes at least one unread byte available; false at the physical end.
bool Fill(TextFile& t) {
  if (t.pos < t.len) return true;
  if (t.physical_end) return false;
  if (Failure f = ReadBuffer(t, &t.len)) t.failure = std::move(f);
  t.pos = 0;
  const void* z = t.len ? std::memchr(t.buf.data(), kCtrlZ, t.len) : nullptr;
  t.ctrl_z = z ? static_cast<std::size_t>(static_cast<const char*>(z) - t.buf.data()) : t.len;
  if (t.len == 0) {
    t.physical_end = true;
    return false;
  }
  return true;
}

// FindLineStop from p to the buffer's end. The Ctrl-Z found when the buffer
// was filled bounds the search, so that where one byte alone ends a line (a
// carriage return, or a line feed in a file without carriage returns) the
// search is a memchr.
const char* LineStop(const TextFile& t, const char* p) {
  const char* end = t.buf.data() + t.len;
  const char* limit = t.buf.data() + t.ctrl_z;
  if (p > limit || (t.lf_ends_line && !t.no_cr)) return FindLineStop(p, end, t.lf_ends_line);
  const void* stop = std::memchr(p, t.lf_ends_line ? '\n' : '\r', static_cast<std::size_t>(limit - p));
  return stop ? static_cast<const char*>(stop) : limit;
}

// The first carriage return or Ctrl-Z in [p, end), or end: two memchr
// passes, as a file is looked through for them in whole buffers.
const char* FindCrOrCtrlZ(const char* p, const char* end) {
  const void* z = std::memchr(p, kCtrlZ, static_cast<std::size_t>(end - p));
  const char* limit = z ? static_cast<const char*>(z) : end;
  const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(limit - p));
  return cr ? static_cast<const char*>(cr) : limit;
}

// Keeps the failure and ends the reading there; false.
bool Stop(TextFile& t, Failure f) {
  t.failure = std::move(f);
  t.pos = t.len = t.ctrl_z = 0;
  t.physical_end = true;
  return false;
}

}  // namespace

Failure OpenText(std::string_view name, TextFile* t, bool lf_ends_line) {
  *t = TextFile{};
  if (Failure f = OpenForRead(name, &t->file)) return f;
  t->lf_ends_line = lf_ends_line;
  t->buf.resize(kTextBufferSize);
  return Ok();
}

bool TextEof(TextFile& t) {
  if (!Fill(t)) return true;
  return t.buf[t.pos] == kCtrlZ;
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
    // Take a run of ordinary bytes at once, up to the next byte that stops it.
    const char* end = LineStop(t, t.buf.data() + t.pos);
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

bool ReadBufferedLine(TextFile& t, std::string_view* line, std::size_t* consumed) {
  bool got = false;
  PassLinesWhile(t, [&](std::string_view whole, std::size_t used) {
    if (got) return false;
    *line = whole;
    *consumed = used;
    got = true;
    return true;
  });
  return got;
}

namespace {

// The start of the line that holds position p: just past the last line end
// in [begin, p) (with the line feed that belongs to it), or begin when there
// is none.
const char* LineStartBefore(const TextFile& t, const char* begin, const char* p) {
  const bool cr_ends = !t.no_cr;
  const bool lf_ends = t.lf_ends_line;
  const char* q = p;
  while (q > begin) {
    const char c = q[-1];
    if ((c == '\r' && cr_ends) || (c == '\n' && lf_ends)) break;
    --q;
  }
  if (q == begin) return begin;
  // A line feed right after a carriage return belongs to the line end.
  if (q[-1] == '\r' && q < t.buf.data() + t.len && *q == '\n') ++q;
  return q;
}

}  // namespace

std::size_t SkipLinesWithout(TextFile& t, char c) {
  if (t.pos >= t.len) return 0;
  const char* begin = t.buf.data() + t.pos;
  const char* limit = t.buf.data() + t.ctrl_z;
  if (begin >= limit) return 0;
  const void* hit = std::memchr(begin, c, static_cast<std::size_t>(limit - begin));
  // With no byte c ahead, the last line end before the limit bounds the
  // skip; a carriage return as the buffer's last byte may have its line feed
  // in the next one, so the line it ends is left to the reading.
  const char* stop = hit ? static_cast<const char*>(hit) : limit;
  if (!hit && stop == t.buf.data() + t.len) --stop;
  const char* start = LineStartBefore(t, begin, stop);
  const std::size_t n = static_cast<std::size_t>(start - begin);
  t.pos += n;
  t.offset += static_cast<int64_t>(n);
  return n;
}

std::string_view ReadTextLineView(TextFile& t, std::string* scratch, int64_t* consumed) {
  std::string_view line;
  std::size_t used = 0;
  if (ReadBufferedLine(t, &line, &used)) {
    if (consumed) *consumed = static_cast<int64_t>(used);
    return line;
  }
  ReadTextLineInto(t, scratch, consumed);
  return *scratch;
}

namespace {

// What a look through part of a file found first: nothing, a carriage
// return or a Ctrl-Z; or the errno of a read that failed first.
struct AheadPart {
  int64_t begin = 0;
  int64_t end = 0;
  char found = 0;
  int err = 0;
};

void LookThrough(const DosFile& f, AheadPart* part, std::vector<char>& buf) {
  for (int64_t at = part->begin; at < part->end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(kTextBufferSize, part->end - at));
    const int64_t n = ReadAt(f, at, buf.data(), want);
    if (n < 0) {
      part->err = errno;
      return;
    }
    if (n == 0) return;
    const char* end = buf.data() + n;
    const char* stop = FindCrOrCtrlZ(buf.data(), end);
    if (stop != end) {
      part->found = *stop;
      return;
    }
    at += n;
  }
}

// The bytes a thread of the look ahead takes at least, and the threads at
// most (each holds a buffer and a stack of its own).
constexpr int64_t kAheadPart = 4 * 1024 * 1024;
constexpr int kAheadThreads = 4;

}  // namespace

bool UseLfWhereNoCr(TextFile& t) {
  if (!Fill(t)) return false;  // an empty file reads the same either way
  const char* end = t.buf.data() + t.len;
  const char* stop = FindCrOrCtrlZ(t.buf.data() + t.pos, end);
  bool cr = stop != end && *stop == '\r';
  if (stop == end) {
    // Look on past the buffer, leaving the file position where it stands,
    // so that the reading goes on there. The length the file had when it
    // was opened is shared out among threads, each looking through a part of
    // it; the first part in the file's order that found something (or
    // failed) decides; past that length (a file that grew) the look goes on
    // alone.
    const int64_t from = t.offset - static_cast<int64_t>(t.pos) + static_cast<int64_t>(t.len);
    const int64_t known = std::max(t.file.size_at_open, from);
    const int threads = static_cast<int>(
        std::min<int64_t>(std::min(UsableProcessors(), kAheadThreads), (known - from) / kAheadPart));
    std::vector<AheadPart> parts(static_cast<std::size_t>(std::max(threads, 1)) + 1);
    const int64_t count = static_cast<int64_t>(parts.size()) - 1;
    const int64_t share = (known - from + count - 1) / count;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      parts[i].begin = std::min(known, from + static_cast<int64_t>(i) * share);
      parts[i].end = std::min(known, parts[i].begin + share);
    }
    parts.back().begin = known;
    parts.back().end = INT64_MAX;
    // The buffers are the reading thread's, so that the others hold no memory of their own.
    std::vector<std::vector<char>> bufs(parts.size() - 1, std::vector<char>(kTextBufferSize));
    std::vector<std::thread> others;
    for (std::size_t i = 1; i + 1 < parts.size(); ++i)
      others.emplace_back([&t, &parts, &bufs, i] {
        UseSignalStackOnThisThread();
        LookThrough(t.file, &parts[i], bufs[i]);
      });
    LookThrough(t.file, &parts[0], bufs[0]);
    for (std::thread& th : others) th.join();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i + 1 == parts.size()) LookThrough(t.file, &parts[i], bufs[0]);
      if (parts[i].err) return Stop(t, FailureFromErrno(parts[i].err, IoOp::kRead, "cannot read", t.file.path));
      if (parts[i].found) {
        cr = parts[i].found == '\r';
        break;
      }
    }
  }
  if (!cr) t.lf_ends_line = t.no_cr = true;
  return !cr;
}

bool SkipByteOrderMark(TextFile& t) {
  static constexpr char kBom[] = {'\xEF', '\xBB', '\xBF'};
  if (t.offset != 0 || !Fill(t) || t.len - t.pos < sizeof kBom) return false;
  if (std::memcmp(t.buf.data() + t.pos, kBom, sizeof kBom) != 0) return false;
  t.pos += sizeof kBom;
  t.offset += sizeof kBom;
  return true;
}

namespace {

// Files of less than this are read without a thread ahead.
constexpr int64_t kReadAheadFrom = 4 * 1024 * 1024;
// The buffer of a file read ahead.
constexpr std::size_t kReadAheadBuffer = 512 * 1024;

}  // namespace

void StartReadAhead(TextFile& t) {
  if (t.ahead || t.physical_end || t.file.fd < 0) return;
  const int64_t read_to = t.offset - static_cast<int64_t>(t.pos) + static_cast<int64_t>(t.len);
  if (t.file.size_at_open - read_to < kReadAheadFrom) return;
  const int fd = dup(t.file.fd);
  if (fd < 0) return;  // read as before
  auto a = std::make_shared<TextReadAhead>();
  a->fd = fd;
  a->path = t.file.path;
  // Larger buffers: a hand-over costs a wake-up of each thread.
  if (t.buf.size() < kReadAheadBuffer) t.buf.resize(kReadAheadBuffer);
  a->next.resize(t.buf.size());
  a->thread = std::thread(ReadAheadLoop, a.get());
  t.ahead = std::move(a);
}

Failure CloseText(TextFile& t) {
  t.ahead.reset();
  return CloseFile(t.file);
}

Failure SeekText(TextFile& t, int64_t offset) {
  t.ahead.reset();
  if (Failure f = SeekFile(t.file, offset)) return f;
  t.pos = t.len = t.ctrl_z = 0;
  t.physical_end = false;
  t.offset = offset;
  return Ok();
}

}  // namespace platform
