// Decimal text to number.
//
// One scan finds the number's parts without copying them. Its value comes
// the quick way when the significant digits fit in a double's 53 bits and
// the power of ten that scales them is exact in a double (up to 10^22): one
// multiplication or division of two exact values is then the correctly
// rounded result. Every other number goes through the library's conversion.
#include "values/number_text.h"
#include "values/text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace vko {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Scan {
  size_t end = 0;  // first character not read
  bool negative = false;
  size_t mantissa = 0;     // where the digits (and the point) start
  size_t mantissaEnd = 0;  // and end
  long pointPlace = 0;     // digits before the point
  long exponent = 0;       // saturated
};

// Returns false when the text holds no number.
bool ScanNumber(std::string_view t, Scan& s) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    s.negative = t[i] == '-';
    ++i;
  }
  s.mantissa = i;
  bool anyDigit = false;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (IsDigit(t[i])) {
      anyDigit = true;
      if (!point) ++s.pointPlace;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  s.mantissaEnd = i;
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

// The value through the library's conversion, correctly rounded for any
// number of digits and any exponent.
double GeneralValue(std::string_view t, const Scan& s) {
  std::string digits;
  for (size_t i = s.mantissa; i < s.mantissaEnd; ++i) {
    if (t[i] != '.') digits += t[i];
  }
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0.0;
  // Normalise to 0.DDDD x 10^scale so that the conversion sees a short exponent.
  const std::string significant = digits.substr(first);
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

constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr long kMaxExactPower = 22;
constexpr uint64_t kExactIntegers = uint64_t{1} << 53;  // every integer up to it is a double

double Value(std::string_view t, const Scan& s) {
  // The digits as one integer w, the value w x 10^power.
  uint64_t w = 0;
  int significant = 0;  // digits from the first one that is not 0
  long fractionDigits = 0;
  bool point = false;
  for (size_t i = s.mantissa; i < s.mantissaEnd; ++i) {
    if (t[i] == '.') {
      point = true;
      continue;
    }
    if (point) ++fractionDigits;
    if (significant > 0 || t[i] != '0') {
      if (++significant > 19) return GeneralValue(t, s);
      w = w * 10 + static_cast<uint64_t>(t[i] - '0');
    }
  }
  const long power = s.exponent - fractionDigits;
  if (w == 0) return 0.0;  // "-0" too: zero has no sign
  if (w > kExactIntegers || power < -kMaxExactPower || power > kMaxExactPower)
    return GeneralValue(t, s);
  const double magnitude = power < 0 ? static_cast<double>(w) / kExactPowers[-power]
                                     : static_cast<double>(w) * kExactPowers[power];
  return s.negative ? -magnitude : magnitude;
}

}  // namespace

size_t NumberTextLength(std::string_view text) {
  Scan s;
  return ScanNumber(text, s) ? s.end : 0;
}

double TextToNumber(std::string_view text) {
  Scan s;
  if (!ScanNumber(text, s)) return 0.0;
  return Value(text, s);
}

double TextToNumberByConversion(std::string_view text) {
  Scan s;
  if (!ScanNumber(text, s)) return 0.0;
  return GeneralValue(text, s);
}

std::optional<double> NumberOfEntry(std::string_view entry) {
  if (IsBlank(entry)) return 0.0;
  std::string_view typed = Trim(entry);
  std::string withPoint;
  if (std::count(typed.begin(), typed.end(), ',') == 1 &&
      typed.find('.') == std::string_view::npos) {
    withPoint = typed;
    withPoint[withPoint.find(',')] = '.';
    typed = withPoint;
  }
  Scan s;
  if (!ScanNumber(typed, s) || s.end != typed.size()) return std::nullopt;
  return Value(typed, s);
}

}  // namespace vko
