/*
 * Turns a tool's arguments into options and operands in one pass from left to right, and builds
 * the help block and the message texts. Spell splits an argument, FindOption looks up its row, and
 * ParseArgs checks the row's rules before it keeps the option. Names, values and operands are
 * given as views, not copies, so the text of the arguments and of the table's names must outlive
 * the result.
 */
#include "platform/cmdline.h"

#include <algorithm>

#include "platform/text.h"

namespace platform {

namespace {

const Option* FindOption(std::span<const Option> options, std::string_view name) {
  for (const Option& o : options)
    if (name == o.name || (!o.alias.empty() && name == o.alias)) return &o;
  return nullptr;
}

// The option's name and the value written with it: "--x=V" gives "--x" and
// "V"; an argument without "=" is a name alone.
struct Spelled {
  std::string_view name;
  std::string_view value;
  bool has_value = false;
};

Spelled Spell(std::string_view arg) {
  // Only an argument with two dashes is split; "-h=1" is looked up whole and so does not match
  // "-h".
  if (!arg.starts_with("--")) return {arg, {}, false};
  // The first "=" divides, so "--index=a=b" has the value "a=b".
  std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return {arg, {}, false};
  return {arg.substr(0, eq), arg.substr(eq + 1), true};
}

std::string NamesColumn(const Option& o) {
  std::string names = o.alias.empty() ? std::string(o.name) : std::string(o.alias) + ", " + std::string(o.name);
  if (!o.value.empty()) names += " " + std::string(o.value);
  return names;
}

}  // namespace

ParsedArgs ParseArgs(std::string_view program, std::span<const Option> options, std::span<const char* const> args) {
  ParsedArgs parsed;
  // Rows are remembered by address, so an alias and its long name count as the same option.
  std::vector<const Option*> given;
  auto refuse = [&](const std::string& why) {
    // What was read before the fault stays in the result, so a caller must look at error first.
    parsed.error = RefusalLine(program, why);
    return parsed;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") {
      for (++i; i < args.size(); ++i) parsed.operands.emplace_back(args[i]);
      break;
    }
    if (!arg.starts_with('-') || arg == "-") {
      parsed.operands.push_back(arg);
      continue;
    }
    const Spelled spelled = Spell(arg);
    const Option* o = FindOption(options, spelled.name);
    if (o == nullptr) return refuse(UnknownOption(arg));
    // The test is for the "=", not for a value after it, so "--check=" is refused too.
    if (o->value.empty() && spelled.has_value) return refuse(OptionFault(o->name, "takes no value"));
    if (o->use == OptionUse::kOnce && std::find(given.begin(), given.end(), o) != given.end())
      return refuse(OptionFault(o->name, "given twice"));
    std::string_view value = spelled.value;
    // "--index=" has a value, the empty one, and takes nothing more; "--index" alone takes the
    // next argument, even one that begins with a dash.
    if (!o->value.empty() && !spelled.has_value) {
      if (i + 1 == args.size()) return refuse(OptionFault(o->name, "needs a value (" + std::string(o->value) + ")"));
      value = args[++i];
    }
    given.push_back(o);
    parsed.options.push_back({o->id, o->name, value});
    if (o->use == OptionUse::kFinal) break;
  }
  return parsed;
}

Option HelpOption(int id) { return {id, "--help", "-h", "", "show this text and end", OptionUse::kFinal}; }

Option VersionOption(int id) {
  return {id, "--version", "", "", "show the program's name and version and end", OptionUse::kFinal};
}

std::string OptionsHelp(std::span<const Option> options) {
  std::size_t width = 0;
  for (const Option& o : options) width = std::max(width, NamesColumn(o).size());
  // Two blanks stand before the names and two after them: with "--index FILE" the widest at 12,
  // later lines are indented by 16.
  const std::string indent(2 + width + 2, ' ');
  std::string text;
  for (const Option& o : options) {
    // A row without help text gets no padding, which would leave blanks at the line's end, but its
    // names still count towards the width.
    if (o.help.empty()) {
      text += "  " + NamesColumn(o) + "\n";
      continue;
    }
    text += "  " + PadRight(NamesColumn(o), width) + "  ";
    for (char c : o.help) text += c == '\n' ? "\n" + indent : std::string(1, c);
    text += "\n";
  }
  return text;
}

std::string Quoted(std::string_view arg) { return "\"" + EscapeInput(arg) + "\""; }

std::string RefusalLine(std::string_view program, std::string_view why) {
  return std::string(program) + ": " + std::string(why);
}

std::string UnknownOption(std::string_view arg) { return "unknown option " + Quoted(arg); }

std::string UnexpectedArgument(std::string_view arg) { return "unexpected argument " + Quoted(arg); }

std::string OptionFault(std::string_view name, std::string_view what) {
  return "option " + std::string(name) + " " + std::string(what);
}

std::string VersionLine(std::string_view program, std::string_view version) {
  return std::string(program) + " " + std::string(version);
}

}  // namespace platform
