/*
 * Writes and reads binkd's "node" statement. BinkdNodeLine turns an address and its IBN endpoints
 * into text; ParseBinkdNode splits a line into words and hands the second to ParseAddress and the
 * hosts field to ParseHosts. Both fill the caller's objects piece by piece and can fail halfway,
 * so ParseBinkdNode gives its BinkdNode out only when everything was read.
 */
#include "formats/binkd_nodes.h"

namespace formats {

namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    // Blanks at the end of the line leave end equal to at, and no empty word is stored.
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// A number of up to five digits from lo to hi into *out.
bool Number(std::string_view s, long lo, long hi, uint16_t* out) {
  // Five digits keep v at 99999 or less, so it cannot overflow; the range check then comes before
  // the cast to 16 bits, which would turn 65536 into 0.
  if (s.empty() || s.size() > 5) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  *out = static_cast<uint16_t>(v);
  return true;
}

bool ParseAddress(std::string_view text, BinkdNode* n) {
  // The domain is cut off first, or the dot of one like "fido.net" would be taken for the start of
  // a point.
  if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
    n->domain = std::string(text.substr(at + 1));
    if (n->domain.empty()) return false;
    text = text.substr(0, at);
  }
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    if (!Number(text.substr(0, colon), 1, 65535, &n->address.zone)) return false;
    n->has_zone = true;
    text.remove_prefix(colon + 1);
  }
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    if (!Number(text.substr(0, slash), 0, 65535, &n->address.net)) return false;
    n->has_net = true;
    text.remove_prefix(slash + 1);
  } else if (n->has_zone) {
    // A zone needs a net: "1:1" is refused, while "5020/1" and a bare "1" pass.
    return false;
  }
  if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
    if (!Number(text.substr(dot + 1), 0, 65535, &n->address.point)) return false;
    text = text.substr(0, dot);
  }
  return Number(text, 0, 65535, &n->address.node);
}

bool ParseHosts(std::string_view text, std::vector<BinkdHost>* hosts) {
  while (true) {
    const std::size_t semi = text.find(';');
    std::string_view one = text.substr(0, semi);
    BinkdHost h;
    const std::size_t colon = one.rfind(':');
    const bool bracket = !one.empty() && one.front() == '[';
    // In a bracketed host only a colon right after the "]" starts a port: "[2001:db8::1]" has its
    // last colon inside the address and keeps port 0.
    if (colon != std::string_view::npos && (!bracket || one[colon - 1] == ']')) {
      if (!Number(one.substr(colon + 1), 1, 65535, &h.port)) return false;
      one = one.substr(0, colon);
    }
    if (one.empty()) return false;
    h.host = std::string(one);
    hosts->push_back(std::move(h));
    if (semi == std::string_view::npos) return true;
    text.remove_prefix(semi + 1);
  }
}

// A host binkd takes as written: a host name, an IPv4 address or an IPv6
// address in brackets.
bool StandsInTable(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    return host.substr(1, host.size() - 2).find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
  return IsHostName(host);
}

}  // namespace

std::string BinkdNodeLine(const FidoAddress& address, std::string_view domain, const std::vector<Endpoint>& endpoints) {
  std::string line = "node " + FidoAddressText(address);
  if (!domain.empty()) line += "@" + std::string(domain);
  std::vector<std::string> hosts;
  for (const Endpoint& e : endpoints) {
    if (e.flag != "IBN") continue;
    std::string h = StandsInTable(e.host) ? e.host : "*";
    if (e.port != kBinkpPort) h += ":" + std::to_string(e.port);
    bool seen = false;
    // Compared with the port, so a.org and a.org:24555 both stay, while several "*" on the same
    // port become one.
    for (const std::string& s : hosts) seen = seen || s == h;
    if (!seen) hosts.push_back(std::move(h));
  }
  line += ' ';
  for (std::size_t i = 0; i < hosts.size(); ++i) line += (i ? ";" : "") + hosts[i];
  return line + " -";
}

std::optional<BinkdNode> ParseBinkdNode(std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  if (words.size() < 2 || words[0] != "node") return std::nullopt;
  BinkdNode n;
  if (!ParseAddress(words[1], &n)) return std::nullopt;
  std::size_t i = 2;
  // A lone "-" is no option but an empty hosts field, and ends the run.
  for (; i < words.size() && words[i].size() > 1 && words[i][0] == '-'; ++i) n.options.emplace_back(words[i]);
  std::string_view fields[5];
  const std::size_t count = words.size() - i;
  // Checked before the copy, which would run past the array otherwise; fields not given stay
  // empty.
  if (count > 5) return std::nullopt;
  for (std::size_t k = 0; k < count; ++k) fields[k] = words[i + k];
  if (count >= 1) {
    n.has_hosts = true;
    if (fields[0] != "-" && !ParseHosts(fields[0], &n.hosts)) return std::nullopt;
  }
  if (fields[1] != "-") n.password = std::string(fields[1]);
  n.flavour = std::string(fields[2]);
  if (fields[3] != "-") n.obox = std::string(fields[3]);
  if (fields[4] != "-") n.ibox = std::string(fields[4]);
  return n;
}

}  // namespace formats
