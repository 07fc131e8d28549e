/*
 * Words what a Down, Pvt or Hold entry means for its mail; way[0] is the entry itself, so way[1]
 * names the next step.
 */
#include "formats/route.h"

#include "formats/kelmorn_dat.h"

namespace formats {

std::string RouteNote(const NodelistEntry& e, const std::vector<RouteStep>& way) {
  if (e.type == kDownEntry) return "is Down: no mail reaches it";
  if (e.type == kPvtEntry || e.type == kHoldEntry)
    return "is " + std::string(EntryTypeName(e.type)) + ": its mail goes through its " +
           (way.size() > 1 ? way[1].role : "coordinator");
  return "";
}

}  // namespace formats
