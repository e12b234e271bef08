// The lines of the printer test page: for c = n down to 1, c as a number
// text left-aligned in 4 characters, then a ruler of (screenColumns - 6) div 2
// pairs - blank + "+" on the multiples of 10, blank + "!" on the others.
#pragma once

#include <string>

namespace vko::utility {

inline constexpr int kTestPageFewest = 80;
inline constexpr int kTestPageMost = 240;

std::string TestPageLine(int c, int screenColumns);

}  // namespace vko::utility
