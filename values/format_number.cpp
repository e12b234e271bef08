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

// The value's digits rounded to 15 significant ones. Every decimal of at
// most 15 significant digits comes back unchanged from the nearest double in
// the normal range, so when the shortest digits that read back as the value
// are no more than 15 they are those digits (less trailing zeros, which
// change nothing below); finding them is much quicker than rounding the
// exact binary value.
Digits TrustedDigits(double magnitude) {
  if (magnitude == 0 || std::isnormal(magnitude)) {
    Digits shortest = DecimalDigits(magnitude, -1);
    if (shortest.significand.size() <= static_cast<size_t>(kTrustedDigits)) return shortest;
  }
  return DecimalDigits(magnitude, kTrustedDigits - 1);
}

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
  // Clamped first, so that no call matches the empty text kept at the start.
  decimals = std::clamp(decimals, 0, 4);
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
  Digits digits = TrustedDigits(std::fabs(value));
  if (digits.exponent + 1 + decimals + 1 > kTrustedDigits) digits = DecimalDigits(std::fabs(value), -1);
  const std::string& significand = digits.significand;
  // significand d0 d1 d2 ... stands for d0.d1d2... x 10^exponent: digit j
  // is the one of 10^(exponent - j), and 0 outside the significand. The
  // integer digits are j < integerDigits, decimal f is j = integerDigits + f.
  const long integerDigits = static_cast<long>(digits.exponent) + 1;
  const auto digitAt = [&](long j) {
    return j >= 0 && static_cast<size_t>(j) < significand.size() ? significand[static_cast<size_t>(j)]
                                                                 : '0';
  };
  // Built in place: the sign position, the integer digits ("0" for a number
  // below 1), the decimals; the point goes in last.
  std::string text(1, ' ');
  text.reserve(static_cast<size_t>(std::max(integerDigits, 1L) + decimals + 2));
  if (integerDigits <= 0) text += '0';
  for (long j = 0; j < integerDigits; ++j) text += digitAt(j);
  for (int f = 0; f < decimals; ++f) text += digitAt(integerDigits + f);
  if (digitAt(integerDigits + decimals) >= '5') {
    // Add one unit in the last kept place, carrying into the integer digits.
    size_t i = text.size();
    while (i > 1 && text[i - 1] == '9') text[--i] = '0';
    if (i == 1) {
      text.insert(text.begin() + 1, '1');
    } else {
      ++text[i - 1];
    }
  }
  const bool zero = text.find_first_not_of('0', 1) == std::string::npos;
  if (value < 0 && !zero) text[0] = '-';
  if (decimals > 0) text.insert(text.end() - decimals, '.');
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
