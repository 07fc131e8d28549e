/*
 * Turns a parsed command line into an Outcome, an exit code with the text for both output streams,
 * and prints nothing itself. RunCommand settles which file is meant, named or found by the search,
 * and one of three steps then shows, changes or creates it. Both writing steps go through
 * WriteWhole, then report the absolute path and add a note if the new directory has a problem from
 * here. What these two refuse ends as kExitUsage with one line of text, while a failed read, write
 * or replace travels in Outcome::failure without text.
 */
#include "statusdat/steps.h"

#include "platform/cmdline.h"
#include "platform/doserror.h"
#include "platform/dosfile.h"
#include "platform/dosfind.h"
#include "platform/failure.h"
#include "platform/replace.h"
#include "platform/text.h"
#include "platform/wholefile.h"

namespace statusdat {

namespace {

constexpr char kProgram[] = "statusdat: ";

// Callers pass bare text without prefix or line end: "x" becomes "statusdat: x\n".
std::string ErrLine(const std::string& text) { return kProgram + text + "\n"; }

Outcome Failed(const std::string& text) { return {kExitUsage, "", ErrLine(text), {}}; }

std::string NoneFoundText() {
  return std::string("no ") + formats::kStatusFileName +
         " in the current directory, beside the program or along PATH; the programs take the current "
         "directory as the nodelist directory";
}

// FILE: nodelist directory "DIR".
std::string DirectoryLine(const std::string& file, const std::string& dir) {
  return platform::EscapeInput(file) + ": nodelist directory " + platform::Quoted(dir) + "\n";
}

// An existing file's path as on disk, made absolute.
std::string ShownPath(const std::string& file) {
  std::string real;
  // If nothing resolves, the name is made absolute as it was typed. The writing steps call this
  // after the write, when the file exists and its spelling on disk can be shown.
  return platform::ExpandPath(platform::ResolvePath(file, platform::EntryKind::kFile, &real) ? real : file);
}

Outcome Show(const formats::NodelistDirChoice& choice) {
  // An empty status_file means that no file was found, so this test comes first: the later lines
  // name the file.
  if (choice.status_file.empty()) return {kExitNoDirectory, "", ErrLine(NoneFoundText()), {}};
  if (!choice.problem.empty()) return {kExitNoDirectory, "", ErrLine(formats::NodelistDirNote(choice)), {}};
  return {0, DirectoryLine(choice.status_file, choice.dir), "", {}};
}

// Writes bytes as the whole of name, through a replacing output; *why: ""
// or why it cannot be made. A failed write or replace is the failure.
platform::Failure WriteWhole(const std::string& name, const std::string& bytes, std::string* why) {
  why->clear();
  platform::ReplacingFile out;
  // This failure comes back as Ok with the reason in *why, so a caller must test both the returned
  // failure and why before it reports success.
  if (platform::Failure f = platform::CreateReplacing(name, &out)) {
    *why = "cannot write " + platform::EscapeInput(name) + ": " + platform::DosErrorText(f.code);
    return platform::Ok();
  }
  if (platform::Failure f = platform::WriteFile(out.file, bytes.data(), bytes.size())) return f;
  return platform::CommitReplacing(out);
}

// The outcome of a failure that ends the run.
Outcome Ended(platform::Failure f) {
  Outcome o;
  // Copied before f is moved from on the next line.
  o.code = f.code;
  o.failure = std::move(f);
  return o;
}

// A note when the directory written names none from here (a relative one is
// taken from the directory each program runs in).
std::string CheckWritten(const std::string& dir) {
  std::string problem = formats::NodelistDirProblem(dir);
  if (problem.empty()) return "";
  std::string note = "note: " + problem;
  // The addition depends on the native form not starting with '/': "missing" gets it,
  // "/srv/missing/" does not. The note leaves the exit code at 0, as the file has been written.
  if (platform::NativePath(dir)[0] != '/') note += " here (a relative directory is taken from where a program runs)";
  return ErrLine(note);
}

Outcome Set(const std::string& file, const std::string& dir) {
  platform::WholeFile data;
  platform::WholeFileResult r = platform::ReadWholeFile(file, platform::kNoSizeLimit, &data);
  if (r.fault == platform::WholeFileFault::kOpen)
    return Failed("cannot open " + platform::EscapeInput(file) + ": " + r.failure.reason);
  if (r.fault != platform::WholeFileFault::kNone) return Ended(r.failure);
  // Holds the whole file, not just the first record, so that whatever follows the record is
  // written back with it.
  std::string bytes(data.bytes());
  formats::StatusRecord old;
  // Decoding comes first because old must keep the previous directory for the "(was ...)" text;
  // SetNodelistDir then changes bytes in place.
  if (!formats::DecodeStatusRecord(bytes, &old) || !formats::SetNodelistDir(&bytes, dir))
    return Failed(platform::EscapeInput(file) + " holds no whole record (" +
                  platform::NumberText(static_cast<int64_t>(bytes.size())) + " bytes of " +
                  platform::NumberText(formats::StatusRecord::kSize) +
                  "): it is no Status.Dat of the board; remove it and make one with --create --set DIR");
  std::string why;
  if (platform::Failure f = WriteWhole(file, bytes, &why)) return Ended(std::move(f));
  if (!why.empty()) return Failed(why);
  return {0,
          platform::EscapeInput(ShownPath(file)) + ": nodelist directory set to " + platform::Quoted(dir) + " (was " +
              platform::Quoted(old.NodelistDir) + ")\n",
          CheckWritten(dir), {}};
}

Outcome Create(const std::string& file, const std::string& dir) {
  std::string real;
  // Asks for kAny, not kFile as elsewhere, and refuses with the name found on disk: STATUS.DAT is
  // turned down when Status.Dat is there.
  if (platform::ResolvePath(file, platform::EntryKind::kAny, &real))
    return Failed(platform::EscapeInput(real) + " already exists; --set DIR alone changes its nodelist directory");
  std::string why;
  if (platform::Failure f = WriteWhole(file, formats::NewStatusFile(dir), &why)) return Ended(std::move(f));
  if (!why.empty()) return Failed(why);
  return {0, platform::EscapeInput(ShownPath(file)) + ": created, nodelist directory " + platform::Quoted(dir) + "\n",
          CheckWritten(dir), {}};
}

}  // namespace

Outcome RunCommand(const CommandLine& c, const formats::StatusSearch& where) {
  switch (c.command) {
    case Command::kCreate:
      return Create(c.file, c.dir);
    case Command::kSet: {
      std::string file = c.file;
      // Only the path is taken from the search. A problem with the directory now stored is
      // ignored, so a file that names a missing directory can still be set.
      if (file.empty()) file = formats::ChooseNodelistDir(where).status_file;
      if (file.empty()) return Failed(NoneFoundText() + "; --create --set DIR makes one");
      return Set(file, c.dir);
    }
    // Any command other than the two above is shown, so a caller must deal with help, version and
    // refused command lines before calling.
    default:
      return Show(c.file.empty() ? formats::ChooseNodelistDir(where) : formats::ChooseNodelistDirOf(c.file));
  }
}

}  // namespace statusdat
