// The deviations of a raw nodelist from FTS-5000, line by line: a line
// over 157 characters, a field over its limit, a node number of 0 or above
// 32767, an unknown keyword, a duplicate address, fewer than seven fields,
// a speed that is no number, a phone of neither the -Unpublished- (or
// Unpublished) nor the digits-and-dashes form, a header whose day differs
// from the file name's, a CRC that does not match. Documented in
// docs/nodelist.md.
#ifndef FORMATS_NODELIST_LINT_H_
#define FORMATS_NODELIST_LINT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

inline constexpr std::size_t kLintLineMax = 157;    // the characters a maintainer keeps a line to
inline constexpr std::size_t kLintFieldMax = 255;   // the characters of any field
inline constexpr std::size_t kLintSysopMax = 36;    // the sysop's name
inline constexpr std::size_t kLintKeywordMax = 32;  // an unknown keyword still taken
inline constexpr int kLintHighestNumber = 32767;

struct LintProblem {
  int64_t line = 0;     // 1-based
  std::string message;  // quoting the list through platform::EscapeInput
};

// Every deviation of the list (its bytes as read; any line ends, a Ctrl-Z
// ending it), in line order. name is the file's name: a three-digit
// extension is the day its header must give.
std::vector<LintProblem> LintNodelist(std::string_view name, std::string_view list);

}  // namespace formats

#endif  // FORMATS_NODELIST_LINT_H_
