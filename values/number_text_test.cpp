#include "values/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vko {
namespace {

TEST(NumberText, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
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
      {"12 34", 12, 2},       // only leading blanks are skipped
      {"\t5", 0, 0},
      {"1E3", 1000, 3},
      {"1e-2", 0.01, 4},
      {"2.5D+2", 250, 6},
      {"1E", 1, 1},           // exponent letter without digits is not read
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
  const Case cases[] = {
      {"", 0.0},         {"   ", 0.0},      {" 12 ", 12.0},     {"-0.5", -0.5},
      {"1,5", 1.5},      {"-,25", -0.25},   {"1,5E2", 150.0},   {"1.2.3", std::nullopt},
      {"5-3", std::nullopt},   {"1,2,3", std::nullopt}, {"1.234,5", std::nullopt},
      {"1,", 1.0},       {"-", std::nullopt}, {",", std::nullopt}, {"1 2", std::nullopt},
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
  EXPECT_EQ(TextToNumber("0.30000000000000004"), 0.1 + 0.2);
  EXPECT_EQ(TextToNumber("1.7976931348623157e308"), 1.7976931348623157e308);
}

TEST(NumberText, OutOfRangeGivesInfinityOrZero) {
  EXPECT_EQ(TextToNumber("1e999"), HUGE_VAL);
  EXPECT_EQ(TextToNumber("-1e400"), -HUGE_VAL);
  EXPECT_EQ(TextToNumber("1e99999999999999999"), HUGE_VAL);
  EXPECT_EQ(TextToNumber("1e-999"), 0.0);
  EXPECT_EQ(TextToNumber("0e999"), 0.0);
  EXPECT_EQ(TextToNumber("000000"), 0.0);
}

}  // namespace
}  // namespace vko
