// What the tools' command-line parsers share: an argument quoted in a
// message, the line that says what was refused, options that take a value
// as "--name VALUE" or "--name=VALUE", and the lines of a help text and the
// version line.
#ifndef PLATFORM_CMDLINE_H_
#define PLATFORM_CMDLINE_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// arg in double quotes, escaped as input quoted in a message (text.h).
std::string Quoted(std::string_view arg);

// "program: why".
std::string RefusalLine(std::string_view program, std::string_view why);

// Whether arg is the option name, alone or as "name=VALUE".
bool IsOption(std::string_view arg, std::string_view name);

// The value of the option name that args[*i] is (IsOption holds): what
// follows "=", or else the next argument, *i then moved onto it. false when
// there is no next argument.
bool TakeOptionValue(std::span<const char* const> args, std::size_t* i, std::string_view name,
                     std::string_view* value);

// An option's line in a help text: "  NAMES  help\n", names padded to width.
std::string HelpLine(std::string_view names, std::size_t width, std::string_view help);

// The line --version shows: "program (title) version".
std::string VersionText(std::string_view program, std::string_view title, std::string_view version);

}  // namespace platform

#endif  // PLATFORM_CMDLINE_H_
