#include "formats/endpoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace formats {
namespace {

struct Case {
  const char* line;
  FidoAddress address;
  const char* dns_root;
  std::vector<std::string> want;  // "protocol host port source"
};

std::vector<std::string> Shown(const std::vector<Endpoint>& endpoints) {
  std::vector<std::string> out;
  for (const Endpoint& e : endpoints)
    out.push_back(std::string(e.protocol) + " " + e.host + " " + std::to_string(e.port) + " " +
                  std::string(HostSourceName(e.source)));
  return out;
}

TEST(Endpoints, HostFromFlagInaSystemPhoneDnsOrNone) {
  const Case cases[] = {
      // The first INA host, default ports.
      {",100,Risa,Dunedin,Paul,-Unpublished-,300,CM,INA:net1.fsxnet.nz,INA:other.nz,IBN,ITN",
       {21, 1, 100, 0}, "", {"binkp net1.fsxnet.nz 24554 INA", "telnet net1.fsxnet.nz 23 INA"}},
      // A port of the flag's own, a host of its own, both.
      {",1,S,L,P,-Unpublished-,300,INA:a.example.org,IBN:24555,ITN:b.example.org,IVM:c.example.org:3142",
       {1, 2, 1, 0}, "", {"binkp a.example.org 24555 INA", "telnet b.example.org 23 flag", "vmodem c.example.org 3142 flag"}},
      // The system name as host: a name, an IPv4 address; not a BBS's name.
      {",1,bbs.example.com,L,P,-Unpublished-,300,IFC,IFT", {1, 2, 1, 0}, "",
       {"emsi bbs.example.com 60179 system", "ftp bbs.example.com 21 system"}},
      {",1,10.0.0.7,L,P,-Unpublished-,300,IBN", {1, 2, 1, 0}, "", {"binkp 10.0.0.7 24554 system"}},
      // The phone 000-a-b-c-d.
      {",1,My BBS,L,P,000-192-168-1-20,300,IBN", {1, 2, 1, 0}, "", {"binkp 192.168.1.20 24554 phone"}},
      {",1,My BBS,L,P,000-192-168-1-256,300,IBN", {1, 2, 1, 0}, "", {"binkp  24554 none"}},
      // The FTS-5004 name, for a node and for a point; without a root none.
      {",1,My BBS,L,P,-Unpublished-,300,IBN", {2, 5020, 1, 0}, "binkp.net", {"binkp f1.n5020.z2.binkp.net 24554 dns"}},
      {",7,My BBS,L,P,-Unpublished-,300,IBN", {2, 5020, 1, 7}, "binkp.net",
       {"binkp p7.f1.n5020.z2.binkp.net 24554 dns"}},
      {",1,My BBS,L,P,-Unpublished-,300,IBN", {2, 5020, 1, 0}, "", {"binkp  24554 none"}},
      // A flag's own host wins over INA; IPv6 in brackets; user flags and other flags pass.
      {",1,S,L,P,-Unpublished-,300,INA:x.example.org,IBN:[2001:db8::1]:24556,U,IBN", {1, 2, 1, 0}, "",
       {"binkp [2001:db8::1] 24556 flag"}},
      {",1,S,L,P,-Unpublished-,300,CM,MO,XA,V34", {1, 2, 1, 0}, "binkp.net", {}},
      // A port out of range is no port: the value is a host.
      {",1,S,L,P,-Unpublished-,300,IBN:99999", {1, 2, 1, 0}, "", {"binkp 99999 24554 flag"}},
  };
  for (const Case& c : cases) {
    const NodelistLine line = SplitNodelistLine(c.line);
    EXPECT_EQ(Shown(EntryEndpoints(c.address, line, ParseFlags(line.flags), c.dns_root)), c.want) << c.line;
  }
}

TEST(Endpoints, HostNamesAndAddresses) {
  for (const char* yes : {"net1.fsxnet.nz", "a-b.example.org", "1.2.3.4", "x.io", "f1.n2.z3.binkp.net"})
    EXPECT_TRUE(IsHostName(yes)) << yes;
  for (const char* no : {"", "localhost", "My BBS", "a..b", "-a.org", "a.org-", "1.2.3", "1.2.3.999", "a_b.org",
                         "fsxNet (NET 1)", "1.2.3.4.5"})
    EXPECT_FALSE(IsHostName(no)) << no;
  EXPECT_EQ(PhoneIpv4("000-1-2-3-4"), "1.2.3.4");
  EXPECT_EQ(PhoneIpv4("1-800-555-0100"), "");
  EXPECT_EQ(PhoneIpv4("000-1-2-3"), "");
  EXPECT_EQ(PhoneIpv4("000-0-0-0-0"), "");
  EXPECT_EQ(FidoAddressText({2, 5020, 1, 0}), "2:5020/1");
  EXPECT_EQ(FidoAddressText({2, 5020, 1, 9}), "2:5020/1.9");
}

}  // namespace
}  // namespace formats
