// The Internet endpoints of a nodelist entry (FTS-5001's IP flags): for
// each protocol flag (IBN binkp, IFC EMSI over TCP, ITN telnet, IVM vmodem,
// IFT FTP) the host and port it is reached at. The host is the flag's own
// (":host" or ":host:port"); else the entry's first INA host; else the
// system name where it is a host name or an IPv4 address; else a phone
// written 000-a-b-c-d; else, given a DNS root, the node's FTS-5004 name;
// else none is known. Documented in docs/nodelist.md.
#ifndef FORMATS_ENDPOINTS_H_
#define FORMATS_ENDPOINTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nodelist.h"

namespace formats {

// A node's address; point 0 for the node itself.
struct FidoAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  bool operator==(const FidoAddress&) const = default;
  auto operator<=>(const FidoAddress&) const = default;
};

// "21:1/100", "2:5020/1.7" (the point only where it is not 0).
std::string FidoAddressText(const FidoAddress& a);

// One IP protocol: its flag, its name and its default port.
struct InternetProtocol {
  std::string_view flag;
  std::string_view name;
  uint16_t port;
};
inline constexpr InternetProtocol kInternetProtocols[] = {
    {"IBN", "binkp", 24554}, {"IFC", "emsi", 60179}, {"ITN", "telnet", 23},
    {"IVM", "vmodem", 3141}, {"IFT", "ftp", 21},
};
inline constexpr uint16_t kBinkpPort = 24554;

// Where the host of an endpoint came from.
enum class HostSource { kFlag, kIna, kSystemName, kPhone, kDnsName, kNone };
std::string_view HostSourceName(HostSource s);  // "flag", "INA", "system", "phone", "dns", "none"

struct Endpoint {
  std::string_view protocol;  // kInternetProtocols' name
  std::string_view flag;      // its flag
  std::string host;           // empty when none is known
  uint16_t port = 0;
  HostSource source = HostSource::kNone;
};

// A host name (letters, digits and hyphens in dot-separated labels, at
// least two labels, the last not all digits) or an IPv4 address.
bool IsHostName(std::string_view text);
bool IsIpv4(std::string_view text);

// The IPv4 address of a phone written 000-a-b-c-d, or "" (also for
// 000-0-0-0-0, which lists write for none).
std::string PhoneIpv4(std::string_view phone);

// The FTS-5004 name: "f3.n2.z1.ROOT" ("p4.f3.n2.z1.ROOT" for a point).
std::string DnsName(const FidoAddress& a, std::string_view root);

// The value of a protocol flag as host and port: "" nothing, "24555" a
// port, "host" a host, "host:24555" both ("[v6]" or "[v6]:port" for an
// IPv6 address). A port that is no number from 1 to 65535 leaves the value
// a host. *port is 0 where the value gives none.
void SplitHostPort(std::string_view value, std::string* host, uint16_t* port);

// The endpoints of an entry, in the order of its flags (user flags are not
// looked at). dns_root empty: no FTS-5004 names.
std::vector<Endpoint> EntryEndpoints(const FidoAddress& address, const NodelistLine& line,
                                     const std::vector<NodelistFlag>& flags, std::string_view dns_root);

}  // namespace formats

#endif  // FORMATS_ENDPOINTS_H_
