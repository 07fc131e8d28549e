#include "formats/nodelist_lint.h"

#include <gtest/gtest.h>

#include "formats/nodelist_crc.h"

namespace formats {
namespace {

// A list with the body given and a header whose CRC is right.
std::string List(int day, const std::string& body) {
  const std::string crc = CrcText(NodelistBodyCrc("x\r\n" + body));
  return ";A FidoNet Nodelist for Friday -- Day number " + std::to_string(day) + " : " + crc + "\r\n" + body + "\x1a";
}

std::vector<std::string> Lint(std::string_view name, const std::string& list) {
  std::vector<std::string> out;
  for (const LintProblem& p : LintNodelist(name, list)) out.push_back(std::to_string(p.line) + ": " + p.message);
  return out;
}

const char kClean[] =
    "Zone,2,Europe,Here,Joe_Z,-Unpublished-,300,CM\r\n"
    "Host,280,Net,There,Ann_H,31-10-1234567,9600,CM,\r\n"
    ",1,Node,Town,Bo_N,000-10-0-0-1,300,IBN\r\n"
    "Point,1,P,Town,Cy_P,Unpublished,300\r\n"
    ";S comment\r\n";

TEST(NodelistLint, ACleanListGivesNothing) {
  EXPECT_TRUE(Lint("NODELIST.233", List(233, kClean)).empty());
  // Other line ends, no Ctrl-Z, a name with no day: still clean.
  std::string lf = List(233, kClean);
  lf.pop_back();
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  EXPECT_TRUE(Lint("nodelist.txt", lf).empty());
}

TEST(NodelistLint, EachDeviationIsReportedOnItsLine) {
  const std::string body = std::string(kClean) +
                           ",1,Again,Town,Bo_N,1-2,300\r\n"                   // 7: duplicate 2:280/1
                           ",0,Zero,Town,X,1-2,300\r\n"                       // 8: node 0
                           ",32768,Big,Town,X,1-2,300\r\n"                    // 9: over 32767
                           "Boss,5,B,Town,X,1-2,300\r\n"                      // 10: unknown keyword
                           ",6,Few,Town,X\r\n"                                // 11: fewer than seven
                           ",7,S,Town,X,1-2,fast\r\n"                         // 12: speed
                           ",8,S,Town,X,+1 555,300\r\n"                       // 13: phone
                           ",9,S,Town," + std::string(37, 'n') + ",1-2,300\r\n"  // 14: sysop over 36
                           ",10,S,Town,X,1-2,300," + std::string(150, 'F') + "\r\n";  // 15: line over 157
  const std::vector<std::string> want = {
      "7: address 2:280/1 again (first on line 4)",
      "8: number \"0\" is not one from 1 to 32767",
      "9: number \"32768\" is not one from 1 to 32767",
      "10: unknown keyword \"Boss\"",
      "11: 5 fields, fewer than seven",
      "12: speed \"fast\" is no number",
      "13: phone \"+1 555\" is neither -Unpublished- nor digits joined by dashes",
      "14: sysop name of 37 characters, over 36",
      "15: line of 171 characters, over 157",
  };
  EXPECT_EQ(Lint("NODELIST.233", List(233, body)), want);
}

// The commas are found 64 bytes at a time: a line whose commas fall at
// every place around the edges of those blocks splits into the fields it
// has (a field cut wrong would make the speed no number, or the count of
// fields another).
TEST(NodelistLint, FieldsAreTheSameWhereverTheCommasFall) {
  for (std::size_t pad = 1; pad <= 125; ++pad) {  // lines of up to 157 characters
    const std::string line = ",1," + std::string(pad, 's') + ",Town,X,1-2,300," + std::string(pad % 9, 'F') + ",XA";
    EXPECT_TRUE(Lint("NODELIST.233", List(233, "Zone,2,E,H,J,-Unpublished-,300\r\n" + line + "\r\n")).empty())
        << pad;
    const std::string few = ",1," + std::string(pad, 's') + ",Town,X,1-2";
    EXPECT_EQ(Lint("NODELIST.233", List(233, "Zone,2,E,H,J,-Unpublished-,300\r\n" + few + "\r\n")),
              std::vector<std::string>{"3: 6 fields, fewer than seven"})
        << pad;
  }
}

// An address is told again wherever its first line stands: before the
// addresses between, in another zone of the same net number, or among
// points.
TEST(NodelistLint, AddressesAgainInAnyOrder) {
  const std::string body =
      "Zone,2,E,H,J,-Unpublished-,300\r\n"  // 2
      "Host,280,N,T,A,1-2,300\r\n"          // 3
      ",9,S,T,X,1-2,300\r\n"                // 4
      ",3,S,T,X,1-2,300\r\n"                // 5
      "Point,1,P,T,X,1-2,300\r\n"           // 6: 2:280/3.1
      ",5,S,T,X,1-2,300\r\n"                // 7
      ",3,S,T,X,1-2,300\r\n"                // 8: again, first on 5
      "Point,1,P,T,X,1-2,300\r\n"           // 9: 2:280/3.1 again
      ",9,S,T,X,1-2,300\r\n"                // 10: again, first on 4
      "Zone,3,E,H,J,-Unpublished-,300\r\n"  // 11
      "Host,280,N,T,A,1-2,300\r\n"          // 12
      ",3,S,T,X,1-2,300\r\n"                // 13: 3:280/3, new
      ",4,S,T,X,1-2,300\r\n"                // 14
      ",2,S,T,X,1-2,300\r\n"                // 15
      ",7,S,T,X,1-2,300\r\n"                // 16
      ",2,S,T,X,1-2,300\r\n";               // 17: again, first on 15
  const std::vector<std::string> want = {
      "8: address 2:280/3 again (first on line 5)",
      "9: address 2:280/3.1 again (first on line 6)",
      "10: address 2:280/9 again (first on line 4)",
      "17: address 3:280/2 again (first on line 15)",
  };
  EXPECT_EQ(Lint("NODELIST.233", List(233, body)), want);
}

TEST(NodelistLint, HeaderDayAndCrc) {
  EXPECT_EQ(Lint("FSXNET.226", List(233, kClean)),
            (std::vector<std::string>{"1: the header's day is \"233\", the file name gives 226"}));
  std::string bad = List(233, kClean);
  bad[bad.find("Europe")] = 'e';
  const std::vector<std::string> got = Lint("NODELIST.233", bad);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].substr(0, 23), "1: the header's CRC is ") << got[0];
  EXPECT_EQ(Lint("NODELIST.233", "no header\r\n"),
            (std::vector<std::string>{"1: the header's day is missing, the file name gives 233", "1: the header ends with no CRC"}));
}

}  // namespace
}  // namespace formats
