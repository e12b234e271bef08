// Numbers as they are shown, printed and exported: fixed width, a fixed
// number of decimals, right-aligned.
//
// The text is a sign position (a blank, or "-" for a negative value), the
// integer digits, and for decimals > 0 a point and exactly that many
// fraction digits; it is right-aligned in the output, blanks on the left.
// When the text is longer than the width only its last `width` characters
// are kept and the overflow flag is set; the caller decides how to show it.
//
// Rounding: the value is rounded to the given decimals from its decimal
// form to 15 significant digits (what a double holds for certain, so the
// digits that were typed or imported, even after a trip through the stored
// 8-byte form), exact halves away from zero: 2.675 with 2 decimals gives
// 2.68 although the nearest double lies just below, -0.125 gives -0.13.
// A value whose shown digits go beyond those 15 (an integer part of 15 or
// more digits less the decimals, such as 1234567890123456) is rounded from
// the shortest decimal form that reads back as the same double instead, so
// that no shown digit is made up.
//
// The sign is decided on the rounded value: a negative value that rounds to
// zero (-0.001 with 2 decimals) is shown as " 0.00", without a minus sign.
#pragma once

#include <string>

namespace vko {

// Fills `out` (its length is the width) with `value` to `decimals` (0..4;
// others are taken as the nearest of those). Returns true on overflow. A
// value that is not a finite number fills `out` with "*" and overflows.
bool FormatNumber(double value, int decimals, std::string& out);

// The full text before it is fitted into a width: sign position, digits,
// point and fraction digits.
std::string NumberText(double value, int decimals);

// The same text made from the library's decimal conversion of the value:
// the way every value outside the common range takes, and the reference the
// quicker integer way is tested against.
std::string NumberTextByConversion(double value, int decimals);

}  // namespace vko
