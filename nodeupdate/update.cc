#include "nodeupdate/update.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "formats/locate.h"
#include "formats/nodelist_changes.h"
#include "formats/nodelist_changes_diff.h"
#include "formats/nodelist_crc.h"
#include "nodeupdate/archive.h"
#include "nodeupdate/exitcodes.h"
#include "nodeupdate/listfile.h"
#include "formats/nodediff.h"
#include "platform/dosfile.h"
#include "platform/dosfind.h"
#include "platform/fatal.h"
#include "platform/replace.h"
#include "platform/text.h"

namespace nodeupdate {
namespace {

// The newest list so far and the lists of the directory, written ones too.
struct Chain {
  std::string base;                  // the lists' base name, as given
  std::vector<int> days;             // every list's day
  int day = 0;                       // the newest list's day; 0 when there is none
  std::string name;                  // its name in reports ("NODELIST.362")
  std::string path;                  // where it is read from while not loaded
  formats::Pieces list;                       // its lines, once loaded
  bool loaded = false;
  std::vector<std::unique_ptr<HeldText>> held;  // what the pieces point into
  std::vector<formats::DayFile> written;        // the lists this run wrote
};

// A report line; none when f is nullptr (--quiet).
void Line(std::FILE* f, const std::string& text) {
  if (f == nullptr) return;
  std::fputs(text.c_str(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

void ErrorLine(std::FILE* err, const std::string& text) { Line(err, "nodeupdate: " + text); }

// The name of a list of day: base as given, ".", the day in three digits.
std::string ListName(const std::string& base, int day) { return base + "." + formats::DayExtension(day); }

// "no nodelist (NODELIST.nnn or an archive of one) in DIR".
std::string NoListLine(const UpdateOptions& o) {
  return "no nodelist (" + o.naming.list + ".nnn or an archive of one) in " + (o.dir.empty() ? "./" : o.dir);
}

// The base names an archive's members may have, upper-cased.
std::vector<std::string> MemberBases(const Naming& n) {
  std::vector<std::string> bases = {platform::UpperCase(n.list)};
  if (!n.diff.empty() && n.diff_letter == 0) bases.push_back(platform::UpperCase(n.diff));
  return bases;
}

// True when a list of day, added to the lists of days, is the newest one.
bool BecomesNewest(int day, std::vector<int> days) {
  if (std::find(days.begin(), days.end(), day) != days.end()) return false;
  days.push_back(day);
  return formats::ChooseNewestDay(days) == day;
}

// True when a list of day is newer than one of than, the two alone compared
// (the window then tells only the turn of the year).
bool NewerThan(int day, int than) { return day != than && formats::ChooseNewestDay({than, day}) == day; }

// Reads an archive of the directory: its member chosen by the names alone
// (with_data false), or then only that member's data unpacked.
// *why: "" or why it cannot be read.
platform::Failure ReadArchiveFile(const std::string& dir, const Naming& naming, const Source& src, bool with_data,
                                  ArchiveMember* member, std::string* why) {
  HeldText archive;
  if (platform::Failure f = ReadInput(platform::JoinDir(dir, src.name), kMaxFileBytes, &archive, why)) return f;
  if (!why->empty()) return platform::Ok();
  if (with_data) {
    *why = ReadChosenMember(archive.text, member, kMaxMemberBytes, MemberBases(naming));
    return platform::Ok();
  }
  const std::string& base = src.is_list ? naming.list : naming.diff;
  *why = ReadArchiveMember(archive.text, base, src.digits, false, member, kMaxMemberBytes, MemberBases(naming));
  return platform::Ok();
}

// For an archive whose members cannot be read: the first day after `after`
// whose last two digits are the archive's.
int GuessDay(int digits, int after) {
  int best = 0;
  for (int day = digits; day <= 366; day += 100)
    if (day >= 1 && (best == 0 || formats::DaysAfter(day, after) < formats::DaysAfter(best, after))) best = day;
  return best;
}

int EffectiveDay(const Source& src, const Chain& chain) {
  return src.day != 0 ? src.day : GuessDay(src.digits, chain.day);
}

// The next step: the newest whole list newer than the chain's, else the
// difference file (or unreadable archive) of the first day after it; a raw
// file before an archive of the same day. nullptr when the chain is current.
const Source* NextStep(const std::vector<Source>& sources, const Chain& chain) {
  const Source* list = nullptr;
  const Source* diff = nullptr;
  for (const Source& src : sources) {
    int day = EffectiveDay(src, chain);
    if (day == 0 || !BecomesNewest(day, chain.days)) continue;
    if (src.is_list && src.day != 0) {
      if (!list || formats::ChooseNewestDay({list->day, day}) == day) list = &src;
    } else if (!diff || formats::DaysAfter(day, chain.day) < formats::DaysAfter(EffectiveDay(*diff, chain), chain.day) ||
               (day == EffectiveDay(*diff, chain) && diff->archived && !src.archived)) {
      diff = &src;
    }
  }
  return list ? list : diff;
}

// The lists and sources newer than the chain's newest list, each of them
// compared with it alone, that the choice among all the lists passes over:
// when there is any, the lists span more than the window and the newest
// cannot be told.
std::vector<std::string> PassedOver(const DirectoryFiles& files, const Chain& chain) {
  std::vector<std::string> names;
  for (int day : chain.days)
    if (NewerThan(day, chain.day)) names.push_back(ListName(chain.base, day));
  for (const Source& src : files.sources) {
    int day = EffectiveDay(src, chain);
    if (day != 0 && NewerThan(day, chain.day) && !BecomesNewest(day, chain.days))
      names.push_back(platform::UpperCase(src.name));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The names, a blank between, at most kMaxNamesShown of them and then how
// many more there are.
std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kMaxNamesShown; ++i) text += (text.empty() ? "" : " ") + names[i];
  if (names.size() > kMaxNamesShown)
    text += " and " + platform::NumberText(static_cast<long long>(names.size() - kMaxNamesShown)) + " more";
  return text;
}

// Reports that the newest list cannot be told.
int ReportAmbiguous(const Chain& chain, const std::vector<std::string>& newer, bool check, std::FILE* err) {
  std::vector<int> days = chain.days;
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  std::vector<std::string> lists;
  for (int day : days) lists.push_back(ListName(chain.base, day));
  const std::string newer_text = NameList(newer);
  ErrorLine(err, "the newest list cannot be told: the lists and the files newer than them span more than " +
                     platform::NumberText(formats::kNewestWindowDays) + " days, " + chain.name +
                     " is taken as the newest, and these are newer: " + newer_text);
  ErrorLine(err, "the lists: " + NameList(lists));
  ErrorLine(err, "remove the old lists by hand, then run with --keep N to keep only the N newest; " + chain.name +
                     (check ? " would stay the newest list; nothing written (--check)" : " stays the newest list"));
  return kExitAmbiguous;
}

// The chain's newest list as one text, read from disk or joined from its
// pieces when it is not one yet.
platform::RunEnd ChainText(Chain& chain, std::FILE* err, std::string_view* text) {
  if (!chain.loaded) {
    auto held = std::make_unique<HeldText>();
    std::string why;
    if (platform::Failure f = ReadInput(chain.path, kMaxFileBytes, held.get(), &why)) return f;
    if (!why.empty()) {
      ErrorLine(err, chain.name + " cannot be read: " + why);
      return kExitCrcFails;
    }
    held->text = formats::NormalizeLines(held->text, &held->made);
    chain.list = {held->text};
    chain.held.clear();
    chain.held.push_back(std::move(held));
    chain.loaded = true;
  }
  if (chain.list.size() != 1) {
    auto held = std::make_unique<HeldText>();
    held->made = formats::Join(chain.list);
    held->text = held->made;
    chain.list = {held->text};
    chain.held.clear();
    chain.held.push_back(std::move(held));
  }
  *text = chain.list.empty() ? std::string_view() : chain.list[0];
  return kExitCurrent;
}

// Reads a step's source into *held, in the in-memory form.
platform::RunEnd ReadSource(const UpdateOptions& o, const Source& src, HeldText* held, std::FILE* err) {
  const std::string label = platform::UpperCase(src.name);
  std::string why;
  if (src.archived) {
    ArchiveMember member = src.member;
    why = src.error;
    if (why.empty())
      if (platform::Failure f = ReadArchiveFile(o.dir, o.naming, src, true, &member, &why)) return f;
    if (!why.empty()) {
      ErrorLine(err, label + " is refused: " + why);
      return kExitBadArchive;
    }
    held->made = std::move(member.bytes);
    held->text = held->made;
  } else {
    if (!src.error.empty()) {  // a lettered difference file the scan could not use
      ErrorLine(err, label + " is refused: " + src.error);
      return kExitDoesNotFit;
    }
    if (platform::Failure f = ReadInput(platform::JoinDir(o.dir, src.name), kMaxFileBytes, held, &why)) return f;
    if (!why.empty()) {
      ErrorLine(err, label + " cannot be read: " + why);
      return kExitDoesNotFit;
    }
  }
  std::string normalized;
  held->text = formats::NormalizeLines(held->text, &normalized);
  if (held->text.data() == normalized.data()) {
    held->made = std::move(normalized);
    held->text = held->made;
  }
  return kExitCurrent;
}

// "NODELIST.362 + NODEDIFF.003 -> NODELIST.003, 34,788 lines, CRC 02616".
std::string StepLine(const std::string& step, const std::string& result, const formats::ListCheck& check) {
  return step + " -> " + result + ", " + GroupedNumber(static_cast<long long>(check.lines)) + " lines, CRC " +
         formats::CrcText(check.crc);
}

// Why a list read back is not good.
std::string WrittenFault(const WrittenList& w, int day) {
  if (!w.check.Ok()) return formats::DescribeCheckFault(w.check);
  if (w.check.header_day != day) return "its first line names another day";
  return "it does not end with a Ctrl-Z";
}

// A list made that fails its check or names another day than its step's
// is refused: kExitCurrent when it is neither.
platform::RunEnd RefuseBadList(const std::string& step, const std::string& result, int day, const formats::ListCheck& check,
                               std::FILE* err) {
  const std::string refused = "; " + result + " is not written";
  if (!check.Ok()) {
    ErrorLine(err, StepLine(step, result, check) + " fails: " + formats::DescribeCheckFault(check) + refused);
    return kExitCrcFails;
  }
  if (check.header_day != day) {
    ErrorLine(err, StepLine(step, result, check) + " is refused: its first line names " +
                       (check.header_day != 0 ? "day " + formats::DayExtension(check.header_day) : "no day") +
                       ", not day " + formats::DayExtension(day) + refused);
    return kExitDoesNotFit;
  }
  return kExitCurrent;
}

// The newest list when there is nothing to apply: it must pass its check.
platform::RunEnd CheckNewest(Chain& chain, std::FILE* err) {
  std::string_view text;
  if (platform::RunEnd end = ChainText(chain, err, &text); end.code != kExitCurrent) return end;
  formats::ListCheck check = formats::CheckList({text}, formats::CountLines(text));
  if (check.Ok()) return kExitCurrent;
  ErrorLine(err, chain.name + " is damaged: " +
                     (check.header_crc ? "its CRC is " + formats::CrcText(check.crc) + ", " : std::string()) +
                     formats::DescribeCheckFault(check));
  return kExitCrcFails;
}

// The chain's newest list as one text for the change report, read into
// *spare where it is not loaded; false, and no message, when it cannot be
// read (the report is then left out: the update does not need the list).
bool ReportedListText(Chain& chain, HeldText* spare, std::string_view* text) {
  if (chain.loaded) return ChainText(chain, nullptr, text).code == kExitCurrent;  // only joined
  std::string why;
  if (ReadInput(chain.path, kMaxFileBytes, spare, &why) || !why.empty()) return false;
  *text = spare->text;
  return true;
}

// A step's change report and the texts its changes view: the list before
// it where it had to be read, and the new list joined where it is in pieces.
struct StepReport {
  HeldText old_list;
  std::string joined;
  formats::NodelistChanges changes;
};

// The changes from old_text to list: from the commands of the difference
// file that made it (diff, runs) where they tell them, else by comparing
// the two lists whole (the new one joined into *joined where it is in
// pieces).
formats::NodelistChanges StepChanges(const UpdateOptions& o, std::string_view old_text, const formats::Pieces& list,
                                     std::string_view diff, const std::vector<formats::DiffRun>& runs,
                                     std::string* joined) {
  if (!runs.empty())
    if (std::optional<formats::NodelistChanges> c = formats::CompareAppliedNodediff(old_text, diff, runs, o.changes))
      return std::move(*c);
  if (list.size() == 1) return formats::CompareNodelists(old_text, list[0]);
  *joined = formats::Join(list);
  return formats::CompareNodelists(old_text, *joined);
}

// The report of the new list against the chain's newest one; false for a
// list that follows none, or one whose list before it cannot be read, or
// where nothing is printed. diff and runs: the difference file that made
// the list and its commands, none for a list taken whole.
bool ReportedChanges(const UpdateOptions& o, Chain& chain, std::string_view old_text, const formats::Pieces& list,
                     std::string_view diff, const std::vector<formats::DiffRun>& runs, std::FILE* out,
                     StepReport* report) {
  if (out == nullptr || chain.day == 0) return false;
  if (old_text.data() == nullptr && !ReportedListText(chain, &report->old_list, &old_text)) return false;
  report->changes = StepChanges(o, old_text, list, diff, runs, &report->joined);
  return true;
}

// "NODELIST.003: 41 new, 37 gone, 512 changed", and with --changes each
// change.
void TellChanges(const UpdateOptions& o, const formats::NodelistChanges& changes, const std::string& old_name,
                 const std::string& result, std::FILE* out) {
  Line(out, result + ": " + formats::ChangeCounts(changes));
  if (!o.changes) return;
  const std::string text = o.json ? formats::ChangeJsonLines(changes, old_name, result)
                                  : formats::ChangeLines(changes, old_name, result);
  std::fputs(text.c_str(), out);
  std::fflush(out);
}

// One step: the source read, applied or taken whole, checked, written.
platform::RunEnd ApplyStep(const UpdateOptions& o, const Source& src, Chain& chain, std::FILE* out, std::FILE* err) {
  const std::string label = platform::UpperCase(src.name);
  auto held = std::make_unique<HeldText>();
  if (platform::RunEnd end = ReadSource(o, src, held.get(), err); end.code != kExitCurrent) return end;
  const std::string_view text = held->text;
  std::string step = label;
  formats::Pieces list;
  std::size_t lines = 0;
  std::string_view old_list;  // the chain's list, where the step read it
  std::vector<formats::DiffRun> runs;  // the difference file's commands, where one was applied
  if (src.is_list) {
    list = {text};
    lines = formats::CountLines(text);
  } else {
    if (chain.day == 0) {
      ErrorLine(err, "there is no nodelist for " + label + " to apply to");
      return kExitNoNodelist;
    }
    if (platform::RunEnd end = ChainText(chain, err, &old_list); end.code != kExitCurrent) return end;
    formats::DiffResult r = formats::ApplyNodediff(old_list, text);
    if (r.fault == formats::DiffFault::kFirstLine) {
      int for_day = formats::HeaderDay(formats::FirstLine(text));
      // A file for the list of its own day or a later one: no list that
      // could still come closes that.
      if (for_day != 0 && for_day != chain.day && (for_day == src.day || NewerThan(for_day, src.day))) {
        ErrorLine(err, label + " does not fit " + chain.name + ": the difference file is for the list of day " +
                           formats::DayExtension(for_day));
        return kExitDoesNotFit;
      }
      if (for_day != 0 && for_day != chain.day && BecomesNewest(for_day, chain.days)) {
        ErrorLine(err, "gap in the chain: " + label + " is for the list of day " + formats::DayExtension(for_day) +
                           ", which is not here");
        return kExitGap;
      }
    }
    if (r.fault != formats::DiffFault::kNone) {
      ErrorLine(err, label + " does not fit " + chain.name + ": " + formats::DescribeFault(r));
      return kExitDoesNotFit;
    }
    list = std::move(r.list);
    lines = r.lines;
    runs = std::move(r.runs);
    step = chain.name + " + " + label;
  }
  const std::string result = ListName(chain.base, src.day);
  formats::ListCheck check;
  StepReport report;
  bool reported = false;
  std::jthread counting;  // declared after what it uses, so joined before they go
  if (o.check) {
    check = formats::CheckList(list, lines);
    if (platform::RunEnd end = RefuseBadList(step, result, src.day, check, err); end.code != kExitCurrent) return end;
    // As the run would be refused.
    if (platform::Failure f = platform::RefuseLinkToNothing(platform::JoinDir(o.dir, result))) return f;
  } else {
    // The list is checked once, as written and read back; only a list that
    // is not put in place is checked as the pieces hold it, to tell a list
    // made bad from one written bad, as a check before the write would.
    // The report of a difference file's list, which needs nothing of the
    // written file, is worked out on a thread of its own while the list is
    // written (joined before the step ends, whichever way).
    if (old_list.data() != nullptr)
      counting = std::jthread([&] { reported = ReportedChanges(o, chain, old_list, list, text, runs, out, &report); });
    WrittenList written;
    const platform::Failure f = WriteList(platform::JoinDir(o.dir, result), list, src.day, &written);
    if (f || !written.in_place) {
      if (platform::RunEnd end = RefuseBadList(step, result, src.day, formats::CheckList(list, lines), err);
          end.code != kExitCurrent)
        return end;
      if (f) return f;
      ErrorLine(err, StepLine(step, result, written.check) + " fails as written: " + WrittenFault(written, src.day) +
                         "; " + result + " is not written");
      return kExitCrcFails;
    }
    // What is told is the file as written and read back.
    check = written.check;
  }
  if (counting.joinable()) {
    counting.join();
  } else {
    reported = ReportedChanges(o, chain, old_list, list, src.is_list ? std::string_view() : text, runs, out, &report);
  }
  Line(out, StepLine(step, result, check) + " ok");
  if (reported) TellChanges(o, report.changes, chain.name, result, out);
  chain.days.push_back(src.day);
  chain.day = src.day;
  chain.name = result;
  chain.list = std::move(list);
  if (src.is_list) chain.held.clear();  // the new list stands on its own
  chain.held.push_back(std::move(held));
  chain.loaded = true;
  chain.written.push_back({src.day, result});
  return kExitCurrent;
}

// The days of the n newest lists, newest first.
std::vector<int> NewestDays(std::vector<int> days, int n) {
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  std::vector<int> newest;
  while (!days.empty() && static_cast<int>(newest.size()) < n) {
    int day = formats::ChooseNewestDay(days);
    newest.push_back(day);
    days.erase(std::find(days.begin(), days.end(), day));
  }
  return newest;
}

platform::Failure RemoveFile(const UpdateOptions& o, const std::string& name, std::FILE* out) {
  if (o.check) {
    Line(out, "would remove " + name);
    return platform::Ok();
  }
  std::string real;
  const std::string path = platform::JoinDir(o.dir, name);
  if (int err = platform::ResolveEntry(path, platform::EntryKind::kFile, &real); err == ENOENT) {
    return platform::Ok();  // gone already
  } else if (err != 0) {  // a disk error: the file may well be there
    return platform::FailureFromErrno(err, platform::IoOp::kOther, "cannot remove", path);
  }
  if (unlink(real.c_str()) != 0) return platform::FailureFromErrno(errno, platform::IoOp::kOther, "cannot remove", real);
  Line(out, "removed " + name);
  return platform::Ok();
}

// --keep: all but the lists of the n newest days go, and the difference
// files and archives of days no newer than the newest list but not kept.
platform::Failure KeepNewest(const UpdateOptions& o, const DirectoryFiles& files, const Chain& chain, std::FILE* out) {
  std::vector<int> kept = NewestDays(chain.days, o.keep);
  auto is_kept = [&](int day) { return std::find(kept.begin(), kept.end(), day) != kept.end(); };
  for (const Source& list : files.lists)
    if (!is_kept(list.day))
      if (platform::Failure f = RemoveFile(o, list.name, out)) return f;
  for (const formats::DayFile& list : chain.written)
    if (!is_kept(list.day))
      if (platform::Failure f = RemoveFile(o, list.name, out)) return f;
  for (const Source& src : files.sources)
    if (src.day != 0 && !is_kept(src.day) && !BecomesNewest(src.day, chain.days))
      if (platform::Failure f = RemoveFile(o, src.name, out)) return f;
  return platform::Ok();
}

// The names of the directories (and of the links to one) in dir: where one
// stands at the name of a source, the step to it tells that it is one.
platform::Failure DirectoryNames(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  platform::SearchRec rec;
  int err = platform::FindFirst(platform::JoinDir(dir, "*"), platform::kAttrDirectory, &rec);
  for (; err == 0; err = platform::FindNext(&rec))
    if ((rec.attr & platform::kAttrDirectory) != 0 && rec.name != "." && rec.name != "..") names->push_back(rec.name);
  platform::FindClose(&rec);
  if (err != platform::kNoMoreFiles && err != platform::kFileNotFound && err != platform::kPathNotFound)
    return platform::FailureFromCode(err, errno, platform::IoOp::kOpen, "cannot search", dir.empty() ? "." : dir);
  return platform::Ok();
}

// True when name is base, "." and more, base matched without regard to case.
bool HasBase(const std::string& name, const std::string& base) {
  return name.size() > base.size() && name[base.size()] == '.' &&
         platform::UpperCase(name.substr(0, base.size())) == platform::UpperCase(base);
}

// The two digits of a difference file diff.Lnn of a lettered naming; -1
// when the name is not one (or the naming has no letter).
int LetteredDigits(const std::string& name, const Naming& n) {
  if (n.diff_letter == 0 || name.size() != n.diff.size() + 4 || !HasBase(name, n.diff)) return -1;
  const char letter = name[n.diff.size() + 1];
  if (platform::UpperCase(std::string(1, letter)) != platform::UpperCase(std::string(1, n.diff_letter))) return -1;
  const char d1 = name[n.diff.size() + 2], d2 = name[n.diff.size() + 3];
  if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') return -1;
  return (d1 - '0') * 10 + (d2 - '0');
}

// A lettered difference file's day: that of the new list's first line, the
// first line it adds. src->error tells why there is none.
platform::Failure LetteredDay(const std::string& dir, Source* src) {
  HeldText held;
  if (platform::Failure f = ReadInput(platform::JoinDir(dir, src->name), kMaxFileBytes, &held, &src->error)) return f;
  if (!src->error.empty()) return platform::Ok();
  std::string normalized;
  const int day = formats::NewListDay(formats::NormalizeLines(held.text, &normalized));
  if (day == 0)
    src->error = "its first command adds no first line of a new list";
  else if (day % 100 != src->digits)
    src->error = "the new list it makes is of day " + formats::DayExtension(day) +
                 ", which does not end in its name's two digits";
  else
    src->day = day;
  return platform::Ok();
}

}  // namespace

std::string GroupedNumber(long long n) {
  std::string digits = platform::NumberText(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

platform::Failure ScanDirectory(const std::string& dir, const Naming& naming, DirectoryFiles* scanned) {
  DirectoryFiles& files = *scanned;
  files = DirectoryFiles{};
  std::vector<std::string> bases = {naming.list};
  if (!naming.diff.empty() && platform::UpperCase(naming.diff) != platform::UpperCase(naming.list))
    bases.push_back(naming.diff);
  const bool packed_diffs = !naming.diff.empty() && naming.diff_letter == 0;
  std::vector<Source> archives[2];  // of lists, of difference files
  std::vector<Source> lettered;     // diff.Lnn
  // A name of the directory: a raw list (regular files only: the lists the
  // locator chooses among), a raw difference file, an archive.
  auto take = [&](const std::string& name, bool listed) {
    if (int digits = LetteredDigits(name, naming); digits >= 0) {
      lettered.push_back({false, false, 0, digits, name, "", {}});
      return;
    }
    const int day = formats::CandidateDay(name);
    if (listed && day != 0 && HasBase(name, naming.list) && platform::FileExists(platform::JoinDir(dir, name)))
      files.lists.push_back({true, false, day, -1, name, "", {}});
    if (day != 0 && packed_diffs && HasBase(name, naming.diff))
      files.sources.push_back({false, false, day, -1, name, "", {}});
    if (int digits = ArchiveDayDigits(name, naming.list); digits >= 0)
      archives[0].push_back({true, true, 0, digits, name, "", {}});
    else if (int d = packed_diffs ? ArchiveDayDigits(name, naming.diff) : -1; d >= 0)
      archives[1].push_back({false, true, 0, d, name, "", {}});
  };
  // One look through the directory for the raw files and the archives.
  std::vector<formats::BaseFile> found;
  if (platform::Failure f = formats::ListBaseFiles(bases, dir, &found)) return f;
  for (const formats::BaseFile& f : found) take(f.name, true);
  // Directories of a difference file's or an archive's name: steps that
  // cannot be read.
  std::vector<std::string> directories;
  if (platform::Failure f = DirectoryNames(dir, &directories)) return f;
  for (const std::string& name : directories) take(name, false);
  // Raw files first (of two sources of one day, the raw one is taken), then
  // the lettered difference files, read for the day of the list they make,
  // then the archived lists and the archived difference files, each opened
  // to choose its member.
  for (Source& src : lettered) {
    if (platform::Failure f = LetteredDay(dir, &src)) return f;
    files.sources.push_back(std::move(src));
  }
  for (std::vector<Source>& group : archives)
    for (Source& src : group) {
      if (platform::Failure f = ReadArchiveFile(dir, naming, src, false, &src.member, &src.error)) return f;
      if (src.error.empty()) src.day = src.member.day;
      files.sources.push_back(std::move(src));
    }
  return platform::Ok();
}

platform::RunEnd RunUpdate(const UpdateOptions& o, std::FILE* out, std::FILE* err) {
  DirectoryFiles files;
  if (platform::Failure f = ScanDirectory(o.dir, o.naming, &files)) return f;
  Chain chain;
  chain.base = o.naming.list;
  for (const Source& list : files.lists) chain.days.push_back(list.day);
  if (!chain.days.empty()) {
    chain.day = formats::ChooseNewestDay(chain.days);
    chain.name = ListName(chain.base, chain.day);
    for (const Source& list : files.lists)
      if (list.day == chain.day && chain.path.empty()) chain.path = platform::JoinDir(o.dir, list.name);
  }
  bool any_list = chain.day != 0 || std::any_of(files.sources.begin(), files.sources.end(),
                                                [](const Source& s) { return s.is_list; });
  if (!any_list) {
    ErrorLine(err, NoListLine(o));
    return kExitNoNodelist;
  }
  if (std::vector<std::string> newer = PassedOver(files, chain); chain.day != 0 && !newer.empty())
    return ReportAmbiguous(chain, newer, o.check, err);
  int steps = 0;
  while (const Source* src = NextStep(files.sources, chain)) {
    platform::RunEnd end = ApplyStep(o, *src, chain, out, err);
    if (end.failure) return end;
    if (end.code != kExitCurrent) {
      if (chain.day != 0)
        ErrorLine(err, chain.name + (o.check ? " would stay the newest list; nothing written (--check)"
                                             : " stays the newest list"));
      return end;
    }
    ++steps;
  }
  if (std::vector<std::string> newer = PassedOver(files, chain); chain.day != 0 && !newer.empty())
    return ReportAmbiguous(chain, newer, o.check, err);
  if (steps == 0) {
    if (chain.day == 0) {
      ErrorLine(err, NoListLine(o));
      return kExitNoNodelist;
    }
    if (platform::RunEnd end = CheckNewest(chain, err); end.code != kExitCurrent) return end;
    Line(out, chain.name + " is current");
  }
  if (o.keep > 0)
    if (platform::Failure f = KeepNewest(o, files, chain, out)) return f;
  if (o.check) Line(out, "nothing written (--check)");
  return kExitCurrent;
}

}  // namespace nodeupdate
