/*
 * Puts a nodelist flag into words in two stages: a whole-name match against a fixed table, letter
 * case aside, and then a few patterns for flags that carry digits, time letters or a gateway's
 * name. The table goes first, so a listed name is not taken for a pattern. A flag that passes
 * neither stage gives an empty string, and nothing is kept between calls.
 */
#include "formats/flag_words.h"

#include "platform/text.h"

namespace formats {

namespace {

struct FlagWord {
  std::string_view name;
  std::string_view words;
};

// The search takes the first row whose whole name matches, so "V32" and "V32B" can stand in either
// order. A second row with the same name would not be reached. The views point at string literals,
// which live as long as the program.
constexpr FlagWord kFlagWords[] = {
    // Operating conditions.
    {"CM", "continuous mail"},
    {"ICM", "continuous mail over the Internet"},
    {"MO", "mail only, no user calls"},
    {"LO", "takes calls from listed nodes only"},
    {"MN", "no compressed mail"},
    // Internet.
    {"IBN", "binkp"},
    {"IFC", "EMSI over TCP"},
    {"ITN", "telnet"},
    {"IVM", "vmodem"},
    {"IFT", "FTP"},
    {"INA", "Internet host"},
    {"IP", "Internet connection"},
    {"IEM", "mail by e-mail"},
    {"IMI", "mail by Internet mail"},
    {"ITX", "mail by TransX"},
    {"IUC", "mail uuencoded by e-mail"},
    {"ISE", "mail by SEAT over e-mail"},
    // Modems.
    {"V22", "ITU-T V.22 modem, 1200 bps"},
    {"V29", "ITU-T V.29 modem, 9600 bps"},
    {"V32", "ITU-T V.32 modem, 9600 bps"},
    {"V32B", "ITU-T V.32bis modem, 14400 bps"},
    {"V32T", "V.32terbo modem, 19200 bps"},
    {"V33", "ITU-T V.33 modem, 14400 bps"},
    {"V34", "ITU-T V.34 modem, 28800 bps"},
    {"V42", "ITU-T V.42 error correction"},
    {"V42B", "ITU-T V.42bis compression"},
    {"V90C", "ITU-T V.90 modem, client"},
    {"V90S", "ITU-T V.90 modem, server"},
    {"X2C", "US Robotics x2 modem, client"},
    {"X2S", "US Robotics x2 modem, server"},
    {"MNP", "Microcom Networking Protocol error correction"},
    {"H96", "Hayes V9600 modem"},
    {"HST", "US Robotics HST modem, 9600 bps"},
    {"H14", "US Robotics HST modem, 14400 bps"},
    {"H16", "US Robotics HST modem, 16800 bps"},
    {"MAX", "Microcom AX/96xx modem"},
    {"PEP", "Packet Ensemble Protocol"},
    {"CSP", "Compucom Speedmodem"},
    {"ZYX", "ZyXEL modem, 16800 bps"},
    {"Z19", "ZyXEL modem, 19200 bps"},
    {"VFC", "V.Fast Class modem, 28800 bps"},
    // ISDN.
    {"ISDN", "ISDN"},
    {"X75", "ISDN, ITU-T X.75"},
    {"V110L", "ISDN, ITU-T V.110 at 19200 bps"},
    {"V110H", "ISDN, ITU-T V.110 at 38400 bps"},
    {"V120L", "ISDN, ITU-T V.120 at 56 kbps"},
    {"V120H", "ISDN, ITU-T V.120 at 64 kbps"},
    // File and update requests.
    {"XA", "file and update requests, Bark and WaZOO"},
    {"XB", "file requests, Bark and WaZOO; update requests Bark"},
    {"XC", "file requests Bark and WaZOO; update requests WaZOO"},
    {"XP", "file and update requests, Bark"},
    {"XR", "file requests, Bark and WaZOO; no update requests"},
    {"XW", "file requests, WaZOO; no update requests"},
    {"XX", "file and update requests, WaZOO"},
    // Echomail and other roles.
    {"ZEC", "zone echomail coordinator"},
    {"REC", "region echomail coordinator"},
    {"NEC", "net echomail coordinator"},
    {"NC", "network coordinator"},
    {"ENC", "takes encrypted mail"},
    {"PING", "answers PING and TRACE"},
    {"K12", "mail hours of zone 1 and 2 both"},
};

// The sizes are compared first, which keeps b[i] in range and stops a prefix from matching: "V32"
// against "V32B" fails on 3 against 4.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (platform::UpperChar(a[i]) != platform::UpperChar(b[i])) return false;
  return true;
}

bool Digits(std::string_view s) {
  // Without this an empty string would pass, as the loop finds no character to refuse.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A time letter of a T flag: A 00:00 to X 23:00, lower case half past.
std::string TimeLetter(char c) {
  // The letter must have passed IsTimeLetter, since the hour is its plain distance from 'A' or
  // 'a'. 'b' gives hour 1 and half past, so "01:30"; 'X' gives 23 and "23:00".
  const bool half = c >= 'a' && c <= 'x';
  const int hour = half ? c - 'a' : c - 'A';
  std::string t = (hour < 10 ? "0" : "") + std::to_string(hour) + (half ? ":30" : ":00");
  return t;
}

// Both ranges end at X because Y would already be hour 24.
bool IsTimeLetter(char c) { return (c >= 'A' && c <= 'X') || (c >= 'a' && c <= 'x'); }

}  // namespace

std::string FlagWords(std::string_view name) {
  for (const FlagWord& f : kFlagWords)
    if (SameName(f.name, name)) return std::string(f.words);
  // The digits are copied as text, so the leading zero stays: "#02" becomes "02:00". The size test
  // comes first and keeps name[0] in range for an empty name.
  if (name.size() == 3 && (name[0] == '#' || name[0] == '!') && Digits(name.substr(1)))
    return "mail hour at " + std::string(name.substr(1)) + ":00 UTC";
  // The two letters are passed on in their own case, since it carries the half hour: "TAX" ends at
  // 23:00, "Tax" at 23:30.
  if (name.size() == 3 && name[0] == 'T' && IsTimeLetter(name[1]) && IsTimeLetter(name[2]))
    return "online " + TimeLetter(name[1]) + " to " + TimeLetter(name[2]) + " UTC";
  // This pattern looks at the first letter and the length alone, so it comes after the narrower
  // ones; a lone "G" is too short.
  if (name.size() >= 2 && (name[0] == 'G' || name[0] == 'g')) return "gateway";
  return "";
}

}  // namespace formats
