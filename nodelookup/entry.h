// What nodelookup reads of the nodelist beside an index record: the line at
// the record's offset, and the phone number KELMORN costs. The line's fields
// are split by formats/nodelist.h.
#ifndef NODELOOKUP_ENTRY_H_
#define NODELOOKUP_ENTRY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/nodelist.h"
#include "platform/dosfile.h"

namespace nodelookup {

// The phone number KELMORN costs: the sixth field of the line's first 255
// characters, read only when a comma follows it, trimmed.
std::string CostedPhone(std::string_view line);

// The line that starts at offset in the open nodelist, without its line end
// (it ends at a carriage return, a line feed or a Ctrl-Z); at most 4096
// bytes. False when the read fails or the offset lies past the end.
bool ReadLineAt(const platform::DosFile& nodelist, int64_t offset, std::string* line);

}  // namespace nodelookup

#endif  // NODELOOKUP_ENTRY_H_
