#include "platform/input_charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vko {
namespace {

// A source handing out `bytes` at most `piece` at a time.
ByteSource PiecesOf(std::string bytes, size_t piece) {
  auto at = std::make_shared<size_t>(0);
  return [bytes = std::move(bytes), piece, at](char* buffer, size_t size) {
    const size_t n = std::min({size, piece, bytes.size() - *at});
    std::memcpy(buffer, bytes.data() + *at, n);
    *at += n;
    return n;
  };
}

// `bytes` in `charset` read in the PC set; the bytes and the count.
std::pair<std::string, int> Read(const std::string& charset, const std::string& bytes,
                                 size_t piece = 1 << 20) {
  auto replaced = std::make_shared<int>(0);
  Result<ByteSource> source = PcSourceFrom(charset, PiecesOf(bytes, piece), replaced);
  EXPECT_TRUE(source.ok()) << source.problem();
  if (!source) return {};
  std::string out;
  char buffer[7];
  for (size_t n; (n = source.value()(buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  return {out, *replaced};
}

TEST(InputCharset, ReadsInThePcSetAndCountsWhatItCannotHold) {
  EXPECT_EQ(Read("UTF-8", "Zo\xC3\xAB Caf\xC3\xA9"),
            std::make_pair(std::string("Zo\x89 Caf\x82"), 0));
  EXPECT_EQ(Read("windows-1252", "J\xE4germ\xE9"), std::make_pair(std::string("J\x84germ\x82"), 0));
  // The euro sign has no place in the PC set; a byte that is no UTF-8.
  EXPECT_EQ(Read("UTF-8", "5 \xE2\x82\xAC, \xFF!"), std::make_pair(std::string("5 ?, ?!"), 2));
  // A character cut by the end of the input.
  EXPECT_EQ(Read("UTF-8", "ab\xC3"), std::make_pair(std::string("ab?"), 1));
  EXPECT_EQ(Read("UTF-8", ""), std::make_pair(std::string(), 0));
}

TEST(InputCharset, ACharacterAcrossTheSourcesPiecesStaysWhole) {
  const std::string text = "a\xC3\xA9\xE2\x94\x80z";  // a, e acute, a box line, z
  for (const size_t piece : {1u, 2u, 3u}) {
    EXPECT_EQ(Read("UTF-8", text, piece), std::make_pair(std::string("a\x82\xC4z"), 0)) << piece;
  }
}

TEST(InputCharset, AnUnknownSetIsAProblem) {
  EXPECT_FALSE(PcSourceFrom("NO-SUCH-SET", PiecesOf("", 1), std::make_shared<int>(0)).ok());
  EXPECT_TRUE(IsPcCharset("pc"));
  EXPECT_TRUE(IsPcCharset(""));
  EXPECT_FALSE(IsPcCharset("UTF-8"));
}

}  // namespace
}  // namespace vko
