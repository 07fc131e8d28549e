/*
 * Picks the list by falling preference and reports through ListChoice instead of failing.
 * ChooseList settles the nodelist directory first, because the default index, the day's list and
 * the newest list are all looked up in it. An index given by name that yields no day ends in an
 * error, while a default index that yields none lets the search for the newest list go on.
 */
#include "formats/list_choice.h"

#include "formats/index_reader.h"
#include "formats/kelmorn_dat.h"
#include "formats/locate.h"
#include "platform/dosfind.h"
#include "platform/text.h"

namespace formats {

std::string PathOnDisk(const std::string& path) {
  std::string real;
  return platform::ResolvePath(path, platform::EntryKind::kRegularFile, &real) ? real : path;
}

std::string DefaultIndexPath(const std::string& nodelist_dir) {
  const std::string here = PathOnDisk(kIndexFileName);
  if (platform::FileExists(here)) return here;
  const std::string there = PathOnDisk(platform::JoinDir(nodelist_dir, kIndexFileName));
  if (platform::FileExists(there)) return there;
  return kIndexFileName;
}

std::string DayNodelistPath(const std::string& nodelist_dir, int day) {
  return PathOnDisk(platform::JoinDir(nodelist_dir, std::string(kNodelistBaseName) + "." + DayExtension(day)));
}

ListChoice ChooseList(const std::string& nodelist, const std::string& index) {
  ListChoice choice;
  if (!nodelist.empty()) {
    choice.path = nodelist;
    return choice;
  }
  const NodelistDirChoice dir = ChooseNodelistDir(ProgramStatusSearch());
  choice.note = NodelistDirNote(dir);
  const std::string index_path = index.empty() ? DefaultIndexPath(dir.dir) : index;
  IndexFile opened;
  if (!OpenIndex(index_path, &opened)) {
    // OpenIndex tests false on success. The count and the day are taken before CloseIndex, which
    // runs whether or not the index is whole.
    const bool whole = opened.count > 0 && opened.trailing == 0;
    const int day = HeaderDay(opened.header);
    CloseIndex(opened);
    if (whole) {
      // Existence is not checked here: a day without a file still gives a path and no error.
      choice.path = DayNodelistPath(dir.dir, day);
      return choice;
    }
  }
  if (!index.empty()) {
    choice.error = platform::EscapeInput(index) + " is no index that names its nodelist's day";
    return choice;
  }
  if (platform::Failure f = FindNewestNodelist(kNodelistBaseName, dir.dir, &choice.path)) {
    choice.error = platform::FailureWhat(f) + (f.reason.empty() ? "" : ": " + f.reason);
    return choice;
  }
  if (choice.path.empty())
    choice.error = "no " + std::string(kNodelistBaseName) + ".nnn in the nodelist directory " +
                   platform::EscapeInput(dir.dir) + " (--nodelist FILE names a list)";
  return choice;
}

}  // namespace formats
