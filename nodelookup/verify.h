// nodelookup --verify: the index checked against its nodelist. Every record
// must point at the start of a line whose kind and number match it, with the
// zone ordinal and net that the ZONE, REGION and HOST lines above give; no
// two records may point at one line, and every entry line that KELMORN's
// selection takes (all of them without one) must have its record, and no
// other; the records must be in key order behind a header whose day is the
// nodelist's; and the nodelist's own CRC (the number at the end of its first
// line) must match its text. Lines are read as KELMORN's scan reads them (a carriage
// return, a carriage return and line feed, or a lone line feed ends a line;
// a Ctrl-Z ends the list; fields are taken from the first 255 characters),
// and their fields, keywords and zone, net and node through
// formats/nodelist.h, the reader that scan uses: the check is of the index
// against that reading (an index of another list or day, damaged, unsorted,
// cut short or made with another selection), not of the reading itself,
// which formats/nodelist_test.cc and KELMORN's real-list test check.
#ifndef NODELOOKUP_VERIFY_H_
#define NODELOOKUP_VERIFY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/kelmorn_dat.h"
#include "nodelookup/lookup.h"
#include "nodelookup/options.h"

namespace nodelookup {

// A line of the nodelist as the scan sees it.
struct ListLine {
  int64_t offset = 0;
  int64_t number = 0;  // 1-based
  bool entry = false;  // a zone, region, host, hub or node line whose number converts
  formats::IndexRecord expect;  // Zone, Net, Node and Type the scan gives it (when entry)
};

struct ListWalk {
  std::vector<ListLine> lines;
  std::vector<uint16_t> zone_numbers;  // the number of each zone ordinal's ZONE line; [0] unused
  int64_t end = 0;                     // where the list ends (a Ctrl-Z or the file's end)
};

// Walks the whole nodelist text as the scan does.
ListWalk WalkNodelist(std::string_view list);

struct Problem {
  std::string file;
  int64_t line = 0;  // 0 when no line of the nodelist is meant
  std::string message;
};

struct VerifyResult {
  std::vector<Problem> problems;
  int64_t records = 0;        // entries, the header not counted
  int64_t entry_lines = 0;    // the nodelist's entry lines
  int64_t selected = 0;       // of them, those the selection takes
  uint16_t crc = 0;           // the CRC the list's text gives
};

// Checks the records (record 0 the header) against the nodelist text: each
// record on its own, then that no two point at one line and that every
// entry line the selection takes has its record (a record for a line it
// does not take is wrong too).
VerifyResult VerifyIndex(const std::vector<formats::IndexRecord>& records, std::string_view list,
                         const std::string& index_name, const std::string& nodelist_name,
                         const Selection& selection = {});

int RunVerify(const Options& options, Session& s);

}  // namespace nodelookup

#endif  // NODELOOKUP_VERIFY_H_
