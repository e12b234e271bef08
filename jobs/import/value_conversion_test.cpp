/*
 * Checks the reading of dates and numbers and the combining of old and new field values, largely
 * with tables of cases run through the conversion functions. Style supplies a fixed today, so the
 * date results do not depend on the clock; Applied takes a number through conversion, operation
 * and decoding in one go.
 */
#include "jobs/import/value_conversion.h"

#include <gtest/gtest.h>

#include "values/mbf.h"

namespace vko::importing {
namespace {

// The wildcard keeps its default, which the "*" case below relies on. Year 126 is 2026.
DateStyle Style() {
  DateStyle s;
  s.monthNames = MonthNamesFromText(kDefaultMonthNames);
  s.today = PackDate(126, 12, 24);
  return s;
}

// The refusals reach different checks. "5-3-99" has the compact length 6, so its month is looked
// for at position 3 and "3-" is no number; "1" is too short for the separated year at position 7;
// "290200" fails because year 00 counts as 0, below the lowest year 1.
TEST(InputDate, EachCodeReadsItsCompactAndSeparatedForms) {
  const struct {
    int code;
    const char* text;
    int year, month, day;  // year - 1900; 0: invalid
  } cases[] = {
      {0, "050399", 99, 3, 5},
      {0, "05-03-99", 99, 3, 5},
      {0, "05/03/99", 99, 3, 5},
      {1, "030599", 99, 3, 5},
      {1, "03.05.99", 99, 3, 5},
      {2, "20261224", 126, 12, 24},
      {2, "2026-12-24", 126, 12, 24},
      {3, "05mar99", 99, 3, 5},
      {3, "05-MAR-99", 99, 3, 5},
      {4, "MAR0599", 99, 3, 5},
      {4, "Mar 05 99", 99, 3, 5},
      {5, "24122026", 126, 12, 24},
      {5, "24.12.2026  ", 126, 12, 24},
      // Leap days: a year divisible by 4 (counted from 1900) has one.
      {5, "29022024", 124, 2, 29},
      {5, "29022023", 0, 0, 0},
      {0, "290200", 0, 0, 0},
      // Out of range or not a date.
      {5, "01011900", 0, 0, 0},
      {5, "01012100", 0, 0, 0},
      {5, "01132026", 0, 0, 0},
      {5, "32012026", 0, 0, 0},
      {3, "05XYZ99", 0, 0, 0},
      {0, "5-3-99", 0, 0, 0},
      {2, "2026-1x-24", 0, 0, 0},
      {0, "ABCDEF", 0, 0, 0},
      {5, "1", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> date = ReadInputDate(c.text, c.code, Style());
    if (c.year == 0) {
      EXPECT_FALSE(date.has_value()) << c.code << " " << c.text;
    } else {
      ASSERT_TRUE(date.has_value()) << c.code << " " << c.text;
      EXPECT_EQ(*date, PackDate(c.year, c.month, c.day)) << c.code << " " << c.text;
    }
  }
}

TEST(InputDate, BlankIsNoDateAndTheWildcardIsToday) {
  EXPECT_EQ(ReadInputDate("", 0, Style()), EmptyDate());
  EXPECT_EQ(ReadInputDate("   ", 5, Style()), EmptyDate());
  EXPECT_EQ(ReadInputDate("*", 2, Style()), Style().today);
}

TEST(Conversion, TextsAreFittedAndNumbersReadAsTypedEntries) {
  const FieldDef text{0, 5, 'C', "T"};
  EXPECT_EQ(ConvertColumn("AB", text, 0, Style()).bytes, "AB   ");
  EXPECT_EQ(ConvertColumn("ABCDEFG", text, 0, Style()).bytes, "ABCDE");
  const FieldDef number{0, 8, '2', "N"};
  const struct {
    const char* text;
    bool read;
    double value;
  } cases[] = {
      {"  12.5 ", true, 12.5},    {"", true, 0},        {"   ", true, 0},
      {"2612,13", true, 2612.13}, {"-0,5", true, -0.5}, {"1E3", true, 1000},
      {"abc", false, 0},          {"12x", false, 0},    {"12.5kg", false, 0},
      {"1.234,5", false, 0},      {"1,2,3", false, 0},  {"-", false, 0},
  };
  for (const auto& c : cases) {
    const ConvertedValue x = ConvertColumn(c.text, number, 0, Style());
    EXPECT_EQ(x.unread, !c.read) << c.text;
    // An unread text must leave the number at 0, so the table gives 0 for those rows too.
    EXPECT_EQ(x.number, c.value) << c.text;
  }
  // 31 February has well-formed parts and fails at the length of the month; its ten characters
  // select the separated form of code 5.
  const ConvertedValue bad = ConvertColumn("31-02-2026", FieldDef{0, 8, 'D', "D"}, 5, Style());
  EXPECT_TRUE(bad.unread);
  EXPECT_EQ(bad.bytes, EmptyDate());
  EXPECT_FALSE(ConvertColumn("28-02-2026", FieldDef{0, 8, 'D', "D"}, 5, Style()).unread);
}

// `old` must be a value that EncodeMbf can encode, since its result is dereferenced directly. The
// date code and the style do not matter for a number field.
double Applied(const FieldDef& field, char op, double old, const std::string& text) {
  const ConvertedValue x = ConvertColumn(text, field, 0, DateStyle{});
  return DecodeMbf(ApplyColumn(field, op, x, *EncodeMbf(old)).bytes);
}

TEST(Operations, NumbersAreCombinedAndRoundedToTheField) {
  const FieldDef money{0, 8, '2', "AMOUNT"};
  const struct {
    char op;
    double old;
    const char* input;
    double expected;
  } cases[] = {
      {'=', 10, "2.5", 2.5}, {'?', 10, "2.5", 2.5}, {'+', 10, "2.5", 12.5}, {'-', 10, "2.5", 7.5},
      {'*', 10, "2.5", 25},  {'/', 10, "4", 2.5},   {'/', 10, "0", 0},      {'=', 0, "2.675", 2.68},
      {'/', 10, "3", 3.33},  {'+', 0, "-0.001", 0},
  };
  for (const auto& c : cases) {
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which the way through the stored
    // format may cost.
    EXPECT_DOUBLE_EQ(Applied(money, c.op, c.old, c.input), c.expected)
        << c.op << " " << c.old << " " << c.input;
  }
}

TEST(Operations, ANumberTooWideForTheFieldGivesZeroAndSaysSo) {
  const FieldDef narrow{0, 5, '2', "N"};  // " 9.99" fits, "100.00" does not
  const ConvertedValue fits = ConvertColumn("9.99", narrow, 0, DateStyle{});
  EXPECT_FALSE(ApplyColumn(narrow, '=', fits, *EncodeMbf(0)).overflow);
  // 1E400 lies beyond the range of a double but must still count as a number: an unread text would
  // give 0, which fits and sets no overflow.
  for (const char* text : {"100", "1E300", "1E400"}) {
    const ConvertedValue x = ConvertColumn(text, narrow, 0, DateStyle{});
    // The old value 5 shows that an overflow stores 0 and does not keep what was there.
    const AppliedValue v = ApplyColumn(narrow, '=', x, *EncodeMbf(5));
    EXPECT_TRUE(v.overflow) << text;
    EXPECT_EQ(DecodeMbf(v.bytes), 0) << text;
  }
}

TEST(Operations, TextPlusAppendsAfterABlankKeepingTheEnd) {
  const FieldDef note{0, 10, 'C', "NOTE"};
  const struct {
    const char* old;
    const char* input;
    const char* expected;
  } cases[] = {
      {"ABC", "DEF", "ABC DEF   "},       {"ABC", "ABCDEFGHIJ", "ABCDEFGHIJ"},
      {"ABC", "ABCDEFGHI", "ABCDEFGHI "},  // length + 1 reaches the width
      {"ABCDEFGH", "XY", "BCDEFGH XY"},   {"", "XY", "XY        "},
  };
  for (const auto& c : cases) {
    const ConvertedValue x = ConvertColumn(c.input, note, 0, DateStyle{});
    // Stored texts fill the field, so the old text is padded to the width of 10.
    EXPECT_EQ(ApplyColumn(note, '+', x,
                          std::string(c.old) + std::string(10 - std::string(c.old).size(), ' '))
                  .bytes,
              c.expected)
        << c.old << " + " << c.input;
  }
  // An operation other than "+" replaces a text field, even one meant for numbers.
  const ConvertedValue x = ConvertColumn("NEW", note, 0, DateStyle{});
  EXPECT_EQ(ApplyColumn(note, '-', x, "OLD       ").bytes, "NEW       ");
}

}  // namespace
}  // namespace vko::importing
