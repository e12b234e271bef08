/*
 * Checks the reading of numbers from text in two ways: against tables of expected values, and
 * against the library's decimal conversion as reference. The tables cover the value, the length
 * read and whether a typed entry counts as one number. ExpectSameAsConversion does the second
 * check bit for bit, for a list of chosen edge cases and for a seeded random sweep.
 */
#include "values/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vko {
namespace {

TEST(NumberText, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
    // Tells a text without a number (0) from one that reads as zero; blanks count, so "  -12.5xyz"
    // gives 2 + 5 = 7.
    size_t length;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"     ", 0, 0},
      {"ABC", 0, 0},
      {"-", 0, 0},
      {".", 0, 0},
      {"+.", 0, 0},
      {"42", 42, 2},
      {"   42", 42, 5},
      {"  -12.5xyz", -12.5, 7},
      {"+7", 7, 2},
      {".25", 0.25, 3},
      {"-.5", -0.5, 3},
      {"3.", 3, 2},
      {"1.2.3", 1.2, 3},
      {"12 34", 12, 2},  // only leading blanks are skipped
      {"\t5", 0, 0},
      {"1E3", 1000, 3},
      {"1e-2", 0.01, 4},
      {"2.5D+2", 250, 6},
      {"1E", 1, 1},  // exponent letter without digits is not read
      {"1E+", 1, 1},
      {"12DEC", 12, 2},
      {"007", 7, 3},
      {"0.1", 0.1, 3},
      {"123456789012345678901234567890", 1.2345678901234568e29, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToNumber(c.text), c.value);
    EXPECT_EQ(NumberTextLength(c.text), c.length);
  }
}

TEST(NumberText, AnEntryIsOneNumberOrNone) {
  struct Case {
    const char* entry;
    std::optional<double> value;
  };
  // "1.234,5" has a point, so its comma stays and the scan stops there, short of the end: nullopt.
  // "1," becomes "1.", a whole number, while "," becomes "." and has no digit.
  const Case cases[] = {
      {"", 0.0},
      {"   ", 0.0},
      {" 12 ", 12.0},
      {"-0.5", -0.5},
      {"1,5", 1.5},
      {"-,25", -0.25},
      {"1,5E2", 150.0},
      {"1.2.3", std::nullopt},
      {"5-3", std::nullopt},
      {"1,2,3", std::nullopt},
      {"1.234,5", std::nullopt},
      {"1,", 1.0},
      {"-", std::nullopt},
      {",", std::nullopt},
      {"1 2", std::nullopt},
      {"1E", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(NumberOfEntry(c.entry), c.value);
  }
}

TEST(NumberText, RoundsCorrectlyToTheNearestDouble) {
  // Halfway between 1 and the next double, plus a little: rounds up.
  EXPECT_EQ(TextToNumber("1.00000000000000011102230246251565404236316680908203125001"),
            1.0 + std::ldexp(1.0, -52));
  // Exactly halfway: ties to even, so stays 1.
  EXPECT_EQ(TextToNumber("1.00000000000000011102230246251565404236316680908203125"), 1.0);
  // As an integer these digits exceed 2^53, so the value comes from the library's conversion.
  EXPECT_EQ(TextToNumber("0.30000000000000004"), 0.1 + 0.2);
  EXPECT_EQ(TextToNumber("1.7976931348623157e308"), 1.7976931348623157e308);
}

TEST(NumberText, OutOfRangeGivesInfinityOrZero) {
  EXPECT_EQ(TextToNumber("1e999"), HUGE_VAL);
  EXPECT_EQ(TextToNumber("-1e400"), -HUGE_VAL);
  // The exponent stops growing once it reaches 100000 or more, here at 999999, so a long one
  // cannot overflow and still gives infinity.
  EXPECT_EQ(TextToNumber("1e99999999999999999"), HUGE_VAL);
  EXPECT_EQ(TextToNumber("1e-999"), 0.0);
  // Zero digits win over any exponent: the value is 0, not infinity.
  EXPECT_EQ(TextToNumber("0e999"), 0.0);
  EXPECT_EQ(TextToNumber("000000"), 0.0);
}

uint64_t Bits(double v) {
  // The bit pattern tells -0.0 from 0.0, which == calls equal.
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Each text must read as the very double (sign of zero included) that the
// decimal conversion gives, alone and as a typed entry.
void ExpectSameAsConversion(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    const double expected = TextToNumberByConversion(text);
    if (Bits(TextToNumber(text)) != Bits(expected)) {
      ADD_FAILURE() << '"' << text << "\" reads as " << TextToNumber(text) << " instead of "
                    << expected;
      return;  // one text is enough to show the fault
    }
    const std::optional<double> entry = NumberOfEntry(text);
    // Texts with other characters after the number, such as "  -42.5xyz", are no entry and are
    // compared only through TextToNumber.
    if (entry) {
      EXPECT_EQ(Bits(*entry), Bits(expected)) << text;
    }
  }
}

TEST(NumberText, EdgeCasesReadAsTheDecimalConversionReadsThem) {
  // Many of these sit on either side of a limit of the quick way: 9007199254740992 is 2^53 and
  // still taken, the next integer is not; 1e22 is taken, 1e23 is not. "-0" must give plain zero,
  // but "-1e-999" keeps its sign as -0.0.
  ExpectSameAsConversion({
      "0",
      "-0",
      "-0.000",
      "-.0",
      "0e5",
      "-0E-3",
      "+0",
      "9007199254740992",
      "9007199254740993",
      "-9007199254740993",
      "9007199254740991.5",
      "9999999999999999999",
      "18446744073709551615",
      "1234567890123456789",
      "12345678901234567890",
      "0.000000000000000000001234567890123456789",
      "1000000000000000000000",
      "1.5000000000000000000000",
      "1e22",
      "1e23",
      "1e-22",
      "1e-23",
      "9.999e22",
      "123.456e20",
      "123.456E-19",
      "4.5d22",
      "2.675",
      "1.005",
      "99.995",
      "0.1",
      "0.3",
      "-12345678.91",
      "  -42.5xyz",
      "7.E3",
      "1.7976931348623157e308",
      "4.9e-324",
      "2.2250738585072014e-308",
      "1e999",
      "-1e-999",
  });
}

TEST(NumberText, SweepOfTextsReadsAsTheDecimalConversionReadsThem) {
  std::mt19937_64 random(20261225);
  // Gives 0 to n - 1; n must be at least 1, or n - 1 wraps round.
  const auto below = [&](uint64_t n) {
    return std::uniform_int_distribution<uint64_t>(0, n - 1)(random);
  };
  std::vector<std::string> texts;
  for (int i = 0; i < 60000; ++i) {
    // Up to 21 digits (leading and trailing zeros among them at times), a
    // point anywhere or none, an exponent of either letter around the exact
    // powers of ten, a sign, blanks before and other characters after.
    std::string text(below(3), ' ');
    if (below(3) == 0) text += below(2) ? '-' : '+';
    const size_t digits = 1 + below(21);
    // With 3 digits this is 0 to 4: 0, 1 and 2 put the point before that digit, 3 and 4 leave it
    // out.
    const size_t point = below(digits + 2);
    for (size_t d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      const uint64_t kind = below(8);
      // Extra zeros and nines, each about one digit in five.
      text += kind == 0 ? '0' : kind == 1 ? '9' : static_cast<char>('0' + below(10));
    }
    if (below(2)) {
      text += "EeDd"[below(4)];
      if (below(2)) text += below(2) ? '-' : '+';
      text += std::to_string(below(50));
    }
    if (below(4) == 0) text += below(2) ? "x" : " 1";
    texts.push_back(text);
  }
  ExpectSameAsConversion(texts);
}

}  // namespace
}  // namespace vko
