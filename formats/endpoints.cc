/*
 * Works out the host and port behind each protocol flag of a nodelist entry. EntryEndpoints first
 * settles one fallback host for the whole entry, then walks the flags and lets a flag's own value
 * take precedence. SplitHostPort reads both INA and protocol values, so the two follow the same
 * rules. Nothing is kept between calls.
 */
#include "formats/endpoints.h"

#include <cctype>

#include "platform/text.h"

namespace formats {

namespace {

// Empty text is not a number, so an empty part such as the one in "1..2.3" makes IsIpv4 fail.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A decimal number of up to five digits from lo to hi, or -1.
long Small(std::string_view s, long lo, long hi) {
  // The length is limited before the loop, so v stays at or below 99999 and cannot overflow.
  // Leading zeros count towards the five: "00080" is 80, "000080" is refused.
  if (!AllDigits(s) || s.size() > 5) return -1;
  long v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v >= lo && v <= hi ? v : -1;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The result points into the constant table, so it stays valid after flag is gone.
const InternetProtocol* ProtocolOf(std::string_view flag) {
  for (const InternetProtocol& p : kInternetProtocols)
    if (SameLetters(flag, p.flag)) return &p;
  return nullptr;
}

}  // namespace

std::string FidoAddressText(const FidoAddress& a) {
  std::string s = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) s += "." + std::to_string(a.point);
  return s;
}

std::string_view HostSourceName(HostSource s) {
  switch (s) {
    case HostSource::kFlag: return "flag";
    case HostSource::kIna: return "INA";
    case HostSource::kSystemName: return "system";
    case HostSource::kPhone: return "phone";
    case HostSource::kDnsName: return "dns";
    case HostSource::kNone: break;
  }
  return "none";
}

bool IsIpv4(std::string_view text) {
  int parts = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    // At the last part dot is npos, and substr then takes all that is left.
    const std::string_view part = text.substr(0, dot);
    if (part.size() > 3 || Small(part, 0, 255) < 0) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

bool IsHostName(std::string_view text) {
  if (IsIpv4(text)) return true;
  if (text.size() > 253) return false;
  int labels = 0;
  std::string_view last;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view label = text.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    ++labels;
    last = label;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  // "localhost" fails for its single label, "1.2.3" for its numeric last one.
  return labels >= 2 && !AllDigits(last);
}

std::string PhoneIpv4(std::string_view phone) {
  if (phone.substr(0, 4) != "000-") return "";
  // The prefix has matched, so at least four characters exist and substr(4) cannot throw.
  std::string ip(phone.substr(4));
  for (char& c : ip)
    if (c == '-') c = '.';
  // 000-0-0-0-0 stands for no address at all.
  return IsIpv4(ip) && ip != "0.0.0.0" ? ip : "";
}

std::string DnsName(const FidoAddress& a, std::string_view root) {
  std::string s;
  if (a.point != 0) s = "p" + std::to_string(a.point) + ".";
  s += "f" + std::to_string(a.node) + ".n" + std::to_string(a.net) + ".z" + std::to_string(a.zone) + ".";
  return s + std::string(root);
}

// Both outputs are reset before value is read, so value must not be a view of *host.
void SplitHostPort(std::string_view value, std::string* host, uint16_t* port) {
  *port = 0;
  host->clear();
  if (value.empty()) return;
  // A bare number in range is a port; "99999" falls through and ends up as the host.
  if (long p = Small(value, 1, 65535); p > 0) {
    *port = static_cast<uint16_t>(p);
    return;
  }
  std::size_t colon = std::string_view::npos;
  if (value.front() == '[') {
    const std::size_t close = value.find(']');
    // Colons inside the brackets belong to the address, so only one directly after "]" starts a
    // port. The brackets stay in the host.
    if (close != std::string_view::npos && close + 1 < value.size() && value[close + 1] == ':') colon = close + 1;
  } else if (value.find(':') == value.rfind(':')) {
    // Reached with one colon or none. A bare "2001:db8::1" has several and stays whole, or its
    // last group would be taken for a port.
    colon = value.find(':');
  }
  if (colon != std::string_view::npos) {
    if (long p = Small(value.substr(colon + 1), 1, 65535); p > 0) {
      *port = static_cast<uint16_t>(p);
      *host = std::string(value.substr(0, colon));
      return;
    }
  }
  *host = std::string(value);
}

std::vector<Endpoint> EntryEndpoints(const FidoAddress& address, const NodelistLine& line,
                                     const std::vector<NodelistFlag>& flags, std::string_view dns_root) {
  // The host an endpoint takes when its flag names none.
  std::string fallback;
  HostSource fallback_source = HostSource::kNone;
  for (const NodelistFlag& f : flags) {
    if (f.user || !SameLetters(f.name, "INA") || f.value.empty()) continue;
    uint16_t ignored = 0;
    SplitHostPort(f.value, &fallback, &ignored);
    // A value that is only a port gives no host, so the next INA flag is tried. An INA port is
    // dropped in any case.
    if (fallback.empty()) continue;
    fallback_source = HostSource::kIna;
    break;
  }
  const std::string system = platform::Trim(line.system);
  // Each source from here on is tried only while none has been found, so the order of these blocks
  // is the order of precedence.
  if (fallback_source == HostSource::kNone && IsHostName(system)) {
    fallback = system;
    fallback_source = HostSource::kSystemName;
  }
  if (fallback_source == HostSource::kNone) {
    fallback = PhoneIpv4(platform::TrimView(line.phone));
    if (!fallback.empty()) fallback_source = HostSource::kPhone;
  }
  if (fallback_source == HostSource::kNone && !dns_root.empty()) {
    fallback = DnsName(address, dns_root);
    fallback_source = HostSource::kDnsName;
  }
  std::vector<Endpoint> out;
  for (const NodelistFlag& f : flags) {
    const InternetProtocol* p = f.user ? nullptr : ProtocolOf(f.name);
    if (p == nullptr) continue;
    // The name and flag are views of the constant table, so an endpoint may outlive the flags it
    // came from.
    Endpoint e{p->name, p->flag, "", p->port, HostSource::kFlag};
    uint16_t port = 0;
    SplitHostPort(f.value, &e.host, &port);
    if (port != 0) e.port = port;
    // Only the host falls back; the flag's port is kept. IBN:24555 with INA:a.example.org gives
    // a.example.org at 24555. With no host known the endpoint is still listed, its host empty and
    // its source kNone.
    if (e.host.empty()) {
      e.host = fallback;
      e.source = fallback_source;
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace formats
