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

#include <string_view>

namespace vko {

double TextToNumber(std::string_view text);

// How many leading characters of `text` TextToNumber reads as the number,
// leading blanks included (0 when it holds no number).
size_t NumberTextLength(std::string_view text);

}  // namespace vko
