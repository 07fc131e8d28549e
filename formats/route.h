// The way netmail to a nodelist entry takes (FTS-5000): the entry itself,
// the hub it sits under, its net's host, its region and its zone
// coordinator, each line once; and what the entry's kind says of that way
// (a Down entry takes no mail, a Pvt or Hold one has it through its
// coordinator). The lines are looked up through the caller's own index of
// the list, so that a tool keeping every entry and one keeping only the
// coordinators ask alike.
#ifndef FORMATS_ROUTE_H_
#define FORMATS_ROUTE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodelist_file.h"

namespace formats {

struct RouteStep {
  const char* role;  // "entry", "boss", "hub", "host", "region", "zone"
  const NodelistEntry* entry;
};

// find(ordinal, net, node, type) gives the entry of that zone section, net,
// node and kind, or nullptr. A point's mail goes through its boss (given,
// or nullptr where the boss is not known) and on as the boss's would.
template <typename Find>
std::vector<RouteStep> NetmailRoute(const NodelistEntry& e, const NodelistEntry* boss, Find&& find) {
  const NodelistEntry& node = boss != nullptr ? *boss : e;
  const uint8_t z = node.ordinal;
  const RouteStep steps[] = {
      {"entry", &e},
      {"boss", boss},
      {"hub", IsNodeLevel(node.type) && node.hub != 0 ? find(z, node.net, node.hub, uint8_t{kHubEntry}) : nullptr},
      {"host", find(z, node.net, uint16_t{0}, uint8_t{kHostEntry})},
      {"region", find(z, node.region, uint16_t{0}, uint8_t{kRegionEntry})},
      {"zone", find(z, node.zone, uint16_t{0}, uint8_t{kZoneEntry})},
  };
  std::vector<RouteStep> way;
  for (const RouteStep& s : steps) {
    bool seen = s.entry == nullptr;
    for (const RouteStep& w : way) seen = seen || w.entry == s.entry;
    if (!seen) way.push_back(s);
  }
  return way;
}

// What the entry's kind says of the way, "" for none: "is Down: no mail
// reaches it", "is Pvt: its mail goes through its hub" (the role of the
// way's second step, "coordinator" without one).
std::string RouteNote(const NodelistEntry& e, const std::vector<RouteStep>& way);

}  // namespace formats

#endif  // FORMATS_ROUTE_H_
