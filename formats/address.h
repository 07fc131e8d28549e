// FidoNet addresses as the nodelist tools take them: ZONE:NET/NODE names one
// entry, ZONE:NET/NODE.POINT one point (".0" the node itself), ZONE:NET a net
// (its host and its nodes) and ZONE: a whole zone. Zone numbers are the
// numbers written on the nodelist's ZONE lines.
#ifndef FORMATS_ADDRESS_H_
#define FORMATS_ADDRESS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats {

struct Address {
  enum Scope { kZone, kNet, kNode };
  Scope scope = kNode;
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;  // kNode only; 0 the node itself
  bool operator==(const Address&) const = default;
};

// Nothing when text is not one of the forms (numbers in decimal, a zone
// from 1 to 65535, a net, a node and a point from 0 to 65535).
std::optional<Address> ParseAddress(std::string_view text);

// "2:", "2:280", "2:280/5555", "2:280/5555.1".
std::string FormatAddress(const Address& a);
std::string NodeAddress(uint16_t zone, uint16_t net, uint16_t node);

}  // namespace formats

#endif  // FORMATS_ADDRESS_H_
