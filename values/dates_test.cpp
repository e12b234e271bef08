/*
 * Checks typed, shown and stored dates against each other in all six formats, then the day
 * numbers. Most cases sit on an edge: 29 February, the first and last storable year, blank or
 * short entries, and stored bytes that form no real date. The tests share two helpers, one that
 * packs a date from year - 1900, month and day, and one that builds a style with fixed month names
 * and a fixed today, so results do not depend on the clock. The last test walks through every
 * storable date in order.
 */
#include "values/dates.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vko {
namespace {

std::string D(int y, int m, int d) { return PackDate(y, m, d); }

// The names are upper case, so shown months are too, even when the entry was typed in lower case.
DateStyle Common(int format) {
  DateStyle c;
  c.format = format;
  const char* names[] = {"",    "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int m = 0; m <= 12; ++m) c.monthNames[static_cast<size_t>(m)] = names[m];
  c.today = D(126, 12, 22);
  c.wildcard = "*";
  return c;
}

TEST(Dates, ParseAndFormatInEveryFormat) {
  struct Case {
    int format;
    const char* typed;
    const char* shown;
    int year, month, day;
  };
  // One leap day in each of the six formats, then the ends of the range: 1901 is stored as 1, 2000
  // as 100 and 2099 as 199.
  const Case cases[] = {
      {0, "290288", "29-02-88", 88, 2, 29},     {1, "022988", "02-29-88", 88, 2, 29},
      {2, "19880229", "1988-02-29", 88, 2, 29}, {3, "29FEB88", "29-FEB-88", 88, 2, 29},
      {4, "FEB2988", "FEB-29-88", 88, 2, 29},   {5, "29021988", "29-02-1988", 88, 2, 29},
      {2, "20000101", "2000-01-01", 100, 1, 1}, {5, "31122099", "31-12-2099", 199, 12, 31},
      {2, "19010101", "1901-01-01", 1, 1, 1},   {0, "050701", "05-07-01", 1, 7, 5},
      {3, "01dec99", "01-DEC-99", 99, 12, 1},  // month names match in either case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const DateStyle common = Common(c.format);
    const DateEntry typed = ParseDate(c.typed, common);
    EXPECT_EQ(typed.result, kDateValid);
    EXPECT_EQ(typed.stored, D(c.year, c.month, c.day));
    EXPECT_EQ(FormatDate(typed.stored, common), c.shown);
    // The shown form reads back as well: every "-" is dropped first.
    EXPECT_EQ(ParseDate(c.shown, common).stored, typed.stored);
    EXPECT_EQ(static_cast<int>(std::string(c.shown).size()), ShownDateWidth(c.format));
    EXPECT_EQ(static_cast<int>(std::string(c.typed).size()), TypedDateWidth(c.format));
  }
}

TEST(Dates, InvalidDatesGiveResult8) {
  struct Case {
    int format;
    const char* typed;
  };
  // Each entry breaks one rule or more. "011388" has month 13, and "21000101" gives year 200, one
  // past the last.
  const Case cases[] = {
      {0, "290287"},  // 1987 is no leap year
      {0, "010100"},  // two-digit year 00 is 1900: outside the range
      {0, "320188"},   {0, "001288"},   {0, "011388"},   {0, "010088"},
      {0, "310488"},  // April has 30 days
      {0, "AB0188"},  // a part without digits reads as 0
      {2, "19000101"}, {2, "21000101"}, {5, "01011899"}, {3, "01XYZ88"},  // not a month name
      {4, "   0188"},  {0, "1"},  // too short: missing parts read as 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const DateEntry e = ParseDate(c.typed, Common(c.format));
    EXPECT_EQ(e.result, kDateInvalid);
    EXPECT_EQ(e.stored, EmptyDate());
  }
}

TEST(Dates, BlankAndTodayEntries) {
  const DateStyle common = Common(0);
  // The longest run of blanks sorts above ten blanks and is caught by the search for a non-blank.
  // "\r" sorts below a blank, so the comparison catches it.
  for (const char* blank : {"", "      ", "          ", "            ", "\r", "  \r"}) {
    SCOPED_TRACE(blank);
    const DateEntry e = ParseDate(blank, common);
    EXPECT_EQ(e.result, kDateBlank);
    EXPECT_EQ(e.stored, EmptyDate());
  }
  const DateEntry today = ParseDate("*", common);
  EXPECT_EQ(today.result, kDateToday);
  EXPECT_EQ(today.stored, common.today);
  EXPECT_EQ(ParseDate("   1", common).result, kDateInvalid);  // not blank: sorts above blanks
}

TEST(Dates, FormatOfNoDateIsBlanksOfTheShownWidth) {
  for (int format = 0; format <= 5; ++format) {
    SCOPED_TRACE(format);
    const DateStyle common = Common(format);
    EXPECT_EQ(FormatDate(EmptyDate(), common), std::string(ShownDateWidth(format), ' '));
    // A year byte of 0 means no date even with month and day filled in.
    EXPECT_EQ(FormatDate(D(0, 5, 5), common), std::string(ShownDateWidth(format), ' '));
  }
}

TEST(Dates, DamagedStoredDatesFormatWithoutOverrun) {
  // Two-digit parts keep their lowest digits, so 255 shows as 55 and the width holds.
  EXPECT_EQ(FormatDate(D(255, 255, 255), Common(0)), "55-55-55");
  EXPECT_EQ(FormatDate(D(255, 13, 1), Common(3)), "01-\?\?\?-55");
  EXPECT_EQ(FormatDate(D(255, 1, 1), Common(2)), "2155-01-01");
  // A single stored byte is the year; the absent month and day read as 0.
  EXPECT_EQ(FormatDate("\x05", Common(0)), "00-00-05");
}

TEST(Dates, MonthNamesFromAMessageText) {
  // One character short of 36, so December comes out padded as "De ". The byte \x84 checks that a
  // name outside ASCII survives both showing and parsing.
  const auto names = MonthNamesFromText("JanFebM\x84rAprMaiJunJulAugSepOktNovDe");
  EXPECT_EQ(names[0], "");
  EXPECT_EQ(names[1], "Jan");
  EXPECT_EQ(names[3], "M\x84r");
  EXPECT_EQ(names[12], "De ");
  DateStyle common = Common(3);
  common.monthNames = names;
  EXPECT_EQ(FormatDate(D(88, 3, 1), common), "01-M\x84r-88");
  EXPECT_EQ(ParseDate("01M\x84r88", common).stored, D(88, 3, 1));
}

TEST(Dates, DaysInMonth) {
  const int normal[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(DaysInMonth(m, 87), normal[m - 1]) << m;
    EXPECT_EQ(DaysInMonth(m, 88), m == 2 ? 29 : normal[m - 1]) << m;
  }
  // 2000 is a leap year by the full calendar rule as well, so dividing by 4 is enough here.
  EXPECT_EQ(DaysInMonth(2, 100), 29);  // 2000
  EXPECT_EQ(DaysInMonth(0, 88), 0);
  EXPECT_EQ(DaysInMonth(13, 88), 0);
}

TEST(Dates, PackAndUnpack) {
  EXPECT_EQ(PackDate(88, 2, 29), std::string("\x58\x02\x1D", 3));
  EXPECT_EQ(PackDate(256, 1, 1), EmptyDate());
  EXPECT_EQ(PackDate(1, -1, 1), EmptyDate());
  // 0xC7 is 199, above 127, so this fails if bytes are read as signed.
  const DateParts p = UnpackDate(std::string("\xC7\x0C\x1F", 3));
  EXPECT_EQ(p.year, 199);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 31);
  EXPECT_EQ(UnpackDate("").year, 0);
}

TEST(Dates, DayNumbers) {
  struct Case {
    int year, month, day;
    double number;
  };
  // Pairs around leap days and year ends. 1 January 2000 is 365 * 100 + 1 + 24 = 36525, with 24
  // leap days before it.
  const Case cases[] = {
      {1, 1, 1, 366},      {1, 12, 31, 730},     {4, 1, 1, 1461}, {4, 2, 29, 1520},
      {4, 3, 1, 1521},     {4, 12, 31, 1826},    {5, 1, 1, 1827}, {100, 1, 1, 36525},
      {100, 2, 29, 36584}, {199, 12, 31, 73049},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(DateToDayNumber(D(c.year, c.month, c.day)), c.number);
    EXPECT_EQ(DayNumberToDate(c.number), D(c.year, c.month, c.day));
    EXPECT_EQ(DayNumberToDate(c.number + 0.75), D(c.year, c.month, c.day));  // fraction dropped
  }
  EXPECT_EQ(DateToDayNumber(EmptyDate()), 0);
  // 365 is 31 December 1900, the last day before the range; 73050 is the first day after it.
  for (double none : {0.0, 364.0, 365.0, -5.0, 73050.0, 1e30, std::nan("")}) {
    SCOPED_TRACE(none);
    EXPECT_EQ(DayNumberToDate(none), EmptyDate());
  }
}

TEST(Dates, DayNumbersRoundTripOverTheWholeRange) {
  // 1 January 1901 is day 366, and each later date must be exactly one more, so a gap or repeat at
  // any month or year end shows up.
  double expected = 366;
  for (int y = 1; y <= 199; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(m, y); ++d) {
        // ASSERT stops at the first wrong date; after one slip the later dates would probably fail
        // as well.
        ASSERT_EQ(DateToDayNumber(D(y, m, d)), expected) << y << "-" << m << "-" << d;
        ASSERT_EQ(DayNumberToDate(expected), D(y, m, d));
        ++expected;
      }
    }
  }
}

}  // namespace
}  // namespace vko
