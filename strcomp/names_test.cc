#include "strcomp/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/string_ids.h"
#include "platform/text.h"

namespace strcomp {
namespace {

// What the table lookup of the upper-cased name gives, the rule the fast
// lookup must keep.
int ByTheRule(std::string_view text) { return formats::FindIdentifier(platform::UpperCase(text)); }

// Every name of the table, as written and changed in the ways a sysop's
// file changes it, found (or not) as the upper-cased name is; looked at in
// place (room after the name) and with the name at the very end of memory.
TEST(FindIdentifierAsWritten, GivesTheRowTheUpperCasedNameGives) {
  std::vector<std::string> texts = {"", "A", "*", "!", std::string(39, 'A'), std::string(40, 'A'),
                                    std::string(300, 'z'), std::string("CHAT\0BELL", 9), "CHAT_BELL\x80",
                                    "\x84" "CHAT_BELL", "chat_bell\xE9", "CHAT_BEL\xCC"};
  for (int pos = 1; pos <= formats::kIdentifierCount; ++pos) {
    const std::string name(formats::IdentifierAt(pos).name);
    std::string lower = name, mixed = name;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (name[i] >= 'A' && name[i] <= 'Z') lower[i] = static_cast<char>(name[i] + 32);
      if (i % 2 == 1) mixed[i] = lower[i];
    }
    texts.insert(texts.end(), {name, lower, mixed, name.substr(1), name.substr(0, name.size() - 1), name + "_",
                               "_" + name, name + " ", name + std::string(1, '\0')});
    for (std::size_t i = 0; i < name.size(); i += 5) {  // one byte changed
      std::string changed = name;
      changed[i] = changed[i] == 'X' ? 'Y' : 'X';
      texts.push_back(changed);
      changed[i] = static_cast<char>(name[i] | 0x80);
      texts.push_back(changed);
    }
  }
  int found = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(platform::EscapeInput(text));
    const int want = ByTheRule(text);
    found += want != 0;
    std::string room = text + std::string(64, '\x7F');
    EXPECT_EQ(FindIdentifierAsWritten(text), want);
    EXPECT_EQ(FindIdentifierAsWritten(std::string_view(room.data(), text.size()), room.data() + room.size()), want);
    // At the end of its memory: no byte past it may be looked at.
    std::vector<char> exact(text.begin(), text.end());
    EXPECT_EQ(FindIdentifierAsWritten(std::string_view(exact.data(), exact.size()), exact.data() + exact.size()), want);
  }
  EXPECT_EQ(found, 3 * formats::kIdentifierCount);  // as written, lower case and mixed
}

}  // namespace
}  // namespace strcomp
