/*
 * Runs nodecoord's three jobs: making a difference file between two lists, cutting a branch out of
 * a list as a segment, and merging a segment back into a list. RunNodecoord answers help, version
 * and refused command lines itself, then sets up temporary names and signals before it hands over
 * to a job. A job brings its inputs in through Read, builds the result in memory and passes it to
 * Write. Two outcomes travel apart: a returned Failure goes straight up to the caller, while Ok
 * with *ok false means the problem has been told and the job ends with kExitBadInput.
 */
#include "nodecoord/run.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <span>
#include <thread>

#include "formats/nodediff.h"
#include "formats/nodediff_write.h"
#include "formats/nodelist_crc.h"
#include "nodecoord/cmdline.h"
#include "platform/cmdline.h"
#include "platform/dosfile.h"
#include "platform/replace.h"
#include "platform/signals.h"
#include "platform/stdfds.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "platform/wholefile.h"

namespace nodecoord {
namespace {

// The largest list read.
constexpr std::size_t kMaxListBytes = std::size_t{1} << 30;
// The most threads the difference search hashes with.
constexpr unsigned kMaxThreads = 8;

// An input read whole (mapped where the system allows, else read) and in
// the in-memory form.
struct Input {
  // text points into map, file or made, so it is good only as long as this Input lives. That is
  // why Read fills the caller's Input in place.
  platform::MappedFile map;
  platform::WholeFile file;
  std::string made;  // the lines rewritten with CR LF where they were not
  std::string_view text;
  // Runs also when no mapping was made, as after a failed open or when the bytes were read into
  // file instead.
  ~Input() { platform::Unmap(map); }
};

// For messages only; files are opened and written under the name as given.
std::string Name(std::string_view name) { return platform::EscapeInput(name); }

void Problem(const std::string& what) { std::fprintf(stderr, "%s: %s\n", kProgram, what.c_str()); }

// hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into 1. A
// machine with 32 gives 8.
int Threads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads)); }

// Reads name into *in; false (and the line said) when it cannot be opened
// or is too large; a failed read is the failure.
platform::Failure Read(const std::string& name, Input* in, bool* ok) {
  *ok = false;
  platform::DosFile f;
  // Cleared so that the text made from errno below cannot come from an earlier call.
  errno = 0;
  if (platform::Failure open = platform::OpenForRead(name, &f)) {
    Problem("cannot open " + Name(name) + ": " + platform::OpenFailureText(name, errno));
    return platform::Ok();
  }
  const std::size_t size = static_cast<std::size_t>(f.size_at_open);
  // Checked before mapping or reading. A list of exactly 1 << 30 bytes still passes, and the
  // message gives the limit as 1024 MB.
  if (size > kMaxListBytes) {
    Problem("cannot read " + Name(name) + ": it is larger than " +
            platform::NumberText(static_cast<long long>(kMaxListBytes >> 20)) + " MB");
    return platform::Ok();
  }
  std::string_view bytes;
  if (platform::MapReadOnly(f, size, &in->map)) {
    bytes = std::string_view(reinterpret_cast<const char*>(in->map.data), in->map.size);
  } else {
    // The limit goes along again because the check above saw only the size at open.
    platform::WholeFileResult r = platform::ReadOpenFile(f, kMaxListBytes, &in->file);
    if (r.fault != platform::WholeFileFault::kNone) return r.failure;
    bytes = in->file.bytes();
  }
  // bytes stays usable after the close: a mapping is held until Input's destructor, and bytes that
  // were read belong to in->file.
  if (platform::Failure closed = platform::CloseFile(f)) return closed;
  in->text = formats::NormalizeLines(bytes, &in->made, Threads());
  *ok = true;
  return platform::Ok();
}

// Writes the parts as the whole of name; a file that cannot be made (a
// symbolic link to nothing at its name among them), a failed write or
// replace is the failure ("Runtime error N", as every tool tells it).
platform::Failure Write(const std::string& name, std::span<const std::string_view> parts, bool* ok) {
  *ok = false;
  platform::ReplacingFile out;
  if (platform::Failure f = platform::CreateReplacing(name, &out)) return f;
  for (std::string_view part : parts)
    if (platform::Failure f = platform::WriteFile(out.file, part.data(), part.size())) {
      // A part that fails to go out drops the whole output, so a half-written file is not
      // committed under the name.
      platform::AbandonReplacing(out);
      return f;
    }
  if (platform::Failure f = platform::CommitReplacing(out)) return f;
  *ok = true;
  return platform::Ok();
}

// The folder part of a path, its "/" kept ("" for none), and the rest.
std::string_view Folder(std::string_view path) { return path.substr(0, path.rfind('/') + 1); }
// Without a "/" rfind gives npos, and npos + 1 wraps to 0: the whole path is the leaf and Folder
// is empty.
std::string_view Leaf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

bool HasLower(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}
// One small letter anywhere in like makes all of text small, so "Nodelist" counts as small.
// Otherwise text stays as it came; it is not raised to capitals.
std::string InCaseOf(std::string_view like, std::string text) {
  if (HasLower(like))
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The three digits after the last "." of a leaf name, or "".
std::string_view DayPart(std::string_view leaf) {
  const std::size_t dot = leaf.rfind('.');
  // A leaf such as ".123" has no base name before the dot, so it counts as having no day.
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string_view ext = leaf.substr(dot + 1);
  return ext.size() == 3 && ext.find_first_not_of("0123456789") == std::string_view::npos ? ext : "";
}

// The output's name: the one given, else the default; "" (and the line
// said) when there is none.
std::string OutputName(const CommandLine& cl, const std::string& default_name, const char* why) {
  // A given --output wins even where no default could be made, so a list not named BASE.nnn can
  // still be used with it.
  if (!cl.output.empty()) return cl.output;
  if (default_name.empty()) Problem(std::string(why) + ": give the file to write with --output");
  return default_name;
}

platform::RunEnd RunDiff(const CommandLine& cl) {
  // The name is settled before either list is read, since it depends on the command line alone.
  // The temporary string behind c_str() lives until the end of this statement, which covers the
  // call.
  const std::string target = OutputName(cl, DefaultDiffName(cl.list), ("no default name for the difference file to " + Name(cl.list) + " (it is not BASE.nnn)").c_str());
  if (target.empty()) return kExitBadInput;
  Input old_list, new_list;
  bool ok = false;
  if (platform::Failure f = Read(cl.first, &old_list, &ok)) return f;
  if (!ok) return kExitBadInput;
  if (platform::Failure f = Read(cl.list, &new_list, &ok)) return f;
  if (!ok) return kExitBadInput;
  const formats::MadeDiff made = formats::MakeNodediff(old_list.text, new_list.text, Threads());
  // The difference goes out just as made; the Ctrl-Z that the segment and merge jobs add is not
  // added here.
  const std::string_view parts[] = {made.text};
  if (platform::Failure f = Write(target, parts, &ok)) return f;
  if (!ok) return kExitBadInput;
  if (!cl.quiet)
    std::printf("%s: %zu lines copied, %zu dropped, %zu added; %zu bytes\n", Name(target).c_str(), made.copied,
                made.dropped, made.added, made.text.size());
  return kExitOk;
}

// The list's day from its first line (0 for none).
int ListDay(std::string_view list) { return formats::HeaderDay(formats::FirstLine(list)); }

platform::RunEnd RunSegment(const CommandLine& cl) {
  // Parsed before the list is opened, so a malformed address is refused as a command line fault,
  // with kExitRefused rather than kExitBadInput.
  const std::optional<formats::BranchAddress> address = formats::ParseBranchAddress(cl.address);
  if (!address) {
    std::fprintf(stderr, "%s\n",
                 platform::RefusalLine(kProgram, platform::OptionFault("--segment", "takes an address such as 2:, 2:24, 2:240/0 or 2:240/5, not " + platform::Quoted(cl.address))).c_str());
    return kExitRefused;
  }
  Input list;
  bool ok = false;
  if (platform::Failure f = Read(cl.list, &list, &ok)) return f;
  if (!ok) return kExitBadInput;
  const std::optional<formats::Branch> branch = formats::FindBranch(list.text, *address);
  if (!branch) {
    Problem(Name(cl.list) + " has no " + formats::BranchName(*address));
    return kExitBadInput;
  }
  const int day = ListDay(list.text);
  // The name is made from the address of the branch found, whose tier picks ZONE, REGION, NET or
  // HUB. It needs the day from the list's first line, so it can only be settled after the read.
  const std::string target = OutputName(cl, DefaultSegmentName(cl.list, branch->address, day), "no default name");
  if (target.empty()) return kExitBadInput;
  const std::string segment = formats::MakeSegment(list.text, *branch, day);
  // The in-memory form has no Ctrl-Z, so one is put at the end here, as a part of its own. kCtrlZ
  // is a single char without a terminator, hence the explicit length of 1.
  const std::string_view parts[] = {segment, std::string_view(&platform::kCtrlZ, 1)};
  if (platform::Failure f = Write(target, parts, &ok)) return f;
  if (!ok) return kExitBadInput;
  // The CRC starts from 0 and covers the segment after its first line; the Ctrl-Z is only in parts
  // and is not counted.
  if (!cl.quiet)
    std::printf("%s: %s, %zu lines from line %zu of %s; CRC %s\n", Name(target).c_str(),
                formats::BranchName(branch->address).c_str(), branch->lines, branch->first_line, Name(cl.list).c_str(),
                formats::CrcText(formats::Crc16Update(0, segment.substr(segment.find('\n') + 1))).c_str());
  return kExitOk;
}

// The branch to replace is named by the segment itself, not by the command line. The segment is
// therefore read and checked first, and a bad one ends the job before the list is opened.
platform::RunEnd RunMerge(const CommandLine& cl) {
  Input segment, list;
  bool ok = false;
  if (platform::Failure f = Read(cl.first, &segment, &ok)) return f;
  if (!ok) return kExitBadInput;
  const formats::Segment read = formats::ReadSegment(segment.text);
  if (!read.fault.empty()) {
    Problem(Name(cl.first) + " is no segment: " + read.fault);
    return kExitBadInput;
  }
  if (platform::Failure f = Read(cl.list, &list, &ok)) return f;
  if (!ok) return kExitBadInput;
  const std::optional<formats::Branch> branch = formats::FindBranch(list.text, read.address);
  if (!branch) {
    Problem(Name(cl.list) + " has no " + formats::BranchName(read.address) + " for " + Name(cl.first) + " to replace");
    return kExitBadInput;
  }
  const std::string merged = formats::MergeSegment(list.text, *branch, read.body);
  // Without --output the list is replaced by its merged form. merged is a string of its own,
  // complete before Write begins.
  const std::string target = cl.output.empty() ? cl.list : cl.output;
  const std::string_view parts[] = {merged, std::string_view(&platform::kCtrlZ, 1)};
  if (platform::Failure f = Write(target, parts, &ok)) return f;
  if (!ok) return kExitBadInput;
  if (!cl.quiet)
    std::printf("%s: %s replaced (%zu lines for %zu); CRC %s\n", Name(target).c_str(),
                formats::BranchName(read.address).c_str(), formats::CountLines(read.body), branch->lines,
                formats::CrcText(formats::NodelistBodyCrc(merged)).c_str());
  return kExitOk;
}

}  // namespace

// "NODELIST.123" gives "NODEDIFF.123", while "net.005" gives "net.d05": D takes the place of the
// day's first digit.
std::string DefaultDiffName(std::string_view new_list) {
  const std::string_view leaf = Leaf(new_list), day = DayPart(leaf);
  if (day.empty()) return "";
  // A day that is not empty proves the leaf ends in a dot and three digits, so there are 4
  // characters to take off.
  const std::string_view base = leaf.substr(0, leaf.size() - 4);
  const std::string name = platform::UpperCase(base) == "NODELIST"
                               ? InCaseOf(base, "NODEDIFF") + "." + std::string(day)
                               : std::string(base) + "." + InCaseOf(base, "D") + std::string(day.substr(1));
  return std::string(Folder(new_list)) + name;
}

// For hub 5 of net 280 on day 7, "lists/nodelist.365" gives "lists/hub280-5.007". With day 0 the
// list's own three digits are used, giving "lists/hub280-5.365", and a list without them gives "".
std::string DefaultSegmentName(std::string_view list, const formats::BranchAddress& a, int day) {
  std::string base;
  switch (a.tier) {
    case formats::Tier::kZone:
      base = "ZONE" + std::to_string(a.zone);
      break;
    case formats::Tier::kRegion:
      base = "REGION" + std::to_string(a.net);
      break;
    case formats::Tier::kNet:
      base = "NET" + std::to_string(a.net);
      break;
    case formats::Tier::kHub:
      base = "HUB" + std::to_string(a.net) + "-" + std::to_string(a.node);
      break;
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", day);
  const std::string_view leaf = Leaf(list);
  const std::string ext = day > 0 ? std::string(digits) : std::string(DayPart(leaf));
  if (ext.empty()) return "";
  return std::string(Folder(list)) + InCaseOf(leaf, base) + "." + ext;
}

platform::RunEnd RunNodecoord(int argc, char** argv) {
  // Comes before anything opens a file: a file opened while descriptor 1 or 2 is closed could be
  // given that number, and messages would then be written into it.
  platform::OpenClosedStandardDescriptors();
  // Skips the program name, and gives an empty span when argc is 0, where there is no argv[0] to
  // step over.
  const CommandLine cl =
      ParseCommandLine(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
  switch (cl.command) {
    case Command::kHelp:
      std::fputs(HelpText().c_str(), stdout);
      return kExitOk;
    case Command::kVersion:
      std::printf("%s\n", VersionLine().c_str());
      return kExitOk;
    case Command::kRefuse:
      std::fprintf(stderr, "%s\n%s\n", cl.error.c_str(), UsageLine().c_str());
      return kExitRefused;
    default:
      break;
  }
  // Both calls come before a job starts, so the prefix and the signal handling are in place when
  // Write creates its output.
  platform::SetTempPrefix(".NODECOORD-");
  platform::HandleEndingSignals();
  if (cl.command == Command::kDiff) return RunDiff(cl);
  if (cl.command == Command::kSegment) return RunSegment(cl);
  return RunMerge(cl);
}

}  // namespace nodecoord
