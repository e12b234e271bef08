#include "values/sort_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "values/mbf.h"

namespace vko {
namespace {

std::string KeyOf(double value) {
  std::string key = *EncodeMbf(value);
  NumericSortKey(key);
  return key;
}

TEST(NumericSortKey, ByteOrderIsNumericOrderAcrossSignsAndExponents) {
  const std::vector<double> values = {-1e30, -12345.5, -2.0, -1.0, -0.75, -0.5,  -0.001,  0.0,
                                      0.001, 0.5,      0.75, 1.0,  2.0,   99.99, 12345.5, 1e30};
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    EXPECT_LT(KeyOf(values[i]), KeyOf(values[i + 1])) << values[i] << " vs " << values[i + 1];
  }
  // A text that holds no 8-byte number is left as it is.
  std::string text = "abc";
  NumericSortKey(text);
  EXPECT_EQ(text, "abc");
}

}  // namespace
}  // namespace vko
