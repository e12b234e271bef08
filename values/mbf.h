// Numbers as stored in every engine file: the 8-byte Microsoft Binary Format.
//
// Byte 7 is the exponent E. E = 0 means the value is zero, whatever the
// other bytes hold. Otherwise the value is 0.1mmm... (binary) x 2^(E - 128):
// bit 7 of byte 6 is the sign (1 = negative), bits 6..0 of byte 6 and then
// bytes 5, 4, 3, 2, 1, 0 hold the 55 mantissa bits below the implied
// leading 1, most significant first.
//
// Magnitudes run from 2^-128 (E = 1, mantissa 0) to just below 2^127.
// The format has 55 stored mantissa bits against a double's 52, so:
//  - encoding a finite double whose magnitude lies in range is exact;
//  - a magnitude of 2^127 or more, an infinity or a NaN cannot be stored
//    and is reported (EncodeMbf returns no value), never wrapped;
//  - a magnitude below 2^-128 becomes zero, or 2^-128 when it lies nearer
//    to that than to zero (above 2^-129);
//  - decoding rounds the 56-bit mantissa to 53 bits, to nearest, ties to
//    even. The one exception is the very top of the range, where rounding
//    up would give 2^127: there the mantissa is cut instead, so that every
//    decoded value can be stored again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vko {

inline constexpr int kMbfSize = 8;

// The 8 bytes of `value`, or no value when it is too large for the format
// (or not a finite number). Negative zero is stored as zero.
std::optional<std::string> EncodeMbf(double value);

// The value held in the first 8 bytes of `bytes`; bytes missing from a
// shorter text read as zero bytes.
double DecodeMbf(std::string_view bytes);

// True when `value` can be stored (EncodeMbf would return a value).
bool FitsMbf(double value);

}  // namespace vko
