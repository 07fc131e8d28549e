// What changed from a nodelist to the list a difference file made of it,
// told from the difference file's commands: the same report as
// formats::CompareNodelists of the two lists, without walking the new list
// or sorting either. Copied lines are the same lines; where no dropped or
// added line is a ZONE, REGION or HOST line (whatever its number), every
// copied line keeps its address and each added line takes the zone and net
// in force where it goes in the old list. One walk of the old list's
// addresses, with the commands, counts each address of one net at a time
// (a table of node numbers) and keeps only the addresses that lines
// dropped or added touch; those are compared as the full comparison does
// (the first entry of an address is the one compared). It gives up, and
// the full comparison is to be made, where a dropped or added line opens a
// branch, where one net's entries stand in two places of the old list, where
// a list starts with a UTF-8 byte order mark, or where the report's lines
// of duplicates are wanted and either list holds an address twice. Both
// texts in the in-memory form of formats/nodediff.h. Documented in
// docs/nodelist.md.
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
