// A whole number as the system writes it into a text: a blank in the place
// of the sign before a value from 0 up, "-" before a negative one (" 12",
// "-3").
#pragma once

#include <string>

namespace vko {

inline std::string ShownNumber(int n) { return (n < 0 ? "" : " ") + std::to_string(n); }

}  // namespace vko
