#include "values/format_number.h"

#include "values/mbf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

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
      {99.995, 2, 7, " 100.00", false},   // carry into a new digit
      {-99.5, 0, 5, " -100", false},
      {9.5, 0, 3, " 10", false},
      {0.5, 0, 2, " 1", false},
      {-0.5, 0, 2, "-1", false},
      {2.5, 0, 2, " 3", false},           // halves away from zero, not to even
      {2.675, 2, 5, " 2.68", false},      // as typed, though the double is just below
      {1.005, 2, 5, " 1.01", false},
      {std::nextafter(2.675, 0.0), 2, 5, " 2.68", false},  // one step below still reads 2.675
      {std::nextafter(2.675, 9.0), 2, 5, " 2.68", false},
      {2.674999999999, 2, 5, " 2.67", false},
      {123456789012.345, 2, 16, " 123456789012.35", false},
      {-0.125, 2, 6, " -0.13", false},
      {0.004999, 2, 5, " 0.00", false},
      {-0.001, 2, 6, "  0.00", false},    // rounds to zero: no minus sign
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
    SCOPED_TRACE(testing::Message() << c.value << " decimals " << c.decimals << " width " << c.width);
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

}  // namespace
}  // namespace vko
