#include "platform/export_charset.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

TEST(ExportCharset, ConvertsFromThePcSetAndCountsWhatTheTargetLacks) {
  const Result<ExportCharset> latin = ExportCharset::Open("ISO-8859-1");
  ASSERT_TRUE(latin) << latin.problem();
  std::string out;
  EXPECT_EQ(latin.value().Convert("M\x81ller", out), 0u);
  EXPECT_EQ(out, "M\xFCller");
  // The PC set's sigma and box corner have no place in Latin-1.
  out.clear();
  EXPECT_EQ(latin.value().Convert("\xE4 + \xDA", out), 2u);
  EXPECT_EQ(out, "? + ?");
  // A long text goes through in pieces.
  out.clear();
  EXPECT_EQ(latin.value().Convert(std::string(10000, '\x82'), out), 0u);
  EXPECT_EQ(out, std::string(10000, '\xE9'));

  for (const char* name : {"", "PC", "cp437"}) {
    const Result<ExportCharset> same = ExportCharset::Open(name);
    ASSERT_TRUE(same) << name;
    EXPECT_TRUE(same.value().keepsPcBytes());
  }
  const Result<ExportCharset> none = ExportCharset::Open("NO-SUCH-SET");
  ASSERT_FALSE(none);
  EXPECT_NE(none.problem().find("NO-SUCH-SET"), std::string::npos);
}

}  // namespace
}  // namespace vko
