// Reading a number out of a text, the one way every part of the system does
// it (typed entries, imported values, numbers in specification files):
//
//   - leading blanks are skipped;
//   - then an optional sign, digits with at most one decimal point, and an
//     optional exponent ("E" or "D" in either case, an optional sign, digits);
//   - reading stops at the first character that does not belong to the
//     number; an exponent letter not followed by digits is not part of it;
//   - a text without digits before that point (empty, blank, "-", ".",
//     "ABC") gives 0.
//
// The decimal value is rounded correctly to the nearest double. A value too
// large for a double gives plus or minus infinity (which EncodeMbf refuses,
// so it is reported where it would be stored); a value too small gives zero.
#pragma once

#include <optional>
#include <string_view>

namespace vko {

double TextToNumber(std::string_view text);

// The same value through the library's decimal conversion: the way every
// number with more digits or a larger exponent takes, and the reference the
// quicker way is tested against.
double TextToNumberByConversion(std::string_view text);

// How many leading characters of `text` TextToNumber reads as the number,
// leading blanks included (0 when it holds no number).
size_t NumberTextLength(std::string_view text);

// A typed entry read as one number. Blanks around it are ignored and an
// entry of blanks only is 0. A comma is read as the decimal point when it is
// the only one and no point was typed ("1,5" is 1.5), as users of a decimal
// comma type it. Anything else that is not wholly one number ("1.2.3",
// "5-3", "1,2,3", "-") gives nullopt.
std::optional<double> NumberOfEntry(std::string_view entry);

}  // namespace vko
