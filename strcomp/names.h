// The identifier a header's name gives, found without building the name in
// upper case first: the name as written, upper-cased byte by byte as
// platform::UpperCase does, looked up in a fixed table of the identifiers'
// names. The same row formats::FindIdentifier gives for the upper-cased name.
#ifndef STRCOMP_NAMES_H_
#define STRCOMP_NAMES_H_

#include <string_view>

namespace strcomp {

// The row of the identifier table whose name is text upper-cased, or 0 when
// none is.
int FindIdentifierAsWritten(std::string_view text);

}  // namespace strcomp

#endif  // STRCOMP_NAMES_H_
