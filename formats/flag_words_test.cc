/*
 * Runs FlagWords over table names, number and time patterns, the gateway form, and near misses
 * that must give an empty string.
 */
#include "formats/flag_words.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

TEST(FlagWords, NamesAndForms) {
  struct Case {
    const char* flag;
    const char* words;
  } cases[] = {
      {"CM", "continuous mail"},
      {"ibn", "binkp"},  // any letter case
      {"V34", "ITU-T V.34 modem, 28800 bps"},
      {"XA", "file and update requests, Bark and WaZOO"},
      {"#02", "mail hour at 02:00 UTC"},
      {"!09", "mail hour at 09:00 UTC"},
      {"TAX", "online 00:00 to 23:00 UTC"},
      {"Tbc", "online 01:30 to 02:30 UTC"},
      {"GUUCP", "gateway"},
      {"#2", ""},    // two digits or none
      {"TZZ", ""},   // no time letters
      {"FOO", ""},
      {"", ""},
  };
  // FlagWords returns a std::string, so the comparison is by content and not by pointer; the flag
  // is printed when a case fails.
  for (const Case& c : cases) EXPECT_EQ(FlagWords(c.flag), c.words) << c.flag;
}

}  // namespace
}  // namespace formats
