/*
 * Converts between network addresses as text and their numeric parts. ParseAddress takes numbers
 * off the front of a shrinking view, and the point where the text ends decides the scope: "2:" is
 * a zone, "2:50" a net, "2:50/7" or "2:50/7.3" a node. FormatAddress switches on that scope to
 * write the text back.
 */
#include "formats/address.h"

namespace formats {

namespace {

// A decimal number of one to five digits up to max, read from the front of
// text; nothing when there is none.
std::optional<uint16_t> TakeNumber(std::string_view& text, uint32_t max) {
  // Reads up to six digits so that a sixth is noticed and refused below; 999999 still fits in
  // value. Thus "00012" gives 12, while "000012" is refused. On refusal text is left unchanged.
  std::size_t n = 0;
  uint32_t value = 0;
  while (n < text.size() && n < 6 && text[n] >= '0' && text[n] <= '9') value = value * 10 + (text[n++] - '0');
  if (n == 0 || n > 5 || value > max) return std::nullopt;
  text.remove_prefix(n);
  return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<Address> ParseAddress(std::string_view text) {
  Address a;
  std::optional<uint16_t> zone = TakeNumber(text, 65535);
  if (!zone || *zone == 0 || text.empty() || text[0] != ':') return std::nullopt;
  text.remove_prefix(1);
  a.zone = *zone;
  if (text.empty()) {
    a.scope = Address::kZone;
    return a;
  }
  std::optional<uint16_t> net = TakeNumber(text, 65535);
  if (!net) return std::nullopt;
  a.net = *net;
  if (text.empty()) {
    a.scope = Address::kNet;
    return a;
  }
  if (text[0] != '/') return std::nullopt;
  text.remove_prefix(1);
  std::optional<uint16_t> node = TakeNumber(text, 65535);
  if (!node) return std::nullopt;
  a.node = *node;
  if (!text.empty() && text[0] == '.') {
    text.remove_prefix(1);
    std::optional<uint16_t> point = TakeNumber(text, 65535);
    if (!point) return std::nullopt;
    a.point = *point;
  }
  // Leftovers such as "2:50/7x" make the whole address invalid.
  if (!text.empty()) return std::nullopt;
  a.scope = Address::kNode;
  return a;
}

std::string NodeAddress(uint16_t zone, uint16_t net, uint16_t node) {
  return std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
}

std::string FormatAddress(const Address& a) {
  switch (a.scope) {
    case Address::kZone:
      return std::to_string(a.zone) + ":";
    case Address::kNet:
      return std::to_string(a.zone) + ":" + std::to_string(a.net);
    case Address::kNode:
      break;
  }
  // Point 0 is left out, so "2:50/7.0" comes back as "2:50/7".
  return NodeAddress(a.zone, a.net, a.node) + (a.point != 0 ? "." + std::to_string(a.point) : "");
}

}  // namespace formats
