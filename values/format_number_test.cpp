#include "values/format_number.h"

#include "values/mbf.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vko {
namespace {

TEST(FormatNumber, FixedWidthDecimalsAndOverflow) {
  struct Case {
    double value;
    int decimals;
    int width;
    const char* out;
    bool overflow;
  };
  const Case cases[] = {
      {12.5, 2, 8, "   12.50", false},
      {-0.25, 2, 8, "   -0.25", false},
      {-0.25, 2, 5, "-0.25", false},
      {-0.25, 2, 4, "0.25", true},  // the minus sign is lost: overflow
      {123, 0, 3, "123", true},
      {123, 0, 4, " 123", false},
      {-123, 0, 4, "-123", false},
      {-123, 0, 3, "123", true},
      {12.5, 2, 5, "12.50", true},  // the sign position counts
      {12.5, 2, 6, " 12.50", false},
      {0, 0, 3, "  0", false},
      {0, 4, 8, "  0.0000", false},
      {-0.0, 1, 5, "  0.0", false},
      {7, 3, 8, "   7.000", false},
      {1234.5678, 4, 12, "   1234.5678", false},
      {-1234.5678, 1, 8, " -1234.6", false},
      {0.05, 1, 4, " 0.1", false},
      {99.995, 2, 7, " 100.00", false},  // carry into a new digit
      {-99.5, 0, 5, " -100", false},
      {9.5, 0, 3, " 10", false},
      {0.5, 0, 2, " 1", false},
      {-0.5, 0, 2, "-1", false},
      {2.5, 0, 2, " 3", false},       // halves away from zero, not to even
      {2.675, 2, 5, " 2.68", false},  // as typed, though the double is just below
      {1.005, 2, 5, " 1.01", false},
      {std::nextafter(2.675, 0.0), 2, 5, " 2.68", false},  // one step below still reads 2.675
      {std::nextafter(2.675, 9.0), 2, 5, " 2.68", false},
      {2.674999999999, 2, 5, " 2.67", false},
      {123456789012.345, 2, 16, " 123456789012.35", false},
      {-0.125, 2, 6, " -0.13", false},
      {0.004999, 2, 5, " 0.00", false},
      {-0.001, 2, 6, "  0.00", false},  // rounds to zero: no minus sign
      {-0.004, 2, 5, " 0.00", false},
      {-0.005, 2, 6, " -0.01", false},
      {1e15, 0, 17, " 1000000000000000", false},
      // More shown digits than 15: none of them may be made up.
      {1234567890123456.0, 0, 17, " 1234567890123456", false},
      {-9007199254740991.0, 0, 17, "-9007199254740991", false},
      {12345678901234.56, 2, 18, " 12345678901234.56", false},
      {123456789012345.67, 2, 19, " 123456789012345.67", false},
      {1e15 + 0.5, 0, 17, " 1000000000000001", false},  // an exact half: away from zero
      {1.7e38, 0, 8, "00000000", true},
      {0.1 + 0.2, 4, 7, " 0.3000", false},
      {12.5, 2, 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.value << " decimals " << c.decimals << " width " << c.width);
    std::string out(static_cast<size_t>(c.width), '?');
    EXPECT_EQ(FormatNumber(c.value, c.decimals, out), c.overflow);
    EXPECT_EQ(out, c.out);
  }
}

TEST(FormatNumber, StoredNumbersShowTheDigitsThatWereTyped) {
  // 8-byte forms holding the nearest stored value of each typed number.
  struct Case {
    std::string bytes;
    int decimals;
    const char* out;
  };
  const Case cases[] = {
      {std::string("\x33\x33\x33\x33\x33\x33\x2B\x82", 8), 2, " 2.68"},      // 2.675
      {std::string("\xA4\x70\x3D\x0A\xD7\xA3\x00\x81", 8), 2, " 1.01"},      // 1.005
      {std::string("\x3D\x0A\xD7\xA3\x70\xFD\x47\x87", 8), 2, " 100.00"},    // 99.995
      {std::string("\x5C\x8F\xC2\xF5\x28\x52\x1A\x8B", 8), 3, " 1234.568"},  // 1234.5675
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    std::string out(std::string(c.out).size(), ' ');
    EXPECT_FALSE(FormatNumber(DecodeMbf(c.bytes), c.decimals, out));
    EXPECT_EQ(out, c.out);
  }
}

TEST(FormatNumber, NotANumberFillsTheWidthAndOverflows) {
  for (double v : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    std::string out(6, ' ');
    EXPECT_TRUE(FormatNumber(v, 2, out));
    EXPECT_EQ(out, "******");
  }
}

TEST(FormatNumber, DecimalsOutsideTheFieldTypesAreClamped) {
  EXPECT_EQ(NumberText(1.23456789, 9), " 1.2346");
  EXPECT_EQ(NumberText(1.5, -1), " 2");
  // As the first number of a thread, which has made no text yet.
  std::string first;
  std::thread([&] { first = NumberText(0.0, -1); }).join();
  EXPECT_EQ(first, " 0");
}

// Every value is shown with 0..4 decimals, both signs, and each text must
// be the one the decimal conversion gives.
void ExpectSameAsConversion(const std::vector<double>& values) {
  for (double v : values) {
    for (double signed_value : {v, -v}) {
      for (int decimals = 0; decimals <= 4; ++decimals) {
        const std::string expected = NumberTextByConversion(signed_value, decimals);
        const std::string text = NumberText(signed_value, decimals);
        if (text != expected) {
          ADD_FAILURE() << std::hexfloat << signed_value << std::defaultfloat << " ("
                        << signed_value << ") decimals " << decimals << ": " << text
                        << " instead of " << expected;
          return;  // one value is enough to show the fault
        }
        std::string out(12, '?');
        std::string expectedOut = expected.size() > out.size()
                                      ? expected.substr(expected.size() - out.size())
                                      : std::string(out.size() - expected.size(), ' ') + expected;
        EXPECT_EQ(FormatNumber(signed_value, decimals, out), expected.size() > 12);
        EXPECT_EQ(out, expectedOut);
      }
    }
  }
}

double Parsed(const std::string& text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// The value itself and the doubles next to it on either side.
void AddWithNeighbours(std::vector<double>& values, double v) {
  values.push_back(v);
  values.push_back(std::nextafter(v, 0.0));
  values.push_back(std::nextafter(v, HUGE_VAL));
}

TEST(FormatNumber, EdgeCasesGiveTheTextOfTheDecimalConversion) {
  std::vector<double> values = {0.0,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                2.675,
                                1.005,
                                99.995,
                                1234.5675,
                                0.1 + 0.2,
                                123456789012.345,
                                12345678901234.56,
                                1e15 + 0.5,
                                1.7e38};
  // Around the smallest magnitude that can show a digit, the ends of the
  // integer way's range, and every power of ten between.
  for (const char* text : {"1e-6", "5e-5", "4.9999999999999e-5", "5e-4", "0.00049999999999999",
                           "0.005", "0.05", "0.5", "1e14", "99999999999999.5", "9999999999999.95",
                           "999999999999.995", "99999999999.9995", "99999999999999.4"}) {
    AddWithNeighbours(values, Parsed(text));
  }
  for (int k = -8; k <= 16; ++k) {
    const double p = Parsed("1e" + std::to_string(k));
    AddWithNeighbours(values, p);
    AddWithNeighbours(values, p - 0.5);
    AddWithNeighbours(values, p + 0.5);
    AddWithNeighbours(values, p - 1);
  }
  ExpectSameAsConversion(values);
}

TEST(FormatNumber, SweepOfBoundaryValuesGivesTheTextOfTheDecimalConversion) {
  std::mt19937_64 random(20261225);
  const auto below = [&](uint64_t n) {
    return std::uniform_int_distribution<uint64_t>(0, n - 1)(random);
  };
  std::vector<double> values;
  for (int i = 0; i < 4000; ++i) {
    // A tie at the last shown decimal or at the 15th digit: up to 15 digits
    // ending in 5, and 15 digits followed by 5, 49999, 50001; half of them
    // run of nines, which carry into a new digit.
    const char filler = i % 2 ? '9' : 0;
    const auto digit = [&] { return filler ? filler : static_cast<char>('0' + below(10)); };
    const std::string exponent = "e" + std::to_string(static_cast<int>(below(24)) - 18);
    std::string number(1, filler ? filler : static_cast<char>('1' + below(9)));
    const size_t digits = 1 + below(15);
    while (number.size() < digits - 1) number += digit();
    AddWithNeighbours(values, Parsed(number + "5" + exponent));
    while (number.size() < 15) number += digit();
    for (const char* tail : {"5", "49999", "50001"}) {
      AddWithNeighbours(values,
                        Parsed(number.substr(0, 1) + "." + number.substr(1) + tail + exponent));
    }
  }
  for (int i = 0; i < 20000; ++i) {
    // Stored numbers: 8-byte forms of magnitudes 2^-30 to 2^50, decoded.
    std::string bytes(8, '\0');
    const uint64_t mantissa = random();
    for (int b = 0; b < 7; ++b)
      bytes[static_cast<size_t>(b)] = static_cast<char>(mantissa >> (8 * b));
    bytes[7] = static_cast<char>(128 - 30 + static_cast<int>(below(81)));
    values.push_back(DecodeMbf(bytes));
  }
  for (int i = 0; i < 20000; ++i) {
    // Any double: every exponent, and the exponents of the integer way more often.
    const uint64_t exponent = i % 2 ? below(2047) : 1023 - 30 + below(80);
    const uint64_t bits = (exponent << 52) | (random() >> 12);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  for (int i = 0; i < 4000; ++i) {
    // Integers and cents near powers of ten.
    const double p = std::pow(10.0, static_cast<double>(below(16)));
    values.push_back(p + static_cast<double>(below(200)) - 100);
    values.push_back(p + (static_cast<double>(below(20000)) - 10000) / 100);
  }
  ExpectSameAsConversion(values);
}

}  // namespace
}  // namespace vko
