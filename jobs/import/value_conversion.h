// Turning the text of an input column into the stored value of its target
// field, and combining it with the field's old value by the column's
// operation.
//
// Conversion by the field's type: "C" the text padded with blanks or cut to
// the width; "0".."4" the text read as one number, as a typed entry is read
// (blanks around it ignored, a blank text 0, one comma and no point the
// decimal point: "2612,13" is 2612.13); "D" the text read as a date in the
// input date format (ReadInputDate). A number text that is not wholly one
// number ("abc", "12x", "1.234,5") and a date text that is no date are
// unread: the caller logs them and leaves the field as it was.
//
// Input dates, format code 0..5: a text of blanks is no date. Otherwise,
// without its trailing blanks and upper-cased, a text of the compact length
// (8 for codes 2 and 5, 7 for 3 and 4, else 6) is read at the compact
// positions and any other at the separated ones, whatever the separators:
//
//   code  order  compact (year, month, day)  separated   year    month
//   0     DMY    5, 3, 1                     7, 4, 1     2 dig.  2 digits
//   1     MDY    5, 1, 3                     7, 1, 4     2 dig.  2 digits
//   2     YMD    1, 5, 7                     1, 6, 9     4 dig.  2 digits
//   3     DMY    6, 3, 1                     8, 4, 1     2 dig.  3-letter name
//   4     MDY    6, 1, 4                     8, 1, 5     2 dig.  3-letter name
//   5     DMY    5, 3, 1                     7, 4, 1     4 dig.  2 digits
//
// (1-based positions.) A text beginning with the wildcard is today. A part
// that is no number (or no month name) makes the date invalid, as does a
// year outside 1901..2099 (two-digit years count from 1900), a month
// outside 1..12 or a day beyond the month.
//
// Operations, for a number field with old value y and converted x: "=" and
// "?" give x, "+" y + x, "-" y - x, "*" y * x, "/" y / x (0 when x is 0).
// The result is formatted in the field's width and decimals and read back,
// so it is rounded as it would be shown; a result that does not fit gives 0.
// A text field with "+" appends: the new text without trailing blanks when it
// fills the field (its length + 1 at least the width), else the rightmost
// `width` characters of the old text without trailing blanks, a blank and
// the new text (just the new text when the old one is blank). Every other
// case stores x.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "values/database_definition.h"
#include "values/dates.h"

namespace vko::importing {

// A date text read in input date format `code`; the stored date, or nullopt
// when it is invalid. A blank text is the empty date.
std::optional<std::string> ReadInputDate(std::string_view text, int code, const DateStyle& style);

struct ConvertedValue {
  std::string bytes;    // text and date fields: the stored bytes
  double number = 0;    // number fields
  bool unread = false;  // the text is no number or no date (bytes the empty value)
};

ConvertedValue ConvertColumn(std::string_view text, const FieldDef& field, int dateCode,
                             const DateStyle& style);

struct AppliedValue {
  std::string bytes;      // the field's new stored bytes
  bool overflow = false;  // a number result that did not fit the field (stored as 0)
};

// The new stored bytes of `field` (old stored bytes `old`) for `op` and `x`.
AppliedValue ApplyColumn(const FieldDef& field, char op, const ConvertedValue& x,
                         std::string_view old);

}  // namespace vko::importing
