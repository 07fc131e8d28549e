// Fuzz target: the list writer. The input is a byte that sets a write
// buffer's size (1 to 64 bytes, so that pieces fall on every side of its
// limits), an old list, a NUL byte and a difference file. The pieces the
// difference file makes must come out of WritePieces in order, in writes no
// larger than the buffer unless one piece goes alone; and the file
// WriteList writes (a header of day 107 with the right CRC before the
// pieces) must hold exactly the edit script's result, be in place, and be
// told with its own CRC. Written as another day's list it must stay out
// and leave the file before it as it was.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "formats/nodelist_crc.h"
#include "fuzz/fuzz_support.h"
#include "nodeupdate/listfile.h"
#include "formats/nodediff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t buffer = 1 + data[0] % 64;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = input.find('\0');
  std::string old_storage, diff_storage;
  const std::string_view old_list = formats::NormalizeLines(input.substr(0, nul), &old_storage);
  const std::string_view diff = formats::NormalizeLines(
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1), &diff_storage);
  formats::DiffResult r = formats::ApplyNodediff(old_list, diff);
  if (r.fault != formats::DiffFault::kNone) return 0;
  const std::string result = formats::Join(r.list);

  std::string handed;
  nodeupdate::WritePieces(r.list, buffer, [&](std::string_view bytes) {
    FUZZ_CHECK(!bytes.empty());
    bool one_piece = false;
    for (std::string_view piece : r.list)
      one_piece = one_piece || (piece.size() == bytes.size() && piece.size() >= buffer / 4);
    FUZZ_CHECK(bytes.size() <= buffer || one_piece);
    handed.append(bytes);
  });
  FUZZ_CHECK(handed == result);

  char header[64];
  std::snprintf(header, sizeof header, ";Fuzz list -- Day number 107 : %05u\r\n",
                static_cast<unsigned>(formats::Crc16Update(0, result)));
  formats::Pieces pieces = {header};
  pieces.insert(pieces.end(), r.list.begin(), r.list.end());
  const std::string expected = header + result + "\x1a";
  const std::string path = fuzz::ScratchDir() + "/NODELIST.107";
  fuzz::WriteFile(path, "before");
  nodeupdate::WrittenList other;
  FUZZ_CHECK(!nodeupdate::WriteList(path, pieces, 108, &other));
  FUZZ_CHECK(!other.in_place && fuzz::ReadFile(path) == "before");
  nodeupdate::WrittenList written;
  FUZZ_CHECK(!nodeupdate::WriteList(path, pieces, 107, &written));
  FUZZ_CHECK(written.in_place);
  FUZZ_CHECK(fuzz::ReadFile(path) == expected);
  FUZZ_CHECK(written.check.crc == formats::NodelistBodyCrc(expected));
  FUZZ_CHECK(written.check.lines == r.lines + 1);
  return 0;
}
