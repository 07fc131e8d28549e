// Helpers for the tests of nodelist files: small nodelists with a correct
// CRC, difference files made from two lists, and the real lists of the
// shared test data when they are there.
#ifndef FORMATS_TEST_LISTS_H_
#define FORMATS_TEST_LISTS_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodelist_crc.h"
#include "platform/test_support.h"

namespace formats::testing {


// The lines of a text, each without its line end (CR LF, LF or CR); a
// Ctrl-Z ends the text.
inline std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  text = text.substr(0, text.find('\x1a'));
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

// The lines joined with CR LF after each.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// A nodelist of day with these body lines, its header carrying the right
// CRC; lines ended CR LF and a Ctrl-Z at the end, as distributed.
inline std::string MakeList(int day, const std::vector<std::string>& body) {
  std::string text = CrLf(body);
  char header[96];
  std::snprintf(header, sizeof header, ";A Test Nodelist for Friday -- Day number %03d : %05u", day,
                static_cast<unsigned>(formats::Crc16Update(0, text)));
  return header + std::string("\r\n") + text + "\x1a";
}

// A list of another network: as MakeList, its header naming that network
// (";A othernet Nodelist for Friday -- Day number 233 : 01234").
inline std::string MakeNetworkList(std::string_view network, int day, const std::vector<std::string>& body) {
  char before[96];
  std::snprintf(before, sizeof before, ";A %.*s Nodelist for Friday -- Day number %03d : ",
                static_cast<int>(network.size()), network.data(), day);
  std::string text = CrLf(body);
  char crc[8];
  std::snprintf(crc, sizeof crc, "%05u", static_cast<unsigned>(formats::Crc16Update(0, text)));
  return before + std::string(crc) + "\r\n" + text + "\x1a";
}

// The header of a list with the same day and another text before it, its
// CRC recomputed: a list whose lines are body.
inline std::string WithHeader(std::string_view header_before_crc, const std::vector<std::string>& body) {
  std::string text = CrLf(body);
  char crc[8];
  std::snprintf(crc, sizeof crc, "%05u", static_cast<unsigned>(formats::Crc16Update(0, text)));
  return std::string(header_before_crc) + crc + "\r\n" + text + "\x1a";
}

// A difference file that turns old_list into new_list: the common lines at
// the start and at the end copied, the ones between dropped and added.
inline std::string MakeDiff(std::string_view old_list, std::string_view new_list) {
  std::vector<std::string> a = Lines(old_list), b = Lines(new_list);
  std::size_t pre = 0;
  while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
  std::size_t post = 0;
  while (post < a.size() - pre && post < b.size() - pre && a[a.size() - 1 - post] == b[b.size() - 1 - post]) ++post;
  std::string diff = a.empty() ? "\r\n" : a[0] + "\r\n";
  auto command = [&](char op, std::size_t n) {
    if (n > 0) diff += op + std::to_string(n) + "\r\n";
  };
  command('C', pre);
  command('D', a.size() - pre - post);
  command('A', b.size() - pre - post);
  for (std::size_t i = pre; i < b.size() - post; ++i) diff += b[i] + "\r\n";
  command('C', post);
  return diff;
}

// A file of the shared test data, or "" when it is not there.
inline std::string SharedFile(const std::string& rel) {
#ifdef SHARED_DATA_DIR
  return platform::testing::ReadBytes(std::string(SHARED_DATA_DIR) + "/" + rel);
#else
  (void)rel;
  return "";
#endif
}

inline constexpr char kRealList362[] = "nodelists/spool-fidonet-nodepatch/nodelist.362";
inline constexpr char kRealList003[] = "nodelists/spool-fidonet-nodepatch/nodelist.003";
inline constexpr char kRealDiff003[] = "nodediffs/spool-fidonet-nodepatch/nodediff.003";
// fsxNet's lists of days 226 and 233, and the ZIP it publishes of the second.
inline constexpr char kRealFsx226[] = "othernets/fsxnet/FSXNET.226";
inline constexpr char kRealFsx233[] = "othernets/fsxnet/FSXNET.233";
inline constexpr char kRealFsxZ33[] = "othernets/fsxnet/FSXNET.Z33";

}  // namespace formats::testing

#endif  // FORMATS_TEST_LISTS_H_
