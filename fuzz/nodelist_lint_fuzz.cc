// Fuzz target: the lint of a whole nodelist (formats/nodelist_lint.h) and
// the reader of FIDOUSER.LST records (formats/fidouser.h). The input is a
// list: its problems come in line order, on lines it has; the input read as
// a FIDOUSER.LST is searched by halving without fault, and the list made of
// its sysops' names finds each of them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/fidouser.h"
#include "formats/nodelist.h"
#include "formats/nodelist_lint.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<formats::LintProblem> problems = formats::LintNodelist("NODELIST.233", input);
  int64_t lines = 1;
  for (char c : input) lines += c == '\n' || c == '\r';
  int64_t last = 0;
  for (const formats::LintProblem& p : problems) {
    FUZZ_CHECK(p.line >= last && p.line >= 1 && p.line <= lines && !p.message.empty());
    last = p.line;
  }

  // The input as a user list: whatever it holds, the search ends.
  (void)formats::FindUser(input, "Keller, Kim");
  for (std::size_t at = 0; at + formats::kUserRecordSize <= input.size(); at += formats::kUserRecordSize)
    (void)formats::ReadUserRecord(input.substr(at, formats::kUserRecordSize));

  // The sysop field of each line, turned, found in the list made of them.
  std::vector<formats::UserEntry> users;
  uint16_t node = 1;
  for (std::size_t pos = 0; pos < input.size() && users.size() < 200;) {
    std::size_t end = input.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = input.size();
    const std::string name = formats::TurnedName(formats::SplitNodelistLine(input.substr(pos, end - pos)).sysop);
    if (!name.empty() && name.find_first_of("\r\n") == std::string::npos) users.push_back({name, {1, 1, node++, 0}});
    pos = end + 1;
  }
  const std::string file = formats::UserList(users);
  FUZZ_CHECK(file.size() == users.size() * formats::kUserRecordSize);
  for (const formats::UserEntry& u : users) {
    const std::vector<std::string> found = formats::FindUser(file, u.name);
    bool here = false;
    for (const std::string& a : found) here = here || a == formats::FidoAddressText(u.address);
    FUZZ_CHECK(here);
  }
  return 0;
}
