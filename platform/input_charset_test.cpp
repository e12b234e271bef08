#include "platform/input_charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vko {
namespace {

class InputCharsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vko-input-charset-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  // The file `bytes` in `charset` converted; the PC bytes and the count.
  std::pair<std::string, int> Convert(const std::string& charset, const std::string& bytes) {
    std::ofstream(dir_ + "/in", std::ios::binary) << bytes;
    const Result<int> r = ConvertFileToPc(charset, dir_ + "/in", dir_ + "/out");
    EXPECT_TRUE(r.ok()) << r.problem();
    std::ifstream in(dir_ + "/out", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return {s.str(), r.ok() ? r.value() : -1};
  }
  std::string dir_;
};

TEST_F(InputCharsetTest, ConvertsToThePcSetAndCountsWhatItCannotHold) {
  EXPECT_EQ(Convert("UTF-8", "Zo\xC3\xAB Caf\xC3\xA9"),
            std::make_pair(std::string("Zo\x89 Caf\x82"), 0));
  EXPECT_EQ(Convert("windows-1252", "J\xE4germ\xE9"),
            std::make_pair(std::string("J\x84germ\x82"), 0));
  // The euro sign has no place in the PC set; a byte that is no UTF-8.
  EXPECT_EQ(Convert("UTF-8", "5 \xE2\x82\xAC, \xFF!"), std::make_pair(std::string("5 ?, ?!"), 2));
  // A character cut by the end of the file.
  EXPECT_EQ(Convert("UTF-8", "ab\xC3"), std::make_pair(std::string("ab?"), 1));
}

TEST_F(InputCharsetTest, ACharacterAcrossTheReadingPiecesStaysWhole) {
  for (const size_t before : {65535u, 65536u, 131071u}) {
    const std::string text = std::string(before, 'a') + "\xC3\xA9" + "z";
    const auto [pc, replaced] = Convert("UTF-8", text);
    EXPECT_EQ(pc, std::string(before, 'a') + "\x82" + "z") << before;
    EXPECT_EQ(replaced, 0) << before;
  }
}

TEST_F(InputCharsetTest, AnUnknownSetOrAMissingFileIsAProblem) {
  EXPECT_FALSE(ConvertFileToPc("NO-SUCH-SET", dir_ + "/in", dir_ + "/out").ok());
  EXPECT_FALSE(ConvertFileToPc("UTF-8", dir_ + "/missing", dir_ + "/out").ok());
  EXPECT_TRUE(IsPcCharset("pc"));
  EXPECT_TRUE(IsPcCharset(""));
  EXPECT_FALSE(IsPcCharset("UTF-8"));
}

}  // namespace
}  // namespace vko
