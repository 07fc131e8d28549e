// nodelookup's options on a whole nodelist read without an index: the
// Internet endpoints of its entries (--connect), binkd's node table
// (--binkd), the sysop-name list FIDOUSER.LST (--userlist) and the check of
// the list against FTS-5000 (--lint).
#ifndef NODELOOKUP_INTERNET_H_
#define NODELOOKUP_INTERNET_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/endpoints.h"
#include "formats/nodelist.h"
#include "formats/pointlist.h"
#include "nodelookup/options.h"
#include "platform/fatal.h"

namespace nodelookup {

// The entry type of a point (beside formats::EntryType's codes).
using formats::kPointEntry;

// The kind as the answers name it (answer.h's KindName).
std::string EntryKind(uint8_t type);

// One entry of a list: its address, kind, line and parsed fields.
struct ListEntry {
  formats::FidoAddress address;
  uint8_t type = 0;  // formats::EntryType, or kPointEntry (a point's Pvt, Hold or Down their own)
  int64_t line = 0;  // 1-based
  formats::NodelistLine fields;
  std::vector<formats::NodelistFlag> flags;
};

// Every entry of a list's bytes, in the list's order: the lines that are
// entries by the walk of formats/nodelist.h, and Point lines under the node
// above them (formats::MergePoints without pointlists).
std::vector<ListEntry> ListEntries(std::string_view list);
// The same of entries merged with pointlists, each with its fields and flags.
std::vector<ListEntry> ListEntries(std::span<const formats::ListedEntry> entries);

// The entries an option shows: those the address operands name (all where
// none is given); a node's address names the node alone, a point's the
// point, a net or a zone every entry in it, points too.
bool Selected(const ListEntry& e, const std::vector<std::string>& operands);

// The lines of --binkd: one per address with a binkp endpoint, Down
// entries left out, in the list's order.
std::vector<std::string> BinkdLines(std::span<const ListEntry> entries, std::string_view domain,
                                    std::string_view dns_root);

// The records of --userlist: every entry but the Down ones.
std::string UserListBytes(std::span<const ListEntry> entries);

// The runs of the four options over options.nodelist.
platform::RunEnd RunConnect(const Options& options);
platform::RunEnd RunBinkd(const Options& options);
platform::RunEnd RunUserList(const Options& options);
platform::RunEnd RunLint(const Options& options);

}  // namespace nodelookup

#endif  // NODELOOKUP_INTERNET_H_
