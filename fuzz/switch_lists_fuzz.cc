// Fuzz target: the zone and net switch lists and the argument table they
// come from. The input is a command line, one argument a line. The table
// must keep at most 20 entries with every switch and option taken out, an
// error line given whenever a list item was refused, and the lists must
// hold only numbers in their ranges and
// select exactly what they hold (everything when empty); the country code
// must be the last "/COUNTRY=" given that holds one, 1 to 999, and a
// "/COUNTRY=" without one refused. Each line is also given to the list items
// directly, as it stands.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelmorn/driver.h"
#include "kelmorn/select.h"

namespace {

void CheckZones(const kelmorn::ZoneList& zones) {
  FUZZ_CHECK(zones.count <= kelmorn::kMaxZones);
  bool listed[256] = {};
  for (int i = 0; i < zones.count; ++i) {
    FUZZ_CHECK(zones.zones[i] >= 1);
    listed[zones.zones[i]] = true;
  }
  for (int z = 0; z < 256; ++z)
    FUZZ_CHECK(kelmorn::ZoneSelected(zones, static_cast<uint8_t>(z)) == (zones.count == 0 || listed[z]));
}

void CheckNets(const kelmorn::NetList& nets) {
  FUZZ_CHECK(nets.count <= kelmorn::kMaxNets);
  std::vector<bool> listed(65536);
  for (int i = 0; i < nets.count; ++i) {
    FUZZ_CHECK(nets.nets[i] >= 1 && nets.nets[i] <= 65534);
    listed[nets.nets[i]] = true;
  }
  // The listed numbers, their neighbours and the ends of the range.
  for (int n : {0, 1, 65534, 65535}) FUZZ_CHECK(kelmorn::NetSelected(nets, static_cast<uint16_t>(n)) == (nets.count == 0 || listed[n]));
  // Linear lists: the neighbours of the first and last 64 entries only.
  for (int i = 0; i < nets.count; ++i) {
    if (i == 64 && nets.count > 128) i = nets.count - 64;
    for (int n = nets.nets[i] - 1; n <= nets.nets[i] + 1; ++n)
      FUZZ_CHECK(kelmorn::NetSelected(nets, static_cast<uint16_t>(n)) == listed[static_cast<uint16_t>(n)]);
  }
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= input.size()) {
    std::size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    lines.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  std::vector<const char*> argv{"kelmorn"};
  for (const std::string& line : lines) argv.push_back(line.c_str());  // cut at a NUL, as a command line is

  kelmorn::ArgTable args = kelmorn::CollectArgs(static_cast<int>(argv.size()), argv.data());
  FUZZ_CHECK(args.count <= kelmorn::kMaxArgs && args.count <= lines.size());
  kelmorn::ZoneList zones;
  kelmorn::NetList nets;
  const kelmorn::ArgTable given = args;
  kelmorn::SwitchSettings settings;
  const kelmorn::ArgRefusal refused = kelmorn::SeparateSwitches(args, zones, nets, &settings);
  const std::string& error = refused.screen;
  FUZZ_CHECK(refused.line.empty() == error.empty());
  FUZZ_CHECK(error.empty() || refused.line.starts_with("kelmorn: "));
  FUZZ_CHECK(settings.country >= 1 && settings.country <= formats::kMaxCountry);
  for (int i = 0; i < kelmorn::kMaxArgs; ++i) {
    const std::string& entry = args.entries[i];
    if (i >= args.count) FUZZ_CHECK(entry.empty());
    if (i < args.count)
      FUZZ_CHECK(!StartsWith(entry, "/ZONE=") && !StartsWith(entry, "/NET=") && !StartsWith(entry, "/COUNTRY=") &&
                 !StartsWith(entry, "-"));
  }
  // A list refused by itself is refused in the table too.
  uint16_t country = formats::kDefaultCountry;
  for (int i = 0; i < given.count; ++i) {
    kelmorn::ZoneList z;
    kelmorn::NetList n;
    const std::string& entry = given.entries[i];
    if ((StartsWith(entry, "/ZONE=") && !kelmorn::AddZoneSwitch(z, entry)) ||
        (StartsWith(entry, "/NET=") && !kelmorn::AddNetSwitch(n, entry)) || StartsWith(entry, "-"))
      FUZZ_CHECK(!error.empty());
    if (StartsWith(entry, "/COUNTRY=") && !formats::ParseCountry(entry.substr(9), &country)) FUZZ_CHECK(!error.empty());
  }
  FUZZ_CHECK(settings.country == country);
  CheckZones(zones);
  CheckNets(nets);

  kelmorn::ZoneList raw_zones;
  kelmorn::NetList raw_nets;
  for (const std::string& line : lines) {
    kelmorn::AddZoneItem(raw_zones, line);
    kelmorn::AddNetItem(raw_nets, line);
  }
  CheckZones(raw_zones);
  CheckNets(raw_nets);
  return 0;
}
