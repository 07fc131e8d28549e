// The zone and net selection of the "/ZONE=" and "/NET=" switches, as the
// scan uses it. The lists, their parsing and the two tests are the formats
// library's (formats/selection.h), which nodelookup --verify shares.
#ifndef KELMORN_SELECT_H_
#define KELMORN_SELECT_H_

#include "formats/selection.h"

namespace kelmorn {

using formats::AddNetItem;
using formats::AddNetSwitch;
using formats::AddZoneItem;
using formats::AddZoneSwitch;
using formats::kMaxNets;
using formats::kMaxZones;
using formats::NetList;
using formats::NetSelected;
using formats::ZoneList;
using formats::ZoneSelected;

}  // namespace kelmorn

#endif  // KELMORN_SELECT_H_
