// STRDUMP's steps on a string data file held whole in memory: the structure
// check, the listing of the defined slots (bodies with their control bytes
// made visible), the listing of the identifiers left undefined, and the
// definition file that STRCOMP compiles back into the same slots, bodies and
// flags. Each step gives text; the caller decides where it goes.
#ifndef STRDUMP_DUMP_H_
#define STRDUMP_DUMP_H_

#include <string>
#include <string_view>
#include <vector>

#include "formats/string_data.h"
#include "formats/string_ids.h"
#include "platform/text.h"

namespace strdump {

// A data file and how to read it.
struct StringFile {
  std::string_view data;  // the whole file
  formats::SlotDirectory directory;
  int group = 0;  // position 1 to 4 of the group
  formats::IdentifierSet set = formats::IdentifierSet::kFirst;
};

// The group (position 1 to 4) a data file belongs to by its name, directory
// and extension left out, in any letter case ("mstrmsg.dat" is MSTRMSG); 0
// when the name is not a group's.
int GroupOfFileName(std::string_view path);

// Reads the directory of data for the group; false when data is too short
// to hold one.
bool OpenStringFile(std::string_view data, int group, StringFile* f);

// The identifier that slot stands for in the file's group: the identifier of
// the group's set filed there, else that of the other set, else 0.
int IdentifierOfSlot(const StringFile& f, int slot);

// What is wrong with the file's structure, one message a fault: the size,
// the count, and every slot's offset, length and flags. Empty when sound.
std::vector<std::string> StructureFaults(std::string_view data);

// Why data is plainly no string data file at all, or "": its slot count is
// not 235 and more than half of its slots are faulty (a file the compiler
// wrote and something damaged later keeps most of its slots sound).
std::string NoStringDataReason(std::string_view data);

// The problems a run of strdump shows; a line counts the rest.
inline constexpr std::size_t kProblemsShown = platform::kProblemsShown;

// A body as text to read: ESC as "\e", CR LF as a line break, every other
// control byte (and DEL) as "\xNN", "\" as "\\"; bytes from 128 up as their
// code page 437 glyphs in UTF-8 when utf8, else as "\xNN".
std::string VisibleBody(std::string_view body, bool utf8);

// The defined slots, in slot order: a line with the slot number, the
// identifier, the length and "!" for the bang flag, then the body's lines
// indented; a first line names the file's group and counts. A slot whose
// body lies outside the file is shown without its body.
std::string SlotListing(const StringFile& f, std::string_view file_name, bool utf8);

// The identifiers of the group's set whose slot is undefined, in table
// order, one a line with its slot number.
std::string UndefinedListing(const StringFile& f);

// A definition file that compiles back into the same slots with the same
// bodies and flags, bodies in the order they lie in the file; faults lists
// the slots that no definition file can give as they are (a carriage return
// without a line feed or a Ctrl-Z in the body, flags other than the bang
// flag, a slot no identifier is filed in, a body outside the file).
struct Definitions {
  std::string text;
  std::vector<std::string> faults;
};
Definitions DefinitionFile(const StringFile& f, std::string_view file_name);

}  // namespace strdump

#endif  // STRDUMP_DUMP_H_
