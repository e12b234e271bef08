#include "platform/charset.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

TEST(Charset, ConvertsFromUtf8OrRefusesWhatTheSetCannotHold) {
  const Result<CharsetConverter> latin = CharsetConverter::Open("ISO-8859-1");
  ASSERT_TRUE(latin) << latin.problem();
  EXPECT_EQ(latin.value().Convert("M\xC3\xBCller"), std::optional<std::string>("M\xFCller"));
  // The euro sign has no place in Latin-1: refused, not replaced.
  EXPECT_EQ(latin.value().Convert("5 \xE2\x82\xAC"), std::nullopt);
  // Not UTF-8 at all.
  EXPECT_EQ(latin.value().Convert("\xFF"), std::nullopt);
  // A long text grows the buffer as it goes.
  const std::string many(5000, 'a');
  EXPECT_EQ(latin.value().Convert(many), std::optional<std::string>(many));

  for (const char* name : {"UTF-8", "utf8", "Utf_8"}) {
    const Result<CharsetConverter> same = CharsetConverter::Open(name);
    ASSERT_TRUE(same) << name;
    EXPECT_TRUE(same.value().identity());
    EXPECT_EQ(same.value().Convert("\xC3\xA9"), std::optional<std::string>("\xC3\xA9"));
  }
  const Result<CharsetConverter> none = CharsetConverter::Open("NO-SUCH-SET");
  ASSERT_FALSE(none);
  EXPECT_NE(none.problem().find("NO-SUCH-SET"), std::string::npos);
}

}  // namespace
}  // namespace vko
