// Fuzz target: binkd's node statement (formats/binkd_nodes.h). Each input
// line is read by the grammar; a line taken is written again from what was
// read and must read back the same; and each line taken as a nodelist
// entry gives endpoints whose node line always reads back.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/binkd_nodes.h"
#include "fuzz/fuzz_support.h"

namespace {

void CheckStatement(std::string_view line) {
  const std::optional<formats::BinkdNode> n = formats::ParseBinkdNode(line);
  if (!n) return;
  std::string again = "node " + formats::FidoAddressText(n->address);
  if (!n->has_zone) again = "node " + (n->has_net ? std::to_string(n->address.net) + "/" : "") +
                            std::to_string(n->address.node) +
                            (n->address.point ? "." + std::to_string(n->address.point) : "");
  if (!n->domain.empty()) again += "@" + n->domain;
  const std::optional<formats::BinkdNode> m = formats::ParseBinkdNode(again);
  FUZZ_CHECK(m && m->address == n->address && m->domain == n->domain);
  for (const formats::BinkdHost& h : n->hosts) FUZZ_CHECK(!h.host.empty() && h.host.find(';') == std::string::npos);
}

void CheckWritten(std::string_view line) {
  const formats::NodelistLine f = formats::SplitNodelistLine(line);
  const formats::FidoAddress address{21, 1, 100, 0};
  std::vector<formats::Endpoint> endpoints = formats::EntryEndpoints(address, f, formats::ParseFlags(f.flags), "");
  const std::string written = formats::BinkdNodeLine(address, "fsxnet", endpoints);
  const std::optional<formats::BinkdNode> n = formats::ParseBinkdNode(written);
  bool binkp = false;
  for (const formats::Endpoint& e : endpoints) binkp = binkp || e.flag == "IBN";
  if (!binkp) return;
  FUZZ_CHECK(n && n->address == address && n->domain == "fsxnet" && !n->hosts.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t pos = 0; pos <= input.size();) {
    std::size_t end = input.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(pos, end - pos);
    CheckStatement(line);
    CheckWritten(line);
    pos = end + 1;
  }
  return 0;
}
