#include "values/mbf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace vko {
namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

struct KnownPattern {
  double value;
  std::string bytes;  // bytes 0..7
};

TEST(Mbf, KnownPatternsBothWays) {
  const KnownPattern cases[] = {
      {1.0, Bytes({0, 0, 0, 0, 0, 0, 0x00, 0x81})},
      {0.5, Bytes({0, 0, 0, 0, 0, 0, 0x00, 0x80})},
      {-1.0, Bytes({0, 0, 0, 0, 0, 0, 0x80, 0x81})},
      {10.0, Bytes({0, 0, 0, 0, 0, 0, 0x20, 0x84})},
      {12.5, Bytes({0, 0, 0, 0, 0, 0, 0x48, 0x84})},
      {-0.25, Bytes({0, 0, 0, 0, 0, 0, 0x80, 0x7F})},
      {0.0, Bytes({0, 0, 0, 0, 0, 0, 0, 0})},
      // 0.1: the double's 52 fraction bits shifted up by 3.
      {0.1, Bytes({0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7D})},
      // Smallest magnitude: 0.1 (binary) x 2^(1-128).
      {std::ldexp(1.0, -128), Bytes({0, 0, 0, 0, 0, 0, 0, 0x01})},
      // Largest double that fits: every one of its 52 fraction bits set.
      {std::ldexp(2.0 - std::ldexp(1.0, -52), 126),
       Bytes({0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto encoded = EncodeMbf(c.value);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(*encoded, c.bytes);
    EXPECT_EQ(DecodeMbf(c.bytes), c.value);
  }
}

TEST(Mbf, ExponentZeroIsZeroWhateverTheMantissa) {
  EXPECT_EQ(DecodeMbf(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0})), 0.0);
  EXPECT_EQ(*EncodeMbf(-0.0), std::string(8, '\0'));
}

TEST(Mbf, ValuesTooLargeAreReportedNotWrapped) {
  const double tooLarge[] = {std::ldexp(1.0, 127), 1e39, -1e39, 1e300, HUGE_VAL, -HUGE_VAL,
                             std::nan("")};
  for (double v : tooLarge) {
    SCOPED_TRACE(v);
    EXPECT_FALSE(EncodeMbf(v).has_value());
    EXPECT_FALSE(FitsMbf(v));
  }
  EXPECT_TRUE(FitsMbf(1.7e38));
  EXPECT_TRUE(FitsMbf(0.0));
}

TEST(Mbf, ValuesTooSmallRoundToZeroOrTheSmallestMagnitude) {
  for (double v : {std::ldexp(1.0, -129), -1e-40, 4.9e-324}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(*EncodeMbf(v), std::string(8, '\0'));
  }
  // Nearer to 2^-128 than to zero.
  const double justBelow = std::nextafter(std::ldexp(1.0, -128), 0.0);
  EXPECT_EQ(*EncodeMbf(justBelow), Bytes({0, 0, 0, 0, 0, 0, 0x00, 0x01}));
  EXPECT_EQ(*EncodeMbf(-std::ldexp(1.5, -129)), Bytes({0, 0, 0, 0, 0, 0, 0x80, 0x01}));
}

TEST(Mbf, DecodingRoundsToNearestEven) {
  // 1.0 plus low mantissa bits that a double cannot hold: the lowest three
  // MBF bits are dropped, rounding to nearest with ties to even.
  struct Case {
    int low;        // byte 0
    double expect;  // decoded value
  };
  const double ulp = std::ldexp(1.0, -52);
  const Case cases[] = {
      {0x03, 1.0},            // below half: down
      {0x04, 1.0},            // exactly half, kept bit even: stays
      {0x05, 1.0 + ulp},      // above half: up
      {0x0C, 1.0 + 2 * ulp},  // exactly half, kept bit odd: up to even
      {0x08, 1.0 + ulp},      // exact
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.low);
    EXPECT_EQ(DecodeMbf(Bytes({c.low, 0, 0, 0, 0, 0, 0, 0x81})), c.expect);
  }
  // All mantissa bits set rounds up into the next power of two.
  EXPECT_EQ(DecodeMbf(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81})), 2.0);
  EXPECT_EQ(DecodeMbf(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81})), -2.0);
}

TEST(Mbf, LargestStoredValueDecodesToSomethingStorable) {
  const std::string top = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF});
  const double v = DecodeMbf(top);
  EXPECT_LT(v, std::ldexp(1.0, 127));
  ASSERT_TRUE(EncodeMbf(v).has_value());
  EXPECT_EQ(*EncodeMbf(v), Bytes({0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}));
}

TEST(Mbf, ShortInputReadsMissingBytesAsZero) {
  EXPECT_EQ(DecodeMbf(""), 0.0);
  EXPECT_EQ(DecodeMbf(Bytes({1, 2, 3})), 0.0);
}

TEST(Mbf, RandomDoublesRoundTripExactly) {
  std::mt19937_64 random(20261222);
  std::uniform_int_distribution<int> exponent(-128, 126);
  for (int i = 0; i < 100000; ++i) {
    // Random 52-bit fraction, random in-range exponent, random sign.
    const uint64_t bits = random();
    const double m = 1.0 + std::ldexp(static_cast<double>(bits >> 12), -52);
    double v = std::ldexp(m, exponent(random));
    if (bits & 1) v = -v;
    const auto encoded = EncodeMbf(v);
    ASSERT_TRUE(encoded.has_value()) << v;
    ASSERT_EQ(DecodeMbf(*encoded), v) << v;
  }
}

TEST(Mbf, RandomPatternsDecodeToTheNearestDouble) {
  // Decoding then encoding moves a stored value by at most half a double's
  // unit in the last place, and keeps it exactly when its three lowest bits are 0.
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    std::string b(8, '\0');
    const uint64_t bits = random();
    std::memcpy(b.data(), &bits, 8);
    if (b[7] == 0 || static_cast<uint8_t>(b[7]) == 0xFF) b[7] = static_cast<char>(0x81);
    const double v = DecodeMbf(b);
    const auto again = EncodeMbf(v);
    ASSERT_TRUE(again.has_value());
    int64_t mant = 0, back = 0;
    for (int k = 6; k >= 0; --k) {
      mant = (mant << 8) | static_cast<uint8_t>(b[static_cast<size_t>(k)] & (k == 6 ? 0x7F : 0xFF));
      back = (back << 8) |
             static_cast<uint8_t>((*again)[static_cast<size_t>(k)] & (k == 6 ? 0x7F : 0xFF));
    }
    mant |= int64_t{1} << 55;
    back |= int64_t{1} << 55;
    const int shift = static_cast<uint8_t>((*again)[7]) - static_cast<uint8_t>(b[7]);
    ASSERT_EQ(b[6] & 0x80, (*again)[6] & 0x80);
    const int64_t diff = (back << shift) - mant;
    ASSERT_LE(std::llabs(diff), 4) << i;
    if ((bits & 7) == 0) {
      ASSERT_EQ(*again, b);
    }
  }
}

}  // namespace
}  // namespace vko
