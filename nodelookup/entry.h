// The fields of a nodelist line that nodelookup shows beside an index
// record: fields are separated by commas, the first two are the keyword and
// the number, then system, location, sysop, phone and speed; everything after
// the seventh comma is the flags. Underscores stand for blanks in the
// system, location and sysop names.
#ifndef NODELOOKUP_ENTRY_H_
#define NODELOOKUP_ENTRY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dosfile.h"

namespace nodelookup {

struct EntryFields {
  std::string keyword;
  std::string number;
  std::string system;
  std::string location;
  std::string sysop;
  std::string phone;
  std::string speed;
  std::string flags;
};

EntryFields SplitEntryLine(std::string_view line);

// The phone number KELMORN costs: the sixth field of the line's first 255
// characters, read only when a comma follows it, trimmed.
std::string CostedPhone(std::string_view line);

// The line that starts at offset in the open nodelist, without its line end
// (it ends at a carriage return, a line feed or a Ctrl-Z); at most 4096
// bytes. False when the read fails or the offset lies past the end.
bool ReadLineAt(const platform::DosFile& nodelist, int64_t offset, std::string* line);

}  // namespace nodelookup

#endif  // NODELOOKUP_ENTRY_H_
