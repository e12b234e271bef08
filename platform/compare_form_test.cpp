/*
 * Checks both folding modes on code page 437 bytes, the place of byte 255 above every other form,
 * and that mode 0 changes nothing.
 */
#include "platform/compare_form.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

std::string Form(std::string text, int mode) {
  ApplyCompareForm(text, mode);
  return text;
}

TEST(CompareForm, Mode2FoldsCaseAndAccents) {
  EXPECT_EQ(Form("abc XYZ 09", 2), "ABC XYZ 09");
  EXPECT_EQ(Form("\x82\x84\x94\x81\xA4", 2), "EAOUN");  // é ä ö ü ñ
  EXPECT_EQ(Form("\x8E\x99\x9A", 2), "AOU");            // Ä Ö Ü
}

TEST(CompareForm, Mode3KeepsNationalLettersAfterZ) {
  EXPECT_EQ(Form("a\x84\x94\x86", 3), "A\x8E\x99\x8F");  // a ä ö å -> A Ä Ö Å
  // 'z' becomes 5Ah and 84h becomes 8Eh; compared as signed chars, 8Eh would come out negative and
  // sort first.
  std::string z = Form("z", 3), ae = Form("\x84", 3);
  EXPECT_LT(static_cast<unsigned char>(z[0]), static_cast<unsigned char>(ae[0]));
}

TEST(CompareForm, HighValueStaysHighest) {
  for (int mode : {2, 3}) {
    std::string hv(4, '\xFF');
    EXPECT_EQ(Form(hv, mode), hv);
    // No other byte may map to 255, or an ordinary key could tie with the high value.
    for (int c = 0; c < 255; ++c) {
      std::string one(1, static_cast<char>(c));
      EXPECT_LT(static_cast<unsigned char>(Form(one, mode)[0]), 255u) << c;
    }
  }
}

TEST(CompareForm, OtherModesLeaveTextAlone) { EXPECT_EQ(Form("abc\x84", 0), "abc\x84"); }

}  // namespace
}  // namespace vko
