// The identifier a header's name gives, found without building the name in
// upper case first: the name as written, upper-cased byte by byte as
// platform::UpperCase does, looked up in a fixed table of the identifiers'
// names. The same row formats::FindIdentifier gives for the upper-cased name.
#ifndef STRCOMP_NAMES_H_
#define STRCOMP_NAMES_H_

#include <string_view>

namespace strcomp {

// The row of the identifier table whose name is text upper-cased, or 0 when
// none is. readable_end, when given, is where the memory that holds text
// ends: the name is then looked at 48 bytes at a time in place, past its
// end as far as that, without a copy of it first.
int FindIdentifierAsWritten(std::string_view text, const char* readable_end = nullptr);

}  // namespace strcomp

#endif  // STRCOMP_NAMES_H_
