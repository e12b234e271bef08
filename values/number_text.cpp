// Decimal text to number.
#include "values/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <algorithm>

namespace vko {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Scan {
  size_t end = 0;           // first character not read
  bool negative = false;
  std::string digits;       // mantissa digits without the point
  long pointPlace = 0;      // digits before the point
  long exponent = 0;        // saturated
};

// Returns false when the text holds no number.
bool ScanNumber(std::string_view t, Scan& s) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    s.negative = t[i] == '-';
    ++i;
  }
  bool anyDigit = false;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (IsDigit(t[i])) {
      anyDigit = true;
      s.digits += t[i];
      if (!point) ++s.pointPlace;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    size_t j = i + 1;
    bool negativeExponent = false;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) {
      negativeExponent = t[j] == '-';
      ++j;
    }
    if (j < t.size() && IsDigit(t[j])) {
      long e = 0;
      for (; j < t.size() && IsDigit(t[j]); ++j) {
        if (e < 100000) e = e * 10 + (t[j] - '0');
      }
      s.exponent = negativeExponent ? -e : e;
      i = j;
    }
  }
  s.end = i;
  return true;
}

}  // namespace

size_t NumberTextLength(std::string_view text) {
  Scan s;
  return ScanNumber(text, s) ? s.end : 0;
}

double TextToNumber(std::string_view text) {
  Scan s;
  if (!ScanNumber(text, s)) return 0.0;
  const size_t first = s.digits.find_first_not_of('0');
  if (first == std::string::npos) return 0.0;
  // Normalise to 0.DDDD x 10^scale so that the conversion sees a short exponent.
  const std::string significant = s.digits.substr(first);
  const long scale = s.pointPlace - static_cast<long>(first) + s.exponent;
  const double sign = s.negative ? -1.0 : 1.0;
  if (scale > 400) return sign * std::numeric_limits<double>::infinity();
  if (scale < -400) return sign * 0.0;
  const std::string normal = "0." + significant + "e" + std::to_string(scale);
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    return scale > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
  }
  return sign * value;
}

std::optional<double> NumberOfEntry(std::string_view entry) {
  const size_t first = entry.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0.0;
  const size_t last = entry.find_last_not_of(' ');
  std::string typed(entry.substr(first, last - first + 1));
  if (std::count(typed.begin(), typed.end(), ',') == 1 && typed.find('.') == std::string::npos) {
    typed[typed.find(',')] = '.';
  }
  if (NumberTextLength(typed) != typed.size()) return std::nullopt;
  return TextToNumber(typed);
}

}  // namespace vko
