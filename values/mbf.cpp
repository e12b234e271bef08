// Conversion between double and the 8-byte Microsoft Binary Format.
#include "values/mbf.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vko {
namespace {

constexpr uint64_t kFractionMask = (uint64_t{1} << 55) - 1;  // bits below the implied 1

}  // namespace

std::optional<std::string> EncodeMbf(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  std::string bytes(kMbfSize, '\0');
  if (value == 0.0) return bytes;
  int exponent = 0;
  // value = m x 2^exponent with 0.5 <= m < 1, which is exactly the MBF form
  // 0.1mmm x 2^(E - 128) with E = exponent + 128.
  const double m = std::frexp(std::fabs(value), &exponent);
  const int e = exponent + 128;
  if (e > 255) return std::nullopt;
  if (e < 1) {
    // Below the smallest magnitude 2^-128: to the nearer of zero and 2^-128;
    // exactly half way (2^-129) goes to zero, the even one.
    if (e == 0 && m > 0.5) {
      bytes[6] = static_cast<char>(std::signbit(value) ? 0x80 : 0x00);
      bytes[7] = 1;
    }
    return bytes;
  }
  // m has at most 53 significant bits, so m x 2^56 is an exact integer with
  // its top (implied) bit at position 55.
  const auto mantissa = static_cast<uint64_t>(std::ldexp(m, 56));
  const uint64_t fraction = mantissa & kFractionMask;
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<char>((fraction >> (8 * i)) & 0xFF);
  uint8_t b6 = static_cast<uint8_t>((fraction >> 48) & 0x7F);
  if (std::signbit(value)) b6 |= 0x80;
  bytes[6] = static_cast<char>(b6);
  bytes[7] = static_cast<char>(e);
  return bytes;
}

double DecodeMbf(std::string_view bytes) {
  uint8_t b[kMbfSize] = {};
  if (bytes.size() >= kMbfSize) {
    std::memcpy(b, bytes.data(), kMbfSize);
  } else if (!bytes.empty()) {
    std::memcpy(b, bytes.data(), bytes.size());
  }
  // Byte 0 lowest: the exponent in bits 63..56, the sign in bit 55.
  uint64_t word = 0;
  for (int i = kMbfSize - 1; i >= 0; --i) word = (word << 8) | b[i];
  const int e = static_cast<int>(word >> 56);
  if (e == 0) return 0.0;
  const uint64_t fraction = word & kFractionMask;
  const uint64_t mantissa = fraction | (uint64_t{1} << 55);  // 56 significant bits
  // Keep 53 bits: round the 3 dropped bits to nearest, ties to even.
  uint64_t kept = mantissa >> 3;
  const uint64_t dropped = mantissa & 7;
  if (dropped > 4 || (dropped == 4 && (kept & 1))) ++kept;
  // Rounding up from the largest mantissa at the top exponent would give
  // 2^127, which cannot be stored again; keep the value below it instead.
  if (kept == (uint64_t{1} << 53) && e == 255) kept = (uint64_t{1} << 53) - 1;
  // The double's bits: kept x 2^(e - 181), a normal double for every e.
  // kept's top bit (2^52, or 2^53 after rounding up into the next power of
  // two) adds to the biased exponent field below it, (e - 129 + 1023) - 1.
  uint64_t bits = (static_cast<uint64_t>(e + 893) << 52) + kept;
  bits |= (word << 8) & (uint64_t{1} << 63);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool FitsMbf(double value) {
  if (!std::isfinite(value)) return false;
  int exponent = 0;
  std::frexp(value, &exponent);
  return value == 0.0 || exponent + 128 <= 255;
}

}  // namespace vko
