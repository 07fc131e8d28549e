// Line ends found many bytes at a time, for texts of millions of lines:
// the line feeds counted, a number of lines passed over, and the look
// whether every line ends with CR LF. Each gives what a byte-by-byte look
// gives.
#ifndef PLATFORM_LINEENDS_H_
#define PLATFORM_LINEENDS_H_

#include <cstddef>
#include <string_view>

namespace platform {

// The number of LF bytes in text.
std::size_t CountLineFeeds(std::string_view text);

// The position just past the n-th LF of text (0 for n == 0), or npos when
// text holds fewer than n.
std::size_t PassLineFeeds(std::string_view text, std::size_t n);

// True when every line of text ends with CR LF and no CR or LF stands
// alone: text is empty, or ends with LF, starts with no LF, and has a CR
// exactly before each LF.
bool EveryLineEndsCrLf(std::string_view text);

// The length of text before its first stop byte (all of it when there is
// none), and in *every_crlf whether every line of that part ends with CR LF
// as EveryLineEndsCrLf tells it: the two in one look through the text.
std::size_t CrLfLinesBefore(std::string_view text, char stop, bool* every_crlf);

}  // namespace platform

#endif  // PLATFORM_LINEENDS_H_
