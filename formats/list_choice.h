// Which nodelist a tool reads: the one named on its command line; else the
// NODELIST.nnn of the index's day (KELMORN.DAT in the current directory,
// else in the nodelist directory that Status.Dat names); else, with no
// index, the newest NODELIST.nnn there, as KELMORN chooses it. Paths are
// kept as they stand on disk, letter case included, where the file exists.
#ifndef FORMATS_LIST_CHOICE_H_
#define FORMATS_LIST_CHOICE_H_

#include <string>

namespace formats {

// path as found on disk in any letter case, or as given when it is not.
std::string PathOnDisk(const std::string& path);

// The index without --index: KELMORN.DAT in the current directory, else in
// the nodelist directory; "KELMORN.DAT" when neither holds one.
std::string DefaultIndexPath(const std::string& nodelist_dir);

// The NODELIST.nnn of a day (nnn in three digits) in the nodelist
// directory, as found there.
std::string DayNodelistPath(const std::string& nodelist_dir, int day);

struct ListChoice {
  std::string path;   // "" when none was found
  std::string note;   // why Status.Dat gave no directory, "" when it did
  std::string error;  // why no list was found, "" when one was
};

// The list to read: nodelist when given; else that of the index's day
// (index, else the default index) when an index opens whole; else the
// newest NODELIST.nnn in the nodelist directory.
ListChoice ChooseList(const std::string& nodelist, const std::string& index);

}  // namespace formats

#endif  // FORMATS_LIST_CHOICE_H_
