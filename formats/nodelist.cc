/*
 * Makes owning copies of nodelist text: a line is cut into fields by shrinking one view comma by
 * comma, and flags are collected from VisitFlags.
 */
#include "formats/nodelist.h"

#include <algorithm>

namespace formats {

namespace {

std::string Blanks(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// The text up to the next comma, and line moved past that comma (empty when
// none is left).
std::string_view NextField(std::string_view& line) {
  const std::size_t comma = line.find(',');
  const std::string_view field = line.substr(0, comma);
  // Without the test, npos + 1 would wrap to 0 and the last field would be read again.
  line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  return field;
}

}  // namespace

NodelistLine SplitNodelistLine(std::string_view line) {
  NodelistLine f;
  f.keyword = std::string(NextField(line));
  f.number = std::string(NextField(line));
  f.system = Blanks(NextField(line));
  f.location = Blanks(NextField(line));
  f.sysop = Blanks(NextField(line));
  f.phone = std::string(NextField(line));
  f.speed = std::string(NextField(line));
  // Seven fields are gone, so later commas stay: "a,b,c,d,e,f,g,CM,U,ENC" leaves "CM,U,ENC".
  f.flags = std::string(line);
  return f;
}

std::vector<NodelistFlag> ParseFlags(std::string_view flags) {
  std::vector<NodelistFlag> list;
  VisitFlags(flags, [&](std::string_view name, std::string_view value, bool has_value, bool user) {
    // Copied, since the views point into the flags text, which the list may outlive.
    list.push_back({std::string(name), std::string(value), has_value, user});
  });
  return list;
}

}  // namespace formats
