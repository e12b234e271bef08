// Fixed-decimal number text.
//
// Two ways to the same text. The quick one works in integers on the
// double's significand and exponent and covers every finite value below
// 10^14 whose shown digits stay within its 15 trusted ones; everything else
// (larger magnitudes, more shown digits than 15, infinities, NaN) goes
// through the library's decimal conversion, which the quick way is checked
// against.
#include "values/format_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vko {

namespace {

constexpr int kTrustedDigits = 15;  // significant digits a double always holds

// ---- The quick way ----------------------------------------------------------

__extension__ typedef unsigned __int128 Wide;

constexpr int kMaxPower = 21;

constexpr Wide PowerOfTen(int n) {
  Wide p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

struct Powers {
  Wide of[kMaxPower + 1] = {};
  constexpr Powers() {
    for (int n = 0; n <= kMaxPower; ++n) of[n] = PowerOfTen(n);
  }
};
constexpr Powers kPowers;

constexpr uint64_t kLowest15 = 100'000'000'000'000;  // 10^14, the smallest 15-digit number
constexpr uint64_t kPast15 = 1'000'000'000'000'000;  // 10^15

// The text of a value computed this way is at most a sign, 14 integer
// digits, a point and 4 decimals.
constexpr size_t kQuickTextSize = 24;

// The shown digits of `magnitude` (finite, below 10^14) as one integer,
// the value x 10^decimals rounded as the text rounds it, or false when the
// value lies outside what this way covers.
//
// The text rounds twice: first to 15 significant digits, then half up at
// the last decimal shown. With 10^e <= magnitude < 10^(e+1), the first
// gives n = magnitude x 10^(14-e) rounded, 10^14 <= n < 10^15, exactly
// from the significand m and binary exponent: magnitude = m / 2^shift, so
// n = m x 10^(14-e) / 2^shift, below 2^123 before the shift. An exact tie
// there is rounded up; the rule for ties cannot change the text: a tie is a
// value whose 16th and last digit is a 5 after a fraction of two or more
// digits, k / 2^f, and those end in 25 or 75, so the 15th digit goes from a
// 2 or 7 to a 3 or 8, never across the half of the last shown decimal and
// never with a carry.
bool ShownDigits(double magnitude, int decimals, uint64_t& shown) {
  if (magnitude < 1e-6) {
    // Below half a unit of the 5th decimal even after rounding to 15
    // digits: zero at every number of decimals.
    shown = 0;
    return true;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = 1075 - biased;  // 6 .. 72 from 10^14 down to 10^-6
  // floor(log10(2^(biased - 1023))): the decimal exponent, or one less.
  int e = ((biased - 1023) * 78913) >> 18;
  // n with one more bit below it, so that adding one there rounds.
  uint64_t twice = 0;
  for (;;) {
    twice = static_cast<uint64_t>((Wide{m} * kPowers.of[14 - e]) >> (shift - 1));
    if (twice < 2 * kPast15) break;
    ++e;
  }
  uint64_t n = (twice + 1) >> 1;
  if (n == kPast15) {
    n = kLowest15;
    ++e;
  }
  // The digit after the last one shown must be among the 15.
  if (e + decimals + 2 > kTrustedDigits) return false;
  const int dropped = 14 - e - decimals;  // digits of n below the last shown, >= 1
  if (dropped > 15) {
    shown = 0;  // n < 10^15 is below half a unit of the last shown digit
    return true;
  }
  const auto unit = static_cast<uint64_t>(kPowers.of[dropped]);
  shown = (n + unit / 2) / unit;
  return true;
}

// Two digits at a time, "00" to "99".
struct DigitPairs {
  char of[200] = {};
  constexpr DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      of[2 * i] = static_cast<char>('0' + i / 10);
      of[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kPairs;

// Writes the `count` digits of `n` (below 10^count, leading zeros
// included) to end just before `end`; returns where they start.
char* WriteDigits(uint64_t n, int count, char* end) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, kPairs.of + 2 * (n % 100), 2);
    n /= 100;
  }
  if (count > 0) *--end = static_cast<char>('0' + n);
  return end;
}

// The same with as many digits as `n` has, at least one.
char* WriteDigits(uint64_t n, char* end) {
  while (n >= 100) {
    end -= 2;
    std::memcpy(end, kPairs.of + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n < 10) {
    *--end = static_cast<char>('0' + n);
  } else {
    end -= 2;
    std::memcpy(end, kPairs.of + 2 * n, 2);
  }
  return end;
}

// Writes the text of `value` so that it ends at the end of `buffer` and
// returns it, or an empty view when the value needs the general way.
std::string_view QuickNumberText(double value, int decimals, char (&buffer)[kQuickTextSize]) {
  const double magnitude = std::fabs(value);
  uint64_t shown = 0;
  if (!(magnitude < 1e14) || !ShownDigits(magnitude, decimals, shown)) return {};
  // From the right: the decimals and the point, the integer digits (at
  // least one, "0" below 1), the sign position.
  char* const end = buffer + kQuickTextSize;
  char* start = end;
  const bool negative = value < 0 && shown != 0;
  if (decimals > 0) {
    const auto unit = static_cast<uint64_t>(kPowers.of[decimals]);
    start = WriteDigits(shown % unit, decimals, start);
    *--start = '.';
    shown /= unit;
  }
  start = WriteDigits(shown, start);
  *--start = negative ? '-' : ' ';
  return {start, static_cast<size_t>(end - start)};
}

// ---- The general way --------------------------------------------------------

// Decimal digits d1 d2 d3 ... of a magnitude standing for d1.d2d3... x 10^exponent.
struct Digits {
  std::string significand = "0";
  int exponent = 0;
};

// With `precision` 0..16 that many digits after the first; with -1 the
// shortest digits that read back as the same double.
Digits DecimalDigits(double magnitude, int precision) {
  char buffer[64];
  const auto [end, ec] = precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                                       std::chars_format::scientific)
                                       : std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                                       std::chars_format::scientific, precision);
  Digits d;
  if (ec != std::errc{}) return d;
  const std::string_view text(buffer, static_cast<size_t>(end - buffer));
  const size_t e = text.find('e');
  d.significand.clear();
  for (char c : text.substr(0, e)) {
    if (c != '.') d.significand += c;
  }
  // "inf" and "nan" have no exponent: their letters stand as digits of 10^0.
  if (e == std::string_view::npos) return d;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(),
                  d.exponent);
  return d;
}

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

// The general way, kept for the values the quick way leaves out. A value
// shown is often shown again at once (typed, then the record it went into):
// the last text made is kept. Bits, not ==, so that 0 and -0 stay apart.
std::string GeneralNumberText(double value, int decimals) {
  struct Last {
    uint64_t bits = 0;
    int decimals = -1;
    std::string text;
  };
  thread_local Last last;
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  if (bits != last.bits || decimals != last.decimals) {
    last.text = NumberTextByConversion(value, decimals);
    last.bits = bits;
    last.decimals = decimals;
  }
  return last.text;
}

}  // namespace

std::string NumberTextByConversion(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 4);
  // The value's 15 significant digits, then placed by the decimal exponent
  // into integer and fraction digits. When those 15 digits do not reach the
  // digit after the last decimal shown (an integer part of 15 or more digits
  // less the decimals), they would change digits that are shown: the
  // shortest digits that give back the same double are taken instead, which
  // are the digits typed for it.
  Digits digits = TrustedDigits(std::fabs(value));
  if (digits.exponent + 1 + decimals + 1 > kTrustedDigits)
    digits = DecimalDigits(std::fabs(value), -1);
  const std::string& significand = digits.significand;
  // significand d0 d1 d2 ... stands for d0.d1d2... x 10^exponent: digit j
  // is the one of 10^(exponent - j), and 0 outside the significand. The
  // integer digits are j < integerDigits, decimal f is j = integerDigits + f.
  const long integerDigits = static_cast<long>(digits.exponent) + 1;
  const auto digitAt = [&](long j) {
    return j >= 0 && static_cast<size_t>(j) < significand.size()
               ? significand[static_cast<size_t>(j)]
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

std::string NumberText(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 4);
  char buffer[kQuickTextSize];
  const std::string_view quick = QuickNumberText(value, decimals, buffer);
  if (!quick.empty()) return std::string(quick);
  return GeneralNumberText(value, decimals);
}

bool FormatNumber(double value, int decimals, std::string& out) {
  const size_t width = out.size();
  if (!std::isfinite(value)) {
    out.assign(width, '*');
    return true;
  }
  decimals = std::clamp(decimals, 0, 4);
  char buffer[kQuickTextSize];
  std::string general;
  std::string_view text = QuickNumberText(value, decimals, buffer);
  if (text.empty()) {
    general = GeneralNumberText(value, decimals);
    text = general;
  }
  if (text.size() > width) {
    out.assign(text.substr(text.size() - width));
    return true;
  }
  // In place: `out` keeps its length, the text right-aligned in it.
  const size_t blanks = width - text.size();
  std::memset(out.data(), ' ', blanks);
  std::memcpy(out.data() + blanks, text.data(), text.size());
  return false;
}

}  // namespace vko
