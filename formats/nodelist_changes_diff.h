// What changed from a nodelist to the list a difference file made of it,
// told from the difference file's commands: the same report as
// formats::CompareNodelists of the two lists, without walking the new list
// or sorting either. A copied line is the same line in both lists; while
// the walks of the two lists are in one zone and net, a copied entry keeps
// its address, and only the entries dropped and added can differ. One walk
// of the old list with the commands counts each address of one net at a
// time (a table by node number) and keeps the addresses that dropped or
// added lines touch; a stretch of drops and adds is taken in step (added
// lines while they fall in the old walk's net, dropped ones up to a branch
// line), so that a Host line rewritten in place or a net moved stays exact.
// The first entry of an address in either list is the one compared. It
// gives up, and the full comparison is to be made, where a copied entry
// would take another zone or net in the new list, where one net's entries
// stand in two places of the old list, where an added entry of another net
// than the old walk's may meet a copied one, where a list starts with a
// UTF-8 byte order mark, or where the report's lines of duplicates are
// wanted and either list holds an address twice. Both texts in the
// in-memory form of formats/nodediff.h. Documented in docs/nodelist.md.
#ifndef FORMATS_NODELIST_CHANGES_DIFF_H_
#define FORMATS_NODELIST_CHANGES_DIFF_H_

#include <optional>
#include <string_view>
#include <vector>

#include "formats/nodediff.h"
#include "formats/nodelist_changes.h"

namespace formats {

// The changes from old_list to the list that diff's commands (runs, as
// ApplyNodediff applied them without fault) make of it. With
// duplicate_lines false, NodelistChanges::duplicates is left empty (its
// count, duplicate_addresses, is right). None where the full comparison
// is to be made.
std::optional<NodelistChanges> CompareAppliedNodediff(std::string_view old_list, std::string_view diff,
                                                      const std::vector<DiffRun>& runs, bool duplicate_lines);

}  // namespace formats

#endif  // FORMATS_NODELIST_CHANGES_DIFF_H_
