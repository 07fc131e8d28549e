/*
 * Cuts one branch out of a list as text with its own header and CRC, checks such text when it
 * comes back, and puts its lines in place of the old branch. WalkList steps through the lines and
 * hands each one, with the running zone, region, net and hub, to a visitor; FindBranch uses it to
 * get a byte range, ReadSegment to judge the structure. MakeSegment and MergeSegment then work on
 * byte ranges alone, so a Branch must be used with the very list it was found in.
 */
#include "formats/nodelist_segment.h"

#include <cstdio>

#include "formats/nodelist.h"
#include "formats/nodelist_crc.h"

namespace formats {
namespace {

// The entry type that opens a branch of the tier.
uint8_t OpeningType(Tier t) {
  switch (t) {
    case Tier::kZone:
      return kZoneEntry;
    case Tier::kRegion:
      return kRegionEntry;
    case Tier::kNet:
      return kHostEntry;
    case Tier::kHub:
      return kHubEntry;
  }
  return kZoneEntry;
}

// One line of a list in the in-memory form, walked.
struct WalkedLine {
  std::size_t begin = 0, end = 0;  // its bytes, CR LF included
  uint8_t type = kNotAnEntry;      // its keyword's entry type; kNotAnEntry for a comment
  bool walked = false;             // its number was good and the walk took it
};

// Calls visit(const WalkedLine&, const NodelistWalk&) for each line of list;
// visit gives false to stop.
template <typename Visit>
void WalkList(std::string_view list, Visit&& visit) {
  NodelistWalk walk;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t lf = list.find('\n', pos);
    WalkedLine w;
    w.begin = pos;
    w.end = lf == std::string_view::npos ? list.size() : lf + 1;
    std::string_view line = list.substr(pos, w.end - pos);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (!IsCommentLine(line)) {
      const ScanFields f = SplitScanFields(line.substr(0, kNodelistLineKept));
      w.type = KeywordEntryType(f.keyword);
      // The type stays set even when the walk refuses the number, so "Zone,x" cannot open a branch
      // but still ends one.
      w.walked = WalkLine(walk, w.type, f.number);
    }
    if (!visit(static_cast<const WalkedLine&>(w), static_cast<const NodelistWalk&>(walk))) return;
    pos = w.end;
  }
}

bool Matches(const BranchAddress& a, const WalkedLine& w, const NodelistWalk& walk) {
  // The walk has already taken this line, so its numbers are the line's own. The type test is
  // needed as well: after "Zone,1" the walk has region 1 and net 1, yet 1:1 must not match the
  // zone's line.
  if (!w.walked || w.type != OpeningType(a.tier) || walk.zone_number != a.zone) return false;
  switch (a.tier) {
    case Tier::kZone:
      return true;
    case Tier::kRegion:
      return walk.region == a.net;
    case Tier::kNet:
      return walk.net == a.net;
    case Tier::kHub:
      return walk.net == a.net && walk.hub == a.node;
  }
  return false;
}

// A number of 1 to 32767 (0 too where zero is true), digits only.
bool ReadNumber(std::string_view text, bool zero, uint16_t* out) {
  // At most five digits keep n within 99999, so the sum cannot overflow an int; 32768 is turned
  // down by the range test further on.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  int n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  if (n > 32767 || (n == 0 && !zero)) return false;
  *out = static_cast<uint16_t>(n);
  return true;
}

// The branch address in a segment's header: its first blank-separated word
// that is one.
std::optional<BranchAddress> HeaderAddress(std::string_view header) {
  std::size_t pos = 0;
  while (pos < header.size()) {
    while (pos < header.size() && header[pos] == ' ') ++pos;
    std::size_t end = header.find(' ', pos);
    if (end == std::string_view::npos) end = header.size();
    // In "Net 1:100 -- Day number 003 : 12345" the word 1:100 is taken. A lone ":" is no address,
    // having no zone number before it.
    if (std::optional<BranchAddress> a = ParseBranchAddress(header.substr(pos, end - pos))) return a;
    pos = end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<BranchAddress> ParseBranchAddress(std::string_view text) {
  BranchAddress a;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !ReadNumber(text.substr(0, colon), false, &a.zone)) return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  if (rest.empty()) return a;  // a zone
  const std::size_t slash = rest.find('/');
  // With no slash the count is npos and substr takes all of rest. "2:24/" passes here with 24 and
  // fails later on its empty node.
  if (!ReadNumber(rest.substr(0, slash), false, &a.net)) return std::nullopt;
  if (slash == std::string_view::npos) {
    a.tier = Tier::kRegion;
    a.region_or_net = true;
    return a;
  }
  if (!ReadNumber(rest.substr(slash + 1), true, &a.node)) return std::nullopt;
  a.tier = a.node == 0 ? Tier::kNet : Tier::kHub;
  return a;
}

std::string BranchName(const BranchAddress& a) {
  const std::string z = std::to_string(a.zone), n = std::to_string(a.net);
  switch (a.tier) {
    case Tier::kZone:
      return "Zone " + z;
    case Tier::kRegion:
      return (a.region_or_net ? "Region or Net " : "Region ") + z + ":" + n;
    case Tier::kNet:
      return "Net " + z + ":" + n;
    case Tier::kHub:
      return "Hub " + z + ":" + n + "/" + std::to_string(a.node);
  }
  return "";
}

std::optional<Branch> FindBranch(std::string_view list, const BranchAddress& address) {
  // Both copies have the flag cleared, so the recursion goes one level deep and the address
  // returned has a definite tier.
  if (address.region_or_net) {
    BranchAddress region = address, net = address;
    region.region_or_net = net.region_or_net = false;
    net.tier = Tier::kNet;
    if (std::optional<Branch> b = FindBranch(list, region)) return b;
    return FindBranch(list, net);
  }
  Branch b;
  b.address = address;
  bool found = false;
  std::size_t line = 0;
  // The codes must rise from Zone through Region and Host to Hub, with nodes and comments above
  // them: a line with a code at or below opening closes the branch, and the others are taken in.
  const uint8_t opening = OpeningType(address.tier);
  WalkList(list, [&](const WalkedLine& w, const NodelistWalk& walk) {
    ++line;
    if (!found) {
      if (line == 1 || !Matches(address, w, walk)) return true;
      found = true;
      b.begin = w.begin;
      b.first_line = line;
    } else if (w.type <= opening) {
      return false;
    }
    // The closing line returns before this, so end stays at its first byte, and a comment just
    // above it belongs to the branch.
    b.end = w.end;
    ++b.lines;
    return true;
  });
  if (!found) return std::nullopt;
  return b;
}

std::string MakeSegment(std::string_view list, const Branch& branch, int day) {
  const std::string_view body = list.substr(branch.begin, branch.end - branch.begin);
  std::string header = ";A Nodelist segment for " + BranchName(branch.address);
  if (day > 0) {
    char text[32];
    std::snprintf(text, sizeof text, " -- Day number %03d", day);
    header += text;
  }
  header += " : " + CrcText(Crc16Update(0, body)) + "\r\n";
  return header + std::string(body);
}

Segment ReadSegment(std::string_view segment) {
  Segment s;
  const std::size_t lf = segment.find('\n');
  if (lf == std::string_view::npos) {
    s.fault = "it is empty";
    return s;
  }
  const std::string_view header = FirstLine(segment);
  // A view into the caller's text, so the Segment must not outlive that text.
  s.body = segment.substr(lf + 1);
  const std::optional<uint16_t> crc = HeaderCrc(header);
  if (!crc) {
    s.fault = "its first line carries no CRC";
    return s;
  }
  if (*crc != Crc16Update(0, s.body)) {
    s.fault = "its CRC is " + CrcText(Crc16Update(0, s.body)) + ", its first line says " + CrcText(*crc);
    return s;
  }
  const std::optional<BranchAddress> named = HeaderAddress(header);
  bool first = true;
  WalkList(s.body, [&](const WalkedLine& w, const NodelistWalk& walk) {
    if (first) {
      first = false;
      // A comment is never walked, so one standing right after the header is refused here too.
      if (!w.walked || w.type > kHubEntry) {
        s.fault = "its second line is no Zone, Region, Host or Hub entry";
        return false;
      }
      BranchAddress& a = s.address;
      if (w.type == kZoneEntry) {  // a zone's line names it whole
        a.tier = Tier::kZone;
        a.zone = walk.zone_number;
        return true;
      }
      // Entries below a zone do not state their zone, so the header has to supply it; an address
      // such as "2:" gives no net to compare.
      if (!named || named->tier == Tier::kZone) {
        s.fault = "its first line names no branch (such as Net 2:240)";
        return false;
      }
      a = *named;
      a.region_or_net = false;
      // "1:100" in a header leaves region or net open; the entry's keyword settles it.
      a.tier = w.type == kRegionEntry ? Tier::kRegion : w.type == kHostEntry ? Tier::kNet : Tier::kHub;
      const uint16_t number = w.type == kHubEntry ? walk.hub : walk.net;
      const uint16_t want = a.tier == Tier::kHub ? a.node : a.net;
      // The walk starts empty here, so a Hub line is checked by its hub number only and its net is
      // taken from the header. The tier test catches Host,100 under 1:100/5, where the net numbers
      // agree.
      if (number != want || (a.tier == Tier::kHub) != (named->tier == Tier::kHub)) {
        s.fault = "its first entry is not the one of " + BranchName(*named);
        return false;
      }
      return true;
    }
    if (w.type <= OpeningType(s.address.tier)) {
      s.fault = "it holds more than one branch (a line of the same or a higher tier follows its first entry)";
      return false;
    }
    return true;
  });
  // If first is still true, the visitor never ran: the body is empty.
  if (first && s.fault.empty()) s.fault = "it holds no lines after its first";
  return s;
}

std::string WithHeaderCrc(std::string_view first_line, uint16_t crc) {
  // Without this test a line ending in "Day number 003" would have its day overwritten.
  if (!HeaderCrc(first_line)) return std::string(first_line);
  std::size_t end = first_line.size();
  while (end > 0 && (first_line[end - 1] == ' ' || first_line[end - 1] == '\t')) --end;
  std::size_t begin = end;
  while (begin > 0 && first_line[begin - 1] >= '0' && first_line[begin - 1] <= '9') --begin;
  return std::string(first_line.substr(0, begin)) + CrcText(crc) + std::string(first_line.substr(end));
}

std::string MergeSegment(std::string_view list, const Branch& branch, std::string_view body) {
  const std::size_t lf = list.find('\n');
  const std::size_t rest = lf == std::string_view::npos ? list.size() : lf + 1;
  std::string merged;
  merged.reserve(list.size() + body.size());
  // begin must not lie before rest, or the unsigned subtraction would wrap.
  merged.append(list.substr(rest, branch.begin - rest));
  merged.append(body);
  merged.append(list.substr(branch.end));
  return WithHeaderCrc(FirstLine(list), Crc16Update(0, merged)) + "\r\n" + merged;
}

}  // namespace formats
