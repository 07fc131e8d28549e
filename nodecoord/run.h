// nodecoord's run from its command line to its exit code: the inputs read
// whole and brought into the in-memory form (lines ended CR LF, no Ctrl-Z),
// the job done, and its one output written whole through a replacing
// output under the name given or the job's default name.
#ifndef NODECOORD_RUN_H_
#define NODECOORD_RUN_H_

#include <string>
#include <string_view>

#include "formats/nodelist_segment.h"
#include "platform/fatal.h"

namespace nodecoord {

// The default names: the difference file from a list to new_list (NODEDIFF.nnn
// for NODELIST.nnn, BASE.Dnn for BASE.nnn, in the letter case of the base
// name, beside it), the segment of address cut from list on day
// (ZONEz.nnn, REGIONr.nnn, NETn.nnn, HUBn-f.nnn beside the list, nnn the
// day, or the list's own extension where the day is 0). "" when new_list
// is not named BASE.nnn.
std::string DefaultDiffName(std::string_view new_list);
std::string DefaultSegmentName(std::string_view list, const formats::BranchAddress& address, int day);

platform::RunEnd RunNodecoord(int argc, char** argv);

}  // namespace nodecoord

#endif  // NODECOORD_RUN_H_
