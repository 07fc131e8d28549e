/*
 * Packs members into ZIP and 7-Zip archives in memory with MakeArchive and reads them back through
 * ReadArchive, ReadArchiveMember and ReadChosenMember. The tests cover which names are taken, the
 * limits on size, total and count, and the choice of one member by name before its data is
 * unpacked. Since a refusal is returned as text, most checks compare the error or a part of it, so
 * rewording a message in archive.cc means changing it here too. Success is an empty error, and a
 * refused ReadArchive must also return no members.
 */
#include "nodeupdate/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/locate.h"
#include "nodeupdate/test_lists.h"

namespace nodeupdate {
namespace {

using testing::MakeArchive;
using testing::TestMember;

// Stands as the contents of NODELIST.003 in several tests. Its size also serves as the limit in
// the size test, so the text can change without a number to adjust.
const std::string kList = testing::MakeList(3, {"Zone,1,North_America", ",1,x,y"});

// The name must be exactly four characters longer than the base, with a dot, a letter and two
// digits: Z03 gives 0 * 10 + 3 = 3. Z3 and Z030 fail on length, 003 on the letter, ZIP on the
// digits and NODELIST.Z03 on the base.
TEST(ArchiveDayDigitsTest, ALetterAndTwoDigits) {
  struct Case {
    const char* name;
    int digits;
  } cases[] = {
      {"NODEDIFF.Z03", 3}, {"nodediff.a99", 99}, {"NODEDIFF.003", -1}, {"NODEDIFF.Z3", -1},
      {"NODEDIFF.ZIP", -1}, {"NODELIST.Z03", -1}, {"NODEDIFF.Z030", -1}, {"NODEDIFF_Z03", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveDayDigits(c.name, "NODEDIFF"), c.digits) << c.name;
}

TEST(ReadArchiveTest, ZipAnd7ZipMembersComeBackWhole) {
  for (int format : {ARCHIVE_FORMAT_ZIP, ARCHIVE_FORMAT_7ZIP}) {
    std::string zip = MakeArchive(format, {{"nodelist.003", kList}, {"NODEDIFF.003", "diff"}});
    ArchiveContents c = ReadArchive(zip, true);
    ASSERT_EQ(c.error, "") << format;
    ASSERT_EQ(c.members.size(), 2u);
    // The name keeps the case it has in the archive, while base is upper-cased, so callers can
    // compare bases directly.
    EXPECT_EQ(c.members[0].name, "nodelist.003");
    EXPECT_EQ(c.members[0].base, "NODELIST");
    EXPECT_EQ(c.members[0].day, 3);
    EXPECT_EQ(c.members[0].bytes, kList);
    EXPECT_EQ(c.members[1].base, "NODEDIFF");
    EXPECT_EQ(c.members[1].bytes, "diff");
    // Names only.
    c = ReadArchive(zip, false);
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.members[0].day, 3);
    // Without data the member is still checked and listed, but its contents stay unread.
    EXPECT_EQ(c.members[0].bytes, "");
  }
}

TEST(ReadArchiveTest, BadMembersRefuseTheWholeArchive) {
  // error is a part of the expected message. CheckMember tests for a path before the file type and
  // the name, so "../NODELIST.003" is reported as a path. The directory comes back with a slash at
  // its end and is caught by that same test, not as a wrong file type. 367 has three digits but is
  // no day of a year.
  struct Case {
    std::vector<TestMember> members;
    const char* error;
  } cases[] = {
      {{{"NODELIST.003", kList}, {"../x", "evil"}}, "the member name \"../x\" is a path"},
      {{{"../NODELIST.003", kList}}, "is a path"},
      {{{"/tmp/NODELIST.003", kList}}, "is a path"},
      {{{"sub/NODELIST.003", kList}}, "is a path"},
      {{{"sub\\NODELIST.003", kList}}, "is a path"},
      {{{"NODELIST.003", kList}, {"README.TXT", "hello"}}, "\"README.TXT\" is not a nodelist or difference file"},
      {{{"NODELIST.3", kList}}, "not a nodelist or difference file"},
      {{{"NODELIST.367", kList}}, "not a nodelist or difference file"},
      {{{"NODELIST.003", "", AE_IFLNK}}, "is not a plain file"},
      {{{"NODELIST.003", "", AE_IFDIR}}, "\"NODELIST.003/\" is a path"},
      {{}, ""},  // an empty ZIP archive is not even taken for one
  };
  for (const Case& c : cases) {
    for (int format : {ARCHIVE_FORMAT_ZIP, ARCHIVE_FORMAT_7ZIP}) {
      ArchiveContents got = ReadArchive(MakeArchive(format, c.members), true);
      EXPECT_NE(got.error, "");
      EXPECT_NE(got.error.find(c.error), std::string::npos) << format << ": " << got.error;
      // A good member read before the bad one is dropped too; ReadMembers clears the list on any
      // error.
      EXPECT_TRUE(got.members.empty());
    }
  }
}

TEST(ReadArchiveTest, AMemberOverTheLimitIsRefused) {
  std::string zip = MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODELIST.003", kList}});
  // The limit is inclusive: a member of exactly max_member bytes is taken, one byte more is
  // refused.
  EXPECT_EQ(ReadArchive(zip, true, kList.size()).error, "");
  EXPECT_NE(ReadArchive(zip, true, kList.size() - 1).error.find("is larger than"), std::string::npos);
  // With no data read, the refusal can come only from the size given in the member's header.
  EXPECT_NE(ReadArchive(zip, false, kList.size() - 1).error.find("is larger than"), std::string::npos);
}

TEST(ReadArchiveTest, TooManyMembers) {
  std::vector<TestMember> members;
  // Makes 17 members, .001 to .017. The names must be valid and the first 16 must pass, or a name
  // error would come before the count is reached.
  for (std::size_t i = 1; i <= kMaxMembers + 1; ++i)
    members.push_back({"NODEDIFF." + formats::DayExtension(static_cast<int>(i)), "x"});
  EXPECT_NE(ReadArchive(MakeArchive(ARCHIVE_FORMAT_ZIP, members), false).error.find("more than"), std::string::npos);
}

// An archive of many members of the largest size each (zeros, packed small):
// the member is chosen by the names before any data is read, only its data
// is read, and no read keeps more than the total.
TEST(ReadArchiveMemberTest, ChosenByNamesAndOnlyItsDataRead) {
  // 1 MiB, or 1048576 bytes, the figure the total's message shows at the end of this test.
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  const std::string big(kLimit, '\0');
  std::vector<TestMember> diffs, lists_and_diff;
  // Sixteen members is just within kMaxMembers, so the count does not refuse these archives. diffs
  // gets 16 NODEDIFF members; lists_and_diff gets 15 NODELIST members and a single NODEDIFF.003.
  for (int day = 1; day <= static_cast<int>(kMaxMembers); ++day) {
    diffs.push_back({"NODEDIFF." + formats::DayExtension(day), big});
    lists_and_diff.push_back({(day == 3 ? "NODEDIFF." : "NODELIST.") + formats::DayExtension(day), big});
  }
  const std::string bomb = MakeArchive(ARCHIVE_FORMAT_ZIP, diffs);
  const std::string one = MakeArchive(ARCHIVE_FORMAT_ZIP, lists_and_diff);
  ASSERT_LT(bomb.size() + one.size(), kLimit);  // small on disk, large unpacked

  ArchiveMember m;
  EXPECT_EQ(ReadArchiveMember(bomb, "NODEDIFF", 3, true, &m, kLimit), "it holds more than one NODEDIFF.nnn");
  // ReadArchiveMember passes its member limit as the total as well. The chosen member fills that
  // total exactly, so unpacking any other member's data would have made this fail.
  EXPECT_EQ(ReadArchiveMember(one, "NODEDIFF", 3, true, &m, kLimit), "");
  EXPECT_EQ(m.name, "NODEDIFF.003");
  EXPECT_EQ(m.bytes, big);
  // The only NODEDIFF is for day 3, and 3 % 100 is not 4.
  EXPECT_EQ(ReadArchiveMember(one, "NODEDIFF", 4, true, &m, kLimit),
            "it holds NODEDIFF.003, whose day does not end in its name's two digits");
  EXPECT_EQ(ReadArchiveMember(one, "NODELIST", 3, false, &m, kLimit), "it holds more than one NODELIST.nnn");
  // Reading every member's data stops at the total.
  for (const std::string* zip : {&bomb, &one})
    EXPECT_NE(ReadArchive(*zip, true, kLimit, kLimit).error.find("the members together are larger than 1048576"),
              std::string::npos);
}

// Another network's archives: members named after its own base, matched
// without regard to case; FidoNet's names are none of its members.
TEST(ReadArchiveMemberTest, AnotherNetworksBase) {
  const std::vector<std::string> fsx = {"FSXNET"};
  ArchiveMember m;
  // Day 233 fits the digits 33, because only the day's last two digits (233 % 100) are compared.
  EXPECT_EQ(ReadArchiveMember(MakeArchive(ARCHIVE_FORMAT_ZIP, {{"fsxnet.233", "list"}}), "FSXNET", 33, true, &m,
                              kMaxMemberBytes, fsx),
            "");
  EXPECT_EQ(m.name, "fsxnet.233");
  EXPECT_EQ(m.base, "FSXNET");
  EXPECT_EQ(m.bytes, "list");
  // With bases other than FidoNet's the message names those expected; with the default bases, as
  // in the next check, it ends without them.
  EXPECT_EQ(ReadArchiveMember(MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODELIST.233", "list"}}), "FSXNET", 33, true, &m,
                              kMaxMemberBytes, fsx),
            "the member \"NODELIST.233\" is not a nodelist or difference file (FSXNET.nnn)");
  EXPECT_EQ(ReadArchiveMember(MakeArchive(ARCHIVE_FORMAT_ZIP, {{"FSXNET.233", "list"}}), "NODELIST", 33, true, &m),
            "the member \"FSXNET.233\" is not a nodelist or difference file");
  // Several bases are joined with "or" in the message.
  EXPECT_EQ(ReadArchive(MakeArchive(ARCHIVE_FORMAT_ZIP, {{"A.233", "x"}}), false, kMaxMemberBytes, kMaxDataBytes,
                        {"LIST", "DIFF"})
                .error,
            "the member \"A.233\" is not a nodelist or difference file (LIST.nnn or DIFF.nnn)");
}

// The member chosen by the names is later unpacked alone, found again by
// its place; an archive whose member there is another one is refused.
TEST(ReadArchiveMemberTest, TheChosenMemberIsReadByItsPlace) {
  const std::string diff = testing::MakeList(10, {"A1", "x"});
  const std::string zip = MakeArchive(ARCHIVE_FORMAT_ZIP, {{"NODELIST.003", kList}, {"nodediff.010", diff}});
  ArchiveMember m;
  ASSERT_EQ(ReadArchiveMember(zip, "NODEDIFF", 10, false, &m), "");
  EXPECT_EQ(m.index, 1u);
  EXPECT_EQ(m.bytes, "");
  // Works on a copy, because ReadChosenMember replaces the member it is given; m keeps the place
  // and name without data for the second read.
  ArchiveMember read = m;
  ASSERT_EQ(ReadChosenMember(zip, &read), "");
  EXPECT_EQ(read.name, "nodediff.010");
  EXPECT_EQ(read.bytes, diff);
  // The same two members in the other order. Both pass the header checks, but place 1 now holds
  // NODELIST.003, so only the comparison of names can refuse it.
  const std::string other = MakeArchive(ARCHIVE_FORMAT_ZIP, {{"nodediff.010", diff}, {"NODELIST.003", kList}});
  read = m;
  EXPECT_EQ(ReadChosenMember(other, &read), "it changed while nodeupdate ran");
}

// Cut anywhere, an archive is refused; with any one byte changed it is
// refused or gives its member exactly (a byte of a time stamp, say), never
// other contents: the packers' own CRCs are checked.
TEST(ReadArchiveTest, CutOrChangedArchivesGiveNoOtherContents) {
  for (int format : {ARCHIVE_FORMAT_ZIP, ARCHIVE_FORMAT_7ZIP}) {
    std::string zip = MakeArchive(format, {{"NODELIST.003", kList}});
    // Runs from an empty input up to one byte short of the whole archive.
    for (std::size_t cut = 0; cut < zip.size(); ++cut) {
      ArchiveContents c = ReadArchive(std::string_view(zip).substr(0, cut), true);
      EXPECT_NE(c.error, "") << format << " cut at " << cut;
      EXPECT_TRUE(c.members.empty());
    }
    int refused = 0;
    for (std::size_t at = 0; at < zip.size(); ++at) {
      std::string changed = zip;
      // XOR with a value other than zero changes the byte whatever it was.
      changed[at] ^= 0x55;
      ArchiveContents c = ReadArchive(changed, true);
      if (!c.error.empty()) {
        ++refused;
        EXPECT_TRUE(c.members.empty());
      } else {
        // Must be an ASSERT, as members[0] is read next.
        ASSERT_EQ(c.members.size(), 1u) << format << " changed at " << at;
        EXPECT_EQ(c.members[0].bytes, kList) << format << " changed at " << at;
      }
    }
    // Guards the loop above against passing for the wrong reason: more than half of the
    // single-byte changes must lead to a refusal.
    EXPECT_GT(refused, static_cast<int>(zip.size()) / 2) << format;
  }
}

TEST(ReadArchiveTest, NotAnArchive) {
  // An empty input, a plain nodelist, and text that starts with ZIP's signature but has no archive
  // behind it. The space after \x04 ends the escape; a "b" directly there would be read as another
  // hex digit.
  for (std::string bytes : {std::string(""), kList, std::string("PK\x03\x04 broken")}) {
    ArchiveContents c = ReadArchive(bytes, true);
    EXPECT_NE(c.error, "");
    EXPECT_TRUE(c.members.empty());
  }
}

}  // namespace
}  // namespace nodeupdate
