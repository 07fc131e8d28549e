// What a nodelist flag means, in words (FTS-5001): "CM" continuous mail,
// "IBN" binkp, "V34" a V.34 modem, "XA" the file requests it takes, and the
// flags with a number or a time in them ("#02" a mail hour, "Txy" the hours
// online). Documented in docs/nodelist.md.
#ifndef FORMATS_FLAG_WORDS_H_
#define FORMATS_FLAG_WORDS_H_

#include <string>
#include <string_view>

namespace formats {

// The words for a flag's name (any letter case); "" for a flag the
// standards do not name.
std::string FlagWords(std::string_view name);

}  // namespace formats

#endif  // FORMATS_FLAG_WORDS_H_
