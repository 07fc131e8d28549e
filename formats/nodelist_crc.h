// The CRC a raw nodelist carries at the end of its first line (": nnnnn"):
// CRC-16 with the polynomial 0x1021 and initial value 0, taken over the list
// from the start of its second line to its end, every line ended with CR LF
// and a final Ctrl-Z left out. A copy whose lines end with LF alone (or CR
// alone) is checked as if its lines ended CR LF. The difference-file
// updater, which writes lists, and the index check, which reads them, share
// this one definition.
#ifndef FORMATS_NODELIST_CRC_H_
#define FORMATS_NODELIST_CRC_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats {

// Adds bytes to a running CRC-16 (polynomial 0x1021, no reflection).
uint16_t Crc16Update(uint16_t crc, std::string_view bytes);

// The CRC of a whole nodelist's body: everything after the first line, with
// each line end counted as CR LF, up to the end or a Ctrl-Z. An empty text or
// one with a single line gives 0.
uint16_t NodelistBodyCrc(std::string_view list);

// The number at the end of a first line, after its last ":" ("... : 02616"),
// or nothing when the line does not end with one (the line end itself may
// be included or not).
std::optional<uint16_t> HeaderCrc(std::string_view first_line);

// A CRC as a nodelist's first line writes it: five digits, zero-padded.
std::string CrcText(uint16_t crc);

// The first line of a list without its line end.
std::string_view FirstLine(std::string_view list);

}  // namespace formats

#endif  // FORMATS_NODELIST_CRC_H_
