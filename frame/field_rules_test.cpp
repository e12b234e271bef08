/*
 * Checks the field rules at their limits, with tables of cases for widths, decimals and names. No
 * prompter is needed, because the functions under test work on their arguments alone.
 */
#include "frame/field_rules.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

TEST(FieldRules, WidthsAndDecimals) {
  struct Width {
    char kind;
    int width;
    bool fits;
  };
  // Each range is tried at both ends and one step outside them; a date passes only at its fixed
  // width of 10.
  for (const Width& w :
       {Width{'C', 0, false}, Width{'C', 1, true}, Width{'C', 80, true}, Width{'C', 81, false},
        Width{'N', 1, false}, Width{'N', 2, true}, Width{'N', 14, true}, Width{'N', 15, false},
        Width{'D', 10, true}, Width{'D', 8, false}}) {
    EXPECT_EQ(WidthFits(w.kind, w.width), w.fits) << w.kind << w.width;
  }
  struct Decimals {
    int decimals;
    int width;
    bool fits;
  };
  // Width 7 is the narrowest that takes 4 decimals, as 7 - 3 = 4. Five decimals fail at width 14
  // through the maximum of 4, although 14 - 3 = 11 would leave room.
  for (const Decimals& d :
       {Decimals{0, 2, true}, Decimals{1, 2, false}, Decimals{0, 4, true}, Decimals{1, 4, true},
        Decimals{2, 4, false}, Decimals{4, 7, true}, Decimals{4, 14, true}, Decimals{5, 14, false},
        Decimals{-1, 8, false}}) {
    EXPECT_EQ(DecimalsFit(d.decimals, d.width), d.fits) << d.decimals << " in " << d.width;
  }
  EXPECT_EQ(RangeText(WidthRangeOf('C')), "( 1 - 80 )");
  EXPECT_EQ(RangeText(WidthRangeOf('N')), "( 2 - 14 )");
}

// Trailing blanks are dropped before the dots are added, and a 17th character is cut off.
// CheckFieldName refuses such a long name instead of cutting it.
TEST(FieldRules, NamesArePaddedWithDots) {
  EXPECT_EQ(PadFieldName("NAME"), "NAME............");
  EXPECT_EQ(PadFieldName("NAME   "), "NAME............");
  EXPECT_EQ(PadFieldName("ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNOP");
}

// Slot 0 of the fields stays unused, because fields are numbered from 1 and self 0 means a new
// field.
TEST(FieldRules, NameChecks) {
  DatabaseDefinition def;
  def.fieldCount = 3;
  def.fields[1].name = "KEY.............";
  def.fields[2].name = "NAME............";
  def.fields[3].name = "CITY";  // an unpadded name compares padded
  struct Case {
    const char* typed;
    int self;
    NameCheck expected;
  };
  const Case cases[] = {
      {"AMOUNT", 0, NameCheck::Ok},
      {"amount", 0, NameCheck::Ok},  // lower case is above "A"
      {"\x8E"
       "RA",
       0, NameCheck::Ok},              // so are national letters
      {"1ST", 0, NameCheck::Invalid},  // below "A"
      {" ABC", 0, NameCheck::Invalid},
      {"@HOME", 0, NameCheck::Invalid},
      {"", 0, NameCheck::Invalid},
      {"ABCDEFGHIJKLMNOPQ", 0, NameCheck::Invalid},  // 17 characters
      {"A+B", 0, NameCheck::Invalid},
      {"A-B", 0, NameCheck::Invalid},
      {"A(B)", 0, NameCheck::Invalid},
      {"A/B", 0, NameCheck::Invalid},
      {"A#B", 0, NameCheck::Invalid},  // the formula character of this run
      {"A?B", 0, NameCheck::Invalid},  // its wildcard character
      {"A*B", 0, NameCheck::Invalid},
      {"A.B", 0, NameCheck::Ok},
      {"NAME", 0, NameCheck::Duplicate},
      {"NAME..", 0, NameCheck::Duplicate},  // differs only by trailing dots
      {"CITY", 0, NameCheck::Duplicate},
      {"NAME", 2, NameCheck::Ok},  // a field keeps its own name
      {"NAME", 3, NameCheck::Duplicate},
  };
  // '#' and '?' are refused only because they are passed here as the formula and wildcard
  // characters, while '*' is refused in every run. With self 3, "NAME" is still a duplicate, since
  // only field 3 is skipped and field 2 holds that name.
  for (const Case& c : cases) {
    EXPECT_EQ(CheckFieldName(c.typed, def, c.self, '#', '?'), c.expected) << '"' << c.typed << '"';
  }
}

}  // namespace
}  // namespace vko
