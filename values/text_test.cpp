/*
 * Pins down with literal cases that blanks alone count as padding and that a..z alone change case.
 */
#include "values/text.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

TEST(Text, TrimsBlanksOnly) {
  struct Case {
    std::string_view in, right, both;
  };
  for (const Case& c : {Case{"AB  ", "AB", "AB"}, Case{"   ", "", ""}, Case{"", "", ""},
                        Case{" A B ", " A B", "A B"}, Case{"\tA\r ", "\tA\r", "\tA\r"}}) {
    EXPECT_EQ(TrimRight(c.in), c.right) << '"' << c.in << '"';
    EXPECT_EQ(Trim(c.in), c.both) << '"' << c.in << '"';
  }
}

TEST(Text, BlankMeansSpacesOnly) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank("   "));
  EXPECT_FALSE(IsBlank(" \t "));
  EXPECT_FALSE(IsBlank("  x"));
}

TEST(Text, UpperLeavesBytesAbove127) {
  EXPECT_EQ(Upper("abz AZ 09_{}"), "ABZ AZ 09_{}");
  // The literal is split because a hex escape takes in every hex digit after it, so the letter a
  // would join \xa4.
  EXPECT_EQ(Upper("\x81\xa4"
                  "a"),
            "\x81\xa4"
            "A");
  EXPECT_EQ(Upper('q'), 'Q');
  // The backquote is 60h, just below 'a'.
  EXPECT_EQ(Upper('`'), '`');
}

}  // namespace
}  // namespace vko
