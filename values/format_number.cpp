// Fixed-decimal number text.
#include "values/format_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vko {

namespace {

// Decimal digits d1 d2 d3 ... of a magnitude standing for d1.d2d3... x 10^exponent.
struct Digits {
  std::string significand = "0";
  int exponent = 0;
};

// With `precision` 0..16 that many digits after the first; with -1 the
// shortest digits that read back as the same double.
Digits DecimalDigits(double magnitude, int precision) {
  char buffer[64];
  const auto [end, ec] =
      precision < 0
          ? std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific)
          : std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                          precision);
  Digits d;
  if (ec != std::errc{}) return d;
  const std::string_view text(buffer, static_cast<size_t>(end - buffer));
  const size_t e = text.find('e');
  d.significand.clear();
  for (char c : text.substr(0, e)) {
    if (c != '.') d.significand += c;
  }
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), d.exponent);
  return d;
}

constexpr int kTrustedDigits = 15;  // significant digits a double always holds

}  // namespace

namespace {
std::string ComputeNumberText(double value, int decimals);
}

std::string NumberText(double value, int decimals) {
  // A value shown is often shown again at once (typed, then the record it
  // went into): the last text made is kept. Bits, not ==, so that 0 and -0
  // stay apart.
  struct Last {
    uint64_t bits = 0;
    int decimals = -1;
    std::string text;
  };
  thread_local Last last;
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  if (bits != last.bits || decimals != last.decimals) {
    last.text = ComputeNumberText(value, decimals);
    last.bits = bits;
    last.decimals = decimals;
  }
  return last.text;
}

namespace {

std::string ComputeNumberText(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 4);
  // The value's 15 significant digits, then placed by the decimal exponent
  // into integer and fraction digits. When those 15 digits do not reach the
  // digit after the last decimal shown (an integer part of 15 or more digits
  // less the decimals), they would change digits that are shown: the
  // shortest digits that give back the same double are taken instead, which
  // are the digits typed for it.
  Digits digits = DecimalDigits(std::fabs(value), kTrustedDigits - 1);
  if (digits.exponent + 1 + decimals + 1 > kTrustedDigits) digits = DecimalDigits(std::fabs(value), -1);
  const std::string& significand = digits.significand;
  const int exponent = digits.exponent;
  // significand d1 d2 d3 ... stands for d1.d2d3... x 10^exponent.
  std::string whole;
  std::string fraction;
  const long integerDigits = static_cast<long>(exponent) + 1;
  if (integerDigits <= 0) {
    whole = "0";
    fraction = std::string(static_cast<size_t>(-integerDigits), '0') + significand;
  } else if (static_cast<size_t>(integerDigits) >= significand.size()) {
    whole = significand + std::string(static_cast<size_t>(integerDigits) - significand.size(), '0');
  } else {
    whole = significand.substr(0, static_cast<size_t>(integerDigits));
    fraction = significand.substr(static_cast<size_t>(integerDigits));
  }
  const bool roundUp = fraction.size() > static_cast<size_t>(decimals) &&
                       fraction[static_cast<size_t>(decimals)] >= '5';
  fraction.resize(static_cast<size_t>(decimals), '0');
  if (roundUp) {
    // Add one unit in the last kept place, carrying into the integer digits.
    std::string all = whole + fraction;
    size_t i = all.size();
    while (i > 0 && all[i - 1] == '9') all[--i] = '0';
    if (i == 0) {
      all.insert(all.begin(), '1');
    } else {
      ++all[i - 1];
    }
    whole = all.substr(0, all.size() - fraction.size());
    fraction = all.substr(all.size() - fraction.size());
  }
  const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                    fraction.find_first_not_of('0') == std::string::npos;
  std::string text(1, value < 0 && !zero ? '-' : ' ');
  text += whole;
  if (decimals > 0) text += "." + fraction;
  return text;
}

}  // namespace

bool FormatNumber(double value, int decimals, std::string& out) {
  const size_t width = out.size();
  if (!std::isfinite(value)) {
    out.assign(width, '*');
    return true;
  }
  const std::string text = NumberText(value, decimals);
  if (text.size() > width) {
    out = text.substr(text.size() - width);
    return true;
  }
  out.assign(width - text.size(), ' ');
  out += text;
  return false;
}

}  // namespace vko
