// STRCOMP's own helpers for its tests, on top of platform/test_support.h:
// lines joined as a definition file holds them, a compile in this process
// and a run of the built strcomp program, the console lines they print, and
// the decoded directory of a data file.
#ifndef STRCOMP_TESTING_H_
#define STRCOMP_TESTING_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "strcomp/compile.h"
#include "strcomp/datafile.h"

namespace strcomp::testing {

namespace fs = std::filesystem;

using platform::testing::RunResult;
using platform::testing::ScratchDir;

// Lines joined with CR LF, each line ended.
inline std::string DosLines(const std::vector<std::string>& lines) {
  // The last line is ended like the others: {"a", "b"} gives "a\r\nb\r\n", six bytes. An empty
  // element gives a blank line, and an empty list gives an empty string. Elements must come
  // without a line end of their own, or the text gets two in a row.
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Runs strcomp in dir with its output captured (standard output to
// stdout_path instead when one is given; out is then empty).
inline RunResult RunStrcomp(const ScratchDir& dir, const std::vector<std::string>& args = {},
                            const char* stdout_path = nullptr) {
  // The program's path has to be the first element, ahead of the caller's arguments. STRCOMP_BIN
  // is not defined in this header, so it must be supplied from outside.
  std::vector<std::string> argv = {STRCOMP_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::testing::RunOptions options;
  // Left at its default when no path is given, which is the case where the output comes back in
  // the result.
  if (stdout_path) options.stdout_path = stdout_path;
  return platform::testing::RunProgram(argv, dir.root, options);
}

// A compile of the groups in dir, in this process: how it ended and its
// console lines, each with its line end.
struct CompileRun {
  // What CompileGroups returned. Nothing in CompileIn asserts on it, so a test that cares how the
  // compile ended has to check it itself.
  CompileStatus status;
  // Lines stand in the order they were reported. Each ends in a lone LF, not the CR LF that
  // DosLines writes, and so do the expected texts below.
  std::string out;
};
inline CompileRun CompileIn(const ScratchDir& dir) {
  // Has to be a named local: it then lasts until the function returns, so the whole compile runs
  // within its lifetime. An unnamed temporary would be gone before CompileGroups is called.
  platform::testing::InDirectory in(dir.root);
  CompileRun run;
  // Made anew for each run, so nothing held in it passes from one compile to the next.
  CompileFiles files;
  // The lambda runs during the call and fills run.out through a reference; run.status is set once
  // the call returns. The line is only a view, so its characters are copied at once. The line end
  // is added here: an empty line becomes a lone "\n" in the output.
  run.status = CompileGroups(files, [&run](std::string_view line) {
    run.out.append(line);
    run.out += '\n';
  });
  return run;
}

// Three console lines in one string: an empty one, the title and another empty one. Being inline,
// it is one object shared by all the source files that include this header.
inline const std::string kBanner = "\n*** Ambrel 1.0 String Compiler ***\n\n";

// The console lines of a group up to and with its Reading line.
inline std::string GroupStart(const std::string& name) {
  // The name goes in as given, without a change of case, for both files: "MSTRMSG" gives the lines
  // for MSTRMSG.DAT and MSTRMSG.TXT. The empty line after Reading is part of the result, so the
  // text expected next can be joined straight on.
  return "Creating " + name + ".DAT ...\n\n  Reading \"" + name + ".TXT\".\n\n";
}

// The Reading line of a default definition file, whose name is the base with DEF added: "ABC"
// gives ABCDEF.TXT. The indent and the closing empty line are those of GroupStart's Reading line,
// so this can be appended to it directly.
inline std::string DefaultReading(const std::string& base) {
  return "  Reading \"" + base + "DEF.TXT\".\n\n";
}

// The identifiers a message group lists as undefined when it defines
// nothing: the whole first set (MSTRMSG), one a line as the listing shows
// them, in the table's order.
inline const std::string kFirstSetListing =
    "  Undefined strings:\n"
    "    ACCESS_DENIED_POST_CALL\n"
    "    ACCESS_DENIED_SECTION_PRIVILEGE\n"
    "    AUTO_MESSAGE_EDITOR_BAR\n"
    "    AUTO_MESSAGE_READ\n"
    "    AUTO_MESSAGE_WARNING\n"
    "    BBS_LIST_ADD\n"
    "    BBS_LIST_ADD_BAUD_RATE\n"
    "    BBS_LIST_ADD_BOARD_NAME\n"
    "    BBS_LIST_ADD_NUMBER\n"
    "    BBS_LIST_ADD_SOFTWARE\n"
    "    BBS_LIST_VIEW\n"
    "    BULLETIN_ID\n"
    "    CHAT_BELL\n"
    "    CHAT_END\n"
    "    CHAT_LEAVE_MESSAGE\n"
    "    CHAT_PAGED_NO_ANSWER\n"
    "    CHAT_PAGED_TOO_MANY_TIMES\n"
    "    CHAT_PAGING_SYSOP\n"
    "    CHAT_REASON\n"
    "    CHAT_START\n"
    "    ERROR_FILE_MISSING\n"
    "    FILE_ADDED_TO_BATCH_DOWNLOAD\n"
    "    FILE_AREA_LISTING\n"
    "    FILE_ASCII_BEGIN\n"
    "    FILE_BATCH_NOT_ENOUGH_POINTS\n"
    "    FILE_BATCH_NOT_ENOUGH_TIME\n"
    "    FILE_BATCH_OUT_OF_RATIO\n"
    "    FILE_DOWNLOAD_ASCII\n"
    "    FILE_DOWNLOAD_EXTERNAL\n"
    "    FILE_DOWNLOAD_OFFLINE\n"
    "    FILE_DOWNLOAD_WAITING_START\n"
    "    FILE_INTERIOR_LIST_DESCRIPTION\n"
    "    FILE_INTERIOR_LIST_GLOBAL\n"
    "    FILE_INTERIOR_LIST_SINGLE\n"
    "    FILE_LIST_FILES\n"
    "    FILE_NOT_ENOUGH_TIME\n"
    "    FILE_OUT_OF_POINTS\n"
    "    FILE_OUT_OF_RATIO\n"
    "    FILE_OUT_OF_RATIO_NO_ACCESS\n"
    "    FILE_SEARCH_DESCRIPTION\n"
    "    FILE_SEARCH_FILE_MASK\n"
    "    FILE_TRANSFER_COMPLETE\n"
    "    FILE_UPLOAD_BATCH_NOTE\n"
    "    FILE_UPLOAD_CREDIT_AFTER_VALIDATE\n"
    "    FILE_UPLOAD_EXTERNAL\n"
    "    FILE_UPLOAD_SUCCESSFUL\n"
    "    FILE_UPLOAD_WAITING_START\n"
    "    ILLEGAL_FILE_MASK\n"
    "    ILLEGAL_FILE_NAME\n"
    "    KEY_CONTROL_T\n"
    "    LOGOFF_ARE_YOU_SURE\n"
    "    LOGOFF_LEAVE_MESSAGE\n"
    "    LOGON_ANSI\n"
    "    LOGON_BAD_NAME\n"
    "    LOGON_CALLER_NUMBER\n"
    "    LOGON_GUEST\n"
    "    LOGON_GUEST_NAME_ONLY\n"
    "    LOGON_GUEST_NAME_OR_HANDLE\n"
    "    LOGON_ILLEGAL\n"
    "    LOGON_LAST_FEW_CALLERS\n"
    "    LOGON_NAME_ONLY\n"
    "    LOGON_NAME_OR_HANDLE\n"
    "    LOGON_NAME_NOT_FOUND\n"
    "    LOGON_NEW_USER_NAME_ONLY\n"
    "    LOGON_NEW_USER_NAME_OR_HANDLE\n"
    "    LOGON_PASSWORD\n"
    "    LOGON_PHONE_NUMBER\n"
    "    LOGON_SPECIAL_MESSAGE\n"
    "    LOGON_SYSOP_PASSWORD\n"
    "    MENU_AREA_LIST_CHANGE_AREAS\n"
    "    MENU_ERROR\n"
    "    MENU_INACCESSIBLE_COMMAND\n"
    "    MENU_PASSWORD\n"
    "    MENU_PROMPT_TIME_LEFT\n"
    "    MENU_PROMPT_TIME_LEFT_HELP\n"
    "    MENU_UNRECOGNIZED_COMMAND\n"
    "    MESSAGE_AREA_LISTING\n"
    "    MESSAGE_EDITOR_GETTING_HELP\n"
    "    MESSAGE_EDITOR_BAR\n"
    "    MESSAGE_MAILBOX_CLOSED\n"
    "    MESSAGE_UNVALIDATED\n"
    "    NEW_USER_ADDING_RECORD\n"
    "    QUESTIONNAIRE_ID\n"
    "    SCREEN_PAUSE\n"
    "    SHELL_COMPLETED\n"
    "    SHELL_LOADING_EXTERNAL\n"
    "    SYSOP_ONE_MOMENT_START\n"
    "    SYSOP_ONE_MOMENT_END\n"
    "    SYSOP_SHELL_RETURN\n"
    "    SYSOP_WAIT\n"
    "    TIME_EXPIRED_LIMIT_PER_CALL\n"
    "    TIME_EXPIRED_LIMIT_PER_DAY\n"
    "    TIME_OUT\n"
    "    USER_ACCOUNT_EXPIRE_WARNING\n"
    "    USER_ACCOUNT_EXPIRED\n"
    "    USER_ADDRESS\n"
    "    USER_ADDRESS_VERIFY\n"
    "    USER_ANSI\n"
    "    USER_ANSI_COLOR_VERIFY\n"
    "    USER_BIRTHDAY\n"
    "    USER_BIRTHDAY_VERIFY\n"
    "    USER_CITY_STATE\n"
    "    USER_CITY_STATE_VERIFY\n"
    "    USER_COLOR\n"
    "    USER_COLUMNS\n"
    "    USER_COLUMNS_LINES_VERIFY\n"
    "    USER_COMPUTER_TYPE_NAME\n"
    "    USER_COMPUTER_TYPE_NUMBER\n"
    "    USER_COMPUTER_TYPE_VERIFY\n"
    "    USER_EXTERNAL_EDITOR\n"
    "    USER_EXTRA_CHAR_1\n"
    "    USER_EXTRA_CHAR_1_LISTING\n"
    "    USER_EXTRA_CHAR_1_VERIFY\n"
    "    USER_EXTRA_CHAR_1_VALID\n"
    "    USER_EXTRA_CHAR_2\n"
    "    USER_EXTRA_CHAR_2_LISTING\n"
    "    USER_EXTRA_CHAR_2_VERIFY\n"
    "    USER_EXTRA_CHAR_2_VALID\n"
    "    USER_EXTRA_CHAR_3\n"
    "    USER_EXTRA_CHAR_3_LISTING\n"
    "    USER_EXTRA_CHAR_3_VERIFY\n"
    "    USER_EXTRA_CHAR_3_VALID\n"
    "    USER_EXTRA_CHAR_4_LISTING\n"
    "    USER_EXTRA_CHAR_4\n"
    "    USER_EXTRA_CHAR_4_VERIFY\n"
    "    USER_EXTRA_CHAR_4_VALID\n"
    "    USER_EXTRA_DATE_1\n"
    "    USER_EXTRA_DATE_1_LISTING\n"
    "    USER_EXTRA_DATE_1_VERIFY\n"
    "    USER_EXTRA_DATE_2\n"
    "    USER_EXTRA_DATE_2_LISTING\n"
    "    USER_EXTRA_DATE_2_VERIFY\n"
    "    USER_EXTRA_NUMBER_1\n"
    "    USER_EXTRA_NUMBER_1_LISTING\n"
    "    USER_EXTRA_NUMBER_1_VERIFY\n"
    "    USER_EXTRA_NUMBER_2\n"
    "    USER_EXTRA_NUMBER_2_LISTING\n"
    "    USER_EXTRA_NUMBER_2_VERIFY\n"
    "    USER_EXTRA_NUMBER_3\n"
    "    USER_EXTRA_NUMBER_3_LISTING\n"
    "    USER_EXTRA_NUMBER_3_VERIFY\n"
    "    USER_EXTRA_NUMBER_4\n"
    "    USER_EXTRA_NUMBER_4_LISTING\n"
    "    USER_EXTRA_NUMBER_4_VERIFY\n"
    "    USER_EXTRA_PHONE_NUMBER_GENERIC\n"
    "    USER_EXTRA_PHONE_NUMBER_LISTING\n"
    "    USER_EXTRA_PHONE_NUMBER_VERIFY\n"
    "    USER_EXTRA_PHONE_NUMBER_USA\n"
    "    USER_EXTRA_STRING_1\n"
    "    USER_EXTRA_STRING_1_LISTING\n"
    "    USER_EXTRA_STRING_1_VERIFY\n"
    "    USER_EXTRA_STRING_2\n"
    "    USER_EXTRA_STRING_2_LISTING\n"
    "    USER_EXTRA_STRING_2_VERIFY\n"
    "    USER_EXTRA_STRING_3\n"
    "    USER_EXTRA_STRING_3_LISTING\n"
    "    USER_EXTRA_STRING_3_VERIFY\n"
    "    USER_GENDER\n"
    "    USER_GENDER_VERIFY\n"
    "    USER_HELP_LEVEL\n"
    "    USER_LINES\n"
    "    USER_MAILBOX_CLOSED\n"
    "    USER_MAILBOX_FORWARD\n"
    "    USER_MAILBOX_FORWARD_WHO\n"
    "    USER_MAXIMUM_BAUD\n"
    "    USER_MAXIMUM_BAUD_VERIFY\n"
    "    USER_NAME_OR_NUMBER\n"
    "    USER_PASSWORD\n"
    "    USER_PASSWORD_VERIFY\n"
    "    USER_PAUSE\n"
    "    USER_PAUSE_VERIFY\n"
    "    USER_PHONE_NUMBER_1_GENERIC\n"
    "    USER_PHONE_NUMBER_1_VERIFY\n"
    "    USER_PHONE_NUMBER_1_USA\n"
    "    USER_PHONE_NUMBER_2_GENERIC\n"
    "    USER_PHONE_NUMBER_2_VERIFY\n"
    "    USER_PHONE_NUMBER_2_USA\n"
    "    USER_REAL_NAME\n"
    "    USER_REAL_NAME_VERIFY\n"
    "    USER_UPDATING_INFORMATION_END\n"
    "    USER_UPDATING_INFORMATION_START\n"
    "    USER_USER_NAME_VERIFY\n"
    "    USER_VT100_TABS\n"
    "    USER_VT100_TABS_VERIFY\n"
    "    USER_ZIP_CODE_GENERIC\n"
    "    USER_ZIP_CODE_VERIFY\n"
    "    USER_ZIP_CODE_USA\n"
    "    VALIDATE_PASSWORD\n"
    "    VOTING_NO_ACCESS\n"
    "    VOTING_REQUIRED\n"
    "    VOTING_THANK_YOU\n";

// The second set (TSTRMSG) less BROWSE_HEADER_NORMAL, its first name.
inline const std::string kSecondSetListingButTheFirst =
    "  Undefined strings:\n"
    "    BROWSE_HEADER_WHO_UL\n"
    "    CONFIG_ALTERNATE_TEXT_FILE_DIRECTORY\n"
    "    CONFIG_COM_PORT\n"
    "    CONFIG_DICTIONARY_FILE_DIRECTORY\n"
    "    CONFIG_MAIN_DATA_FILE_DIRECTORY\n"
    "    CONFIG_MAIN_MENU\n"
    "    CONFIG_MULTI_USER_DIRECTORY\n"
    "    CONFIG_NODE_LIST_DIRECTORY\n"
    "    CONFIG_SWAP_FILE_DIRECTORY\n"
    "    CONFIG_TIME_PER_DAY_OR_CALL\n"
    "    EDITOR_GENERIC_HELP\n"
    "    FILE_INTERIOR_LISTING_HEADER\n"
    "    FILE_SECTION_EDITOR_LISTING_HEADER_1\n"
    "    FILE_SECTION_EDITOR_LISTING_HEADER_2\n"
    "    MENU_COMMAND_LISTING_HEADER\n"
    "    MENU_EDITOR_COMMAND_LISTING_HEADER\n"
    "    MENU_EDITOR_COMMAND_LISTING_HELP\n"
    "    MENU_EDITOR_MENU_EDIT_HELP\n"
    "    MENU_EDITOR_MENU_LISTING_HEADER\n"
    "    MESSAGE_EDITOR_COMMAND_HELP_COSYSOP\n"
    "    MESSAGE_EDITOR_COMMAND_HELP_NORMAL\n"
    "    MESSAGE_EDITOR_CONTROL_HELP\n"
    "    MESSAGE_SECTION_EDITOR_LISTING_HEADER\n"
    "    MODEM_CONTROL_STRING_CHARACTERS\n"
    "    MODEM_EDITOR_HELP\n"
    "    MODEM_RESULT_EDITOR_HELP\n"
    "    MODEM_RESULT_LISTING_HEADER\n"
    "    MODEM_RESULT_LISTING_HELP\n"
    "    NEW_USER_QUESTION_EDITOR_LISTING_HEADER\n"
    "    SHELL_ERROR_NEGATIVE_1\n"
    "    SHELL_ERROR_NEGATIVE_2\n"
    "    SHELL_ERROR_NEGATIVE_3\n"
    "    SHELL_ERROR_NEGATIVE_4\n"
    "    SHELL_ERROR_NEGATIVE_5\n"
    "    SYSOP_FUNCTION_MENU\n"
    "    USER_CONFIGURATION_FLAG_HELP\n"
    "    USER_EDITOR_CLEAR_HELP\n"
    "    USER_EDITOR_HELP\n"
    "    USER_EDITOR_OPTIONS_HELP\n"
    "    USER_EDITOR_OPTIONS_TAG\n"
    "    USER_EDITOR_TAGGED_HELP\n"
    "    USER_LISTING_HEADER\n"
    "    USER_SPECIAL_FLAG_HELP\n";

// The directory at the start of a data file, decoded. Only the first kDirectorySize bytes are
// passed on; the bodies after them play no part. BodyOf relies on this to find its slot.
inline formats::SlotDirectory DirectoryOf(const std::string& data) {
  std::string head = data.substr(0, formats::kDirectorySize);
  // A file shorter than the directory is filled up with zeros, so the decoder gets a full-sized
  // buffer and does not read past the end of the string. The entries that were cut off then read
  // as zero, which BodyOf takes for undefined slots.
  head.resize(formats::kDirectorySize, '\0');
  return formats::DecodeDirectory(reinterpret_cast<const unsigned char*>(head.data()));
}

// True when the file starts with the count 235 and every entry zero.
inline bool DirectoryAllZero(const std::string& data) {
  // Comes first because DirectoryOf's padding is not wanted here: a file cut short must fail and
  // not pass for one full of zeros. It also keeps the substr from byte 2 within the string. A
  // longer file is accepted, and what follows the directory is not looked at.
  if (data.size() < static_cast<std::size_t>(formats::kDirectorySize)) return false;
  // The count is stored low byte first: 0xEB is 14 * 16 + 11 = 235, and the high byte is 0. The
  // length 2 must be given, since a string built from the literal alone would stop at the zero
  // byte and hold one character, which never equals two.
  if (data.substr(0, 2) != std::string("\xEB\x00", 2)) return false;
  // Compares the raw bytes, not decoded entries, so a single nonzero byte anywhere after the count
  // makes the result false.
  return data.substr(2, formats::kDirectorySize - 2) == std::string(formats::kDirectorySize - 2, '\0');
}

// The body a slot points to.
inline std::string BodyOf(const std::string& data, int slot) {
  // Slots are numbered from 1 and the array from 0: slot 12 is slots[11]. The number is not
  // checked, so slot must be at least 1 and no higher than the directory's last.
  const formats::SlotEntry& e = DirectoryOf(data).slots[slot - 1];
  // Offset 0 is where the directory itself begins, so no body can be there and the value is free
  // to mean undefined. The marker text keeps such a slot apart from a defined one with an empty
  // body, which gives "".
  if (e.offset == 0) return "<undefined>";
  // The offset counts from the start of the file, not from the end of the directory. A length that
  // runs past the end is clipped: offset 1000 and length 50 in a file of 1020 bytes give 20 bytes.
  // An offset beyond the end makes substr throw std::out_of_range.
  return data.substr(static_cast<std::size_t>(e.offset), e.length);
}

}  // namespace strcomp::testing

#endif  // STRCOMP_TESTING_H_
