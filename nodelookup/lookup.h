// The files nodelookup works on and the lookups themselves: the index opened
// for reading by address, the nodelist found as KELMORN finds it, and for
// each address the records of that entry, net or zone with their nodelist
// lines.
#ifndef NODELOOKUP_LOOKUP_H_
#define NODELOOKUP_LOOKUP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "formats/index_reader.h"
#include "formats/list_choice.h"
#include "nodelookup/address.h"
#include "nodelookup/entry.h"
#include "nodelookup/options.h"
#include "platform/dosfile.h"
#include "platform/fatal.h"

namespace nodelookup {

// Paths are kept as they stand on disk (letter case included) where the
// file exists; messages show them escaped as input is.
struct Session {
  std::string nodelist_dir;  // the one Status.Dat names, "./" without one
  std::string index_path;
  formats::IndexFile index;
  std::string nodelist_path;  // the one named or the one of the index's day
  platform::DosFile nodelist;  // open when has_nodelist
  bool has_nodelist = false;
};

// Opens the index and the nodelist. Gives kExitOk; kExitError with *error
// set when the index (or a nodelist named with --nodelist) cannot be opened;
// kExitNotFound with *error set when the index is damaged (empty, or not a
// whole number of records). A nodelist of the index's day that is missing
// leaves has_nodelist false and *warning set. An index opened that cannot
// be measured is the failure that ends the run.
platform::RunEnd OpenSession(const Options& options, Session* s, std::string* error, std::string* warning);
void CloseSession(Session& s);

// Where the index and the nodelist are looked for: formats/list_choice.h.
using formats::DayNodelistPath;
using formats::DefaultIndexPath;
using formats::PathOnDisk;

// --where: the Status.Dat, the nodelist directory, the index and the
// nodelist that would be used.
int RunWhere(const Options& options);

struct Entry {
  formats::IndexRecord record;
  uint16_t zone = 0;       // the real zone number
  bool has_line = false;   // the nodelist line was read
  formats::NodelistLine fields;
};

// The entries an address names, in index order; false when a read fails.
bool LookupAddress(const Session& s, const Address& address, std::vector<Entry>* entries);

// The JSON object of an entry, with "domain" where one is given.
std::string EntryJson(const Entry& e, std::string_view domain = {});

// "2:280/5555: not in KELMORN.DAT", or for a whole zone "zone 7 is not in
// KELMORN.DAT" and where its zones are listed.
std::string NotInIndex(const Address& a, const Session& s);

// Runs the lookups of every operand and writes their answers.
int RunLookups(const Options& options, Session& s);

}  // namespace nodelookup

#endif  // NODELOOKUP_LOOKUP_H_
