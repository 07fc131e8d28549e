// binkd's node table: the "node" statement of its configuration, written
// from a nodelist entry's binkp endpoints and read back by its grammar
//   node [[z:]n/]n[.p][@domain] [-options] [{hosts|-} [{password|-}
//        [flavour [{obox|-} [{ibox|-}]]]]]
// with hosts "host[:port][;host[:port]]...", "*" for the node's DNS name.
// Documented in docs/binkd_nodes.md.
#ifndef FORMATS_BINKD_NODES_H_
#define FORMATS_BINKD_NODES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/endpoints.h"

namespace formats {

struct BinkdHost {
  std::string host;  // "*" for the DNS name binkd makes
  uint16_t port = 0;  // 0: binkp's own, 24554
  bool operator==(const BinkdHost&) const = default;
};

// The line for a node, "node 21:1/100@fsxnet net1.fsxnet.nz -": each binkp
// endpoint once, in order, its port left out where it is 24554, "*" for one
// without a host or with one that is no host name, IPv4 address or IPv6
// address in brackets; domain empty for none.
std::string BinkdNodeLine(const FidoAddress& address, std::string_view domain, const std::vector<Endpoint>& endpoints);

// A node statement as binkd reads it.
struct BinkdNode {
  FidoAddress address;
  bool has_zone = false, has_net = false;
  std::string domain;
  std::vector<std::string> options;  // "-nr", "-md", ...
  bool has_hosts = false;             // a hosts field stood there ("-" gives none)
  std::vector<BinkdHost> hosts;
  std::string password;               // "" for none or "-"
  std::string flavour, obox, ibox;
};

// Reads one line (without its line end); nothing when it is no node
// statement by the grammar: the word "node", an address, hosts whose ports
// are numbers from 1 to 65535, at most the fields the grammar gives.
std::optional<BinkdNode> ParseBinkdNode(std::string_view line);

}  // namespace formats

#endif  // FORMATS_BINKD_NODES_H_
