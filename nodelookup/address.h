// The addresses nodelookup takes are the nodelist tools' own
// (formats/address.h).
#ifndef NODELOOKUP_ADDRESS_H_
#define NODELOOKUP_ADDRESS_H_

#include "formats/address.h"

namespace nodelookup {

using formats::Address;
using formats::FormatAddress;
using formats::NodeAddress;
using formats::ParseAddress;

}  // namespace nodelookup

#endif  // NODELOOKUP_ADDRESS_H_
