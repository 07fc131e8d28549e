#include "platform/cmdline.h"

#include "platform/text.h"

namespace platform {

std::string Quoted(std::string_view arg) { return "\"" + EscapeInput(arg) + "\""; }

std::string RefusalLine(std::string_view program, std::string_view why) {
  return std::string(program) + ": " + std::string(why);
}

bool IsOption(std::string_view arg, std::string_view name) {
  return arg == name || (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=');
}

bool TakeOptionValue(std::span<const char* const> args, std::size_t* i, std::string_view name,
                     std::string_view* value) {
  std::string_view arg = args[*i];
  if (arg.size() > name.size()) {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  if (*i + 1 == args.size()) return false;
  *value = args[++*i];
  return true;
}

std::string HelpLine(std::string_view names, std::size_t width, std::string_view help) {
  return "  " + PadRight(names, width) + "  " + std::string(help) + "\n";
}

std::string VersionText(std::string_view program, std::string_view title, std::string_view version) {
  return std::string(program) + " (" + std::string(title) + ") " + std::string(version);
}

}  // namespace platform
