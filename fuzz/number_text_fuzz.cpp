// Fuzz target: numbers as stored and as text. The first 8 bytes are a
// stored number (the 8-byte form) and also the bits of a double, the 9th
// the number of decimals (-1 to 5, so that the clamping is crossed too);
// the rest is a text read as a number, which must be the very double the
// decimal conversion reads. Each value must give the same text through the
// integer way as through the decimal conversion, and the fitted form must
// be that text, right-aligned or cut on the left.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_files.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/number_text.h"

using namespace vko;

namespace {

void CheckText(double value, int decimals, size_t width) {
  const std::string text = NumberText(value, decimals);
  fuzz::Require(text == NumberTextByConversion(value, decimals));
  std::string out(width, '?');
  const bool overflow = FormatNumber(value, decimals, out);
  fuzz::Require(out.size() == width);
  if (!std::isfinite(value)) {
    fuzz::Require(overflow && out == std::string(width, '*'));
  } else if (text.size() > width) {
    fuzz::Require(overflow && out == text.substr(text.size() - width));
  } else {
    fuzz::Require(!overflow && out == std::string(width - text.size(), ' ') + text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::InputView(data, size);
  const std::string_view stored = input.substr(0, kMbfSize);
  const int decimals = size > kMbfSize ? data[kMbfSize] % 7 - 1 : 2;
  const size_t width = size > kMbfSize ? data[kMbfSize] / 7 % 24 : 10;
  const std::string_view text =
      size > kMbfSize + 1 ? input.substr(kMbfSize + 1) : std::string_view();

  CheckText(DecodeMbf(stored), decimals, width);
  uint64_t bits = 0;
  if (!stored.empty()) std::memcpy(&bits, stored.data(), stored.size());
  double raw = 0;
  std::memcpy(&raw, &bits, sizeof raw);
  CheckText(raw, decimals, width);
  const double read = TextToNumber(text);
  const double converted = TextToNumberByConversion(text);
  fuzz::Require(std::memcmp(&read, &converted, sizeof read) == 0);
  CheckText(read, decimals, width);
  fuzz::Require(NumberTextLength(text) <= text.size());
  return 0;
}
