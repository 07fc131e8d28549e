/*
 * Checks BinkdNodeLine's exact text, what ParseBinkdNode takes and refuses, and that a line
 * written by the first gives the second the same address and hosts.
 */
#include "formats/binkd_nodes.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

// The flag is fixed to "IBN", the one BinkdNodeLine writes; the telnet endpoint it must skip is
// spelled out in the test.
Endpoint Binkp(std::string host, uint16_t port = kBinkpPort) {
  return Endpoint{"binkp", "IBN", std::move(host), port, HostSource::kFlag};
}

TEST(BinkdNodes, LinesWriteHostsPortsAndDomain) {
  EXPECT_EQ(BinkdNodeLine({21, 1, 100, 0}, "fsxnet", {Binkp("net1.fsxnet.nz")}), "node 21:1/100@fsxnet net1.fsxnet.nz -");
  // The repeated a.org:24555 is dropped, and b.org, on the default port, stands without one.
  EXPECT_EQ(BinkdNodeLine({2, 5020, 1, 0}, "", {Binkp("a.org", 24555), Binkp("b.org"), Binkp("a.org", 24555)}),
            "node 2:5020/1 a.org:24555;b.org -");
  EXPECT_EQ(BinkdNodeLine({2, 5020, 1, 3}, "", {Binkp(""), Endpoint{"telnet", "ITN", "t.org", 23, HostSource::kFlag}}),
            "node 2:5020/1.3 * -");
  // A host that could not stand in the table is left to the DNS name.
  EXPECT_EQ(BinkdNodeLine({2, 5020, 1, 0}, "", {Binkp("a:b:c"), Binkp("x y"), Binkp("[2001:db8::1]", 24555)}),
            "node 2:5020/1 *;[2001:db8::1]:24555 -");
}

TEST(BinkdNodes, ParseTakesTheGrammarAndRefusesTheRest) {
  auto n = ParseBinkdNode("node 2:5020/1.3@fidonet -nr -md a.org:24555;*;b.org pass i c:/out -");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->address, (FidoAddress{2, 5020, 1, 3}));
  EXPECT_EQ(n->domain, "fidonet");
  EXPECT_EQ(n->options, (std::vector<std::string>{"-nr", "-md"}));
  EXPECT_EQ(n->hosts, (std::vector<BinkdHost>{{"a.org", 24555}, {"*", 0}, {"b.org", 0}}));
  EXPECT_EQ(n->password, "pass");
  EXPECT_EQ(n->flavour, "i");
  EXPECT_EQ(n->obox, "c:/out");
  EXPECT_EQ(n->ibox, "");
  // Tabs separate words too, and the "-" here is the hosts field, not an option.
  auto bare = ParseBinkdNode("node\t5020/1\t-");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->has_zone);
  EXPECT_TRUE(bare->hosts.empty());
  EXPECT_TRUE(ParseBinkdNode("node 1"));
  // The last one has six fields after the address, one more than the grammar gives.
  for (const char* bad : {"", "node", "nodes 1:1/1 a -", "node 1:1 a -", "node x:1/1", "node 1:1/1 a:0 -",
                          "node 1:1/1 a:65536 -", "node 1:1/1 a;;b -", "node 1:1/1@ a", "node 1:1/1 a - b c d e"})
    EXPECT_FALSE(ParseBinkdNode(bad)) << bad;
}

TEST(BinkdNodes, WrittenLinesReadBack) {
  // The endpoint without a host comes back as "*", and the default port, left out of the line, as
  // 0.
  const std::vector<Endpoint> e = {Binkp("a.org", 24555), Binkp(""), Binkp("10.1.2.3")};
  auto n = ParseBinkdNode(BinkdNodeLine({3, 712, 848, 0}, "fidonet", e));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->address, (FidoAddress{3, 712, 848, 0}));
  EXPECT_EQ(n->hosts, (std::vector<BinkdHost>{{"a.org", 24555}, {"*", 0}, {"10.1.2.3", 0}}));
  EXPECT_EQ(n->password, "");
}

}  // namespace
}  // namespace formats
