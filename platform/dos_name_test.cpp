/*
 * Checks the parsing of DOS names, listing patterns, drives and host directory entries as pure
 * string work, with no file touched. Names go through ParseDosName with A as the default drive,
 * and ErrorOf turns a refusal into its number. The tables keep the two kinds of refusal apart: 52
 * for what could leave the drive or is a wildcard, 64 for what is only malformed. The pattern
 * cases also depend on DosFormOf, because a host entry without a DOS form matches no pattern.
 */
#include "platform/dos_name.h"

#include <gtest/gtest.h>

#include "platform/run_time_error.h"

namespace vko {
namespace {

// Returns 0 for a name that is accepted, so a bad name that slips through fails against 52 and 64
// alike.
int ErrorOf(std::string_view name) {
  try {
    ParseDosName(name, 'A');
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

TEST(DosName, ValidNames) {
  struct Case {
    const char* name;
    char drive;
    const char* file;
  } cases[] = {
      {"B:NAME.EXT", 'B', "NAME.EXT"},
      {"name.ext", 'A', "NAME.EXT"},
      {"b:cust.da0", 'B', "CUST.DA0"},
      {"C:X", 'C', "X"},
      {"NAME.", 'A', "NAME"},
      {"ABCDEFGH.IJK", 'A', "ABCDEFGH.IJK"},
      {"CUST    .DEF", 'A', "CUST.DEF"},  // blank padding of a fixed-width name
      {"VKOQUICK.EXE  ", 'A', "VKOQUICK.EXE"},
      {"WORK.$$$", 'A', "WORK.$$$"},
      {"A-B_C~1.(1)", 'A', "A-B_C~1.(1)"},
  };
  for (const auto& c : cases) {
    DosName n = ParseDosName(c.name, 'A');
    EXPECT_EQ(n.drive, c.drive) << c.name;
    EXPECT_EQ(n.FileName(), c.file) << c.name;
  }
}

// Escapes are looked for before the shape of the name: "A..B" also has one dot too many, which
// alone would give 64, but the ".." is found first.
TEST(DosName, NamesThatCouldLeaveTheDriveOrHoldWildcardsAre52) {
  for (const char* name :
       {"../x", "/etc/passwd", "A:B:X", "a\\b", "x*.def", "x?", "a\x01z", "..", "B:..", "A..B",
        ":X", "1:X", "AB:X", "A:/X", "x/", "TAB\tX", "DEL\x7F", "NUL\n"})
    EXPECT_EQ(ErrorOf(name), kBadFileNumber) << name;
  // The length keeps the zero byte in the name; as a plain C string it would end at "A", which is
  // valid.
  EXPECT_EQ(ErrorOf(std::string_view("A\0B", 3)), kBadFileNumber);
}

TEST(DosName, MalformedNamesAre64) {
  // Blanks are padding only at the end of a part, so " X" and "A B" are refused. "A.B.C" has no
  // two dots in a row and thus gets 64, not 52.
  for (const char* name : {"", "B:", ".DEF", "NINECHARS", "A.TOOL", "A.B.C", " X", "A B", "X+Y",
                           "X,Y", "X;Y", "X=Y", "X[1]", "X|Y", "X\"Y",
                           "\x81"
                           "BC",
                           "A.\xE9"})
    EXPECT_EQ(ErrorOf(name), kBadFileName) << name;
}

TEST(DosName, CheckDoesNotRaise) {
  DosName n;
  EXPECT_EQ(CheckDosName("../x", 'A', n), kBadFileNumber);
  EXPECT_EQ(CheckDosName("B:ok.txt", 'A', n), 0);
  EXPECT_EQ(n.FileName(), "OK.TXT");
  EXPECT_EQ(n.driveNumber(), 1);
}

TEST(DosPattern, MatchesAsDosDid) {
  struct Case {
    const char* pattern;
    const char* host;
    bool match;
  } cases[] = {
      {"B:*.DEF", "CUST.DEF", true},
      {"B:*.DEF", "cust.def", true},
      {"B:*.DEF", "CUST.DEX", false},
      {"B:*.DEF", "CUST", false},
      {"*.*", "CUST", true},
      {"*.*", "X.Y", true},
      {"C?ST.*", "cost.da1", true},
      {"C?ST.*", "CST.DA1", false},
      {"CU*X.DEF", "CUSTOMER.DEF", true},  // text after "*" in a part is ignored
      {"A?.DEF", "A.DEF", true},           // "?" also matches the padding
      {"*.DA?", "X.DA", true},
      {"*.DEF", "longfilename.def", false},
      {"*.*", ".hidden", false},
      {"*.*", "x.", false},
      {"*", "NOEXT", true},
      {"*", "X.Y", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseDosPattern(c.pattern, 'A').Matches(c.host), c.match)
        << c.pattern << " " << c.host;
  EXPECT_EQ(ParseDosPattern("b:*.def", 'A').drive, 'B');
  EXPECT_EQ(ParseDosPattern("*.def", 'C').drive, 'C');
}

TEST(DosPattern, EscapesAreStill52) {
  for (const char* p : {"../*.*", "B:/*.DEF", "A:B:*.*", "*\\*", "\x01*.*"}) {
    try {
      ParseDosPattern(p, 'A');
      ADD_FAILURE() << p;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, kBadFileNumber) << p;
    }
  }
}

TEST(DosName, DosFormOfHostEntries) {
  EXPECT_EQ(DosFormOf("cust.def"), "CUST.DEF");
  EXPECT_EQ(DosFormOf("VKOMESS.DAM"), "VKOMESS.DAM");
  EXPECT_EQ(DosFormOf("vkoquick"), "VKOQUICK");
  // An entry counts only if its DOS form leads back to the same host file. "x." would come out as
  // "X", which is a different file, and the blank in "CUST.DEF " would be dropped as padding.
  for (const char* host :
       {"longfilename.txt", "a b", ".hidden", "x.", "a.b.c", "x.long", "", "..", "CUST.DEF "})
    EXPECT_FALSE(DosFormOf(host).has_value()) << host;
}

TEST(DosName, Drives) {
  EXPECT_EQ(ParseDrive("b:", 'A'), 'B');
  EXPECT_EQ(ParseDrive("C", 'A'), 'C');
  EXPECT_EQ(ParseDrive("", 'A'), 'A');
  // Only a drive is accepted here, so "B:X" with a name after it is refused.
  for (const char* d : {"1:", "BB:", "B:X", "/"})
    EXPECT_THROW(ParseDrive(d, 'A'), RunTimeError) << d;
}

}  // namespace
}  // namespace vko
