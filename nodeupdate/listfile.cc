#include "nodeupdate/listfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "formats/nodelist_crc.h"
#include "platform/dosfile.h"
#include "platform/failure.h"
#include "platform/replace.h"
#include "platform/testhook.h"
#include "platform/text.h"
#include "platform/wholefile.h"

namespace nodeupdate {
namespace {

// As platform::ReadWholeFile, a file of kMapFromBytes or more mapped into
// in->mapped instead where it can be.
platform::WholeFileResult ReadOrMap(const std::string& path, std::size_t limit, HeldText* in) {
  platform::Unmap(in->mapped.map);
  platform::DosFile f;
  errno = 0;
  if (platform::Failure open = platform::OpenForRead(path, &f)) {
    const int err = errno;
    open.reason = platform::OpenFailureText(path, err);
    return {platform::WholeFileFault::kOpen, err, std::move(open)};
  }
  int64_t measured = 0;
  const bool known = !platform::FileSize(f, &measured);
  const auto size = static_cast<uint64_t>(measured);
  if (known && size >= kMapFromBytes && size <= limit &&
      platform::MapReadOnly(f, static_cast<std::size_t>(size), &in->mapped.map)) {
    in->read = platform::WholeFile{};
    return {};  // a close that fails loses nothing of a file only read
  }
  platform::WholeFileResult r = platform::ReadOpenFile(f, limit, &in->read);
  if (r.fault != platform::WholeFileFault::kNone) return r;
  if (platform::Failure closed = platform::CloseFile(f))
    return {platform::WholeFileFault::kClose, errno, std::move(closed)};
  return r;
}

}  // namespace

platform::Failure ReadInput(const std::string& path, std::size_t limit, HeldText* in, std::string* why) {
  why->clear();
  std::string real;
  // A look that failed otherwise than by a missing entry (a disk error) is
  // no proof that the file is not there: it is a failure.
  platform::Failure failure;
  auto look = [&](platform::EntryKind kind) {
    int err = platform::ResolveEntry(path, kind, &real);
    if (err != 0 && err != ENOENT && !failure)
      failure = platform::FailureFromErrno(err, platform::IoOp::kOpen, "cannot open", path);
    return err == 0;
  };
  // Looked through once more only to tell a missing entry from one that is
  // no regular file.
  if (!look(platform::EntryKind::kRegularFile)) {
    if (failure) return failure;
    if (look(platform::EntryKind::kFile)) {
      *why = "it is not a regular file";
    } else {
      if (failure) return failure;
      const bool dir = look(platform::EntryKind::kDirectory);
      if (failure) return failure;
      *why = dir ? "it is a directory" : "it is not there";
    }
    return failure;
  }
  switch (platform::WholeFileResult r = ReadOrMap(real, limit, in); r.fault) {
    case platform::WholeFileFault::kOpen:
      // Only a file gone or refused is told as one that cannot be read.
      if (r.failure.code != platform::kFileNotFound && r.failure.code != platform::kPathNotFound &&
          r.failure.code != platform::kAccessDenied)
        return r.failure;
      *why = "it cannot be opened (DOS error " + platform::NumberText(r.failure.code) + ")";
      return platform::Ok();
    case platform::WholeFileFault::kTooLarge:
      *why = "it is too large: over the limit of " + platform::NumberText(static_cast<long long>(limit >> 20)) +
             " MiB";
      return platform::Ok();
    case platform::WholeFileFault::kRead:
      return r.failure;
    case platform::WholeFileFault::kNone:
    case platform::WholeFileFault::kClose:  // all was read: nothing lost
      break;
  }
  const platform::MappedFile& map = in->mapped.map;
  in->text = map.data != nullptr ? std::string_view(reinterpret_cast<const char*>(map.data), map.size)
                                 : in->read.bytes();
  return platform::Ok();
}

void WritePieces(const formats::Pieces& pieces, std::size_t buffer, const std::function<void(std::string_view)>& write) {
  std::string gathered;
  gathered.reserve(buffer);
  auto flush = [&] {
    if (!gathered.empty()) write(gathered);
    gathered.clear();
  };
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (piece.size() >= buffer / 4) {
      // What waits goes first: a large piece never passes it.
      flush();
      write(piece);
      continue;
    }
    if (gathered.size() + piece.size() > buffer) flush();
    gathered.append(piece);
  }
  flush();
}

namespace {

// The check of a list's file taken over its bytes as they come, in order:
// its first line, its CRC from the second line on and its line count, the
// Ctrl-Z at the very end left out. One byte is held back until the next
// comes, so that the last one is known.
struct StreamCheck {
  std::string first_line;  // up to and with its LF
  bool in_first_line = true;
  uint16_t crc = 0;
  std::size_t lines = 0;
  bool held = false;
  char last = 0;

  void Take(std::string_view bytes) {
    if (in_first_line) {
      const std::size_t lf = bytes.find('\n');
      first_line.append(bytes.substr(0, lf == std::string_view::npos ? bytes.size() : lf + 1));
      if (lf == std::string_view::npos) return;
      in_first_line = false;
      ++lines;
      bytes.remove_prefix(lf + 1);
    }
    crc = formats::Crc16Update(crc, bytes);
    lines += formats::CountLines(bytes);
  }
  void Add(std::string_view bytes) {
    if (bytes.empty()) return;
    if (held) {
      const char c = last;
      Take(std::string_view(&c, 1));
    }
    Take(bytes.substr(0, bytes.size() - 1));
    last = bytes.back();
    held = true;
  }
  WrittenList Finish() {
    WrittenList w;
    w.ends_with_ctrl_z = held && last == platform::kCtrlZ;
    if (held && !w.ends_with_ctrl_z) Take(std::string_view(&last, 1));
    w.check.lines = lines;
    w.check.crc = crc;
    w.check.first_line = formats::FirstLine(first_line);
    w.check.header_crc = formats::HeaderCrc(w.check.first_line);
    w.check.header_day = formats::HeaderDay(w.check.first_line);
    return w;
  }
};

// Reads back the n bytes of the file from pos on into check.
platform::Failure ReadBack(const platform::DosFile& file, int64_t pos, std::size_t n, std::string& buffer,
                           StreamCheck* check) {
  while (n > 0) {
    const std::size_t want = std::min(n, buffer.size());
    const int64_t got = platform::ReadAt(file, pos, buffer.data(), want);
    if (got < 0) return platform::FailureFromErrno(errno, platform::IoOp::kRead, "cannot read", file.path);
    if (got == 0) return platform::Ok();  // shorter than written: the check tells it
    check->Add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    pos += got;
    n -= static_cast<std::size_t>(got);
  }
  return platform::Ok();
}

}  // namespace

platform::Failure WriteList(const std::string& path, const formats::Pieces& pieces, int day, WrittenList* written) {
  *written = WrittenList{};
  platform::ReplacingFile out;
  if (platform::Failure f = platform::CreateReplacing(path, &out)) {
    // A directory (or a link to one) of the list's name is told as one.
    std::string real;
    if (f.code == platform::kAccessDenied && out.refusal.empty() &&
        platform::ResolveEntry(path, platform::EntryKind::kDirectory, &real) == 0)
      f.reason = "it is a directory";
    return f;
  }
  formats::Pieces all = pieces;
  const char ctrl_z[] = {platform::kCtrlZ};
  all.push_back(std::string_view(ctrl_z, 1));
  // Each write is read back and checked at once. A file written through
  // (a device, a FIFO) cannot be read back: the bytes as they were handed
  // to the writes are checked instead.
  StreamCheck check;
  std::string buffer(out.through ? 0 : kReadBackBytes, '\0');
  int64_t at = 0;
  platform::Failure failure;
  WritePieces(all, kWriteBuffer, [&](std::string_view bytes) {
    if (failure) return;  // what follows a failed write is dropped
    failure = platform::WriteFile(out.file, bytes.data(), bytes.size());
    if (failure) return;
    if (out.through) {
      check.Add(bytes);
      return;
    }
    failure = ReadBack(out.file, at, bytes.size(), buffer, &check);
    at += static_cast<int64_t>(bytes.size());
  });
  if (failure) return failure;
  // Nothing past what was written.
  if (!out.through)
    if (platform::Failure f = ReadBack(out.file, at, 1, buffer, &check)) return f;
  *written = check.Finish();
  if (!written->Good(day)) {
    platform::AbandonReplacing(out);
    return platform::Ok();
  }
  platform::TestStopPoint(kStopBeforeRename);
  if (platform::Failure f = platform::CommitReplacing(out)) return f;
  written->in_place = true;
  return platform::Ok();
}

}  // namespace nodeupdate
