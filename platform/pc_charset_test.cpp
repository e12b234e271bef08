/*
 * Checks the conversions between PC bytes and UTF-8 both ways, in the text form and the screen
 * form, and that unconvertible input is refused.
 */
#include "platform/pc_charset.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

TEST(PcCharset, NationalLettersAndGraphicsBothWays) {
  const std::string pc = "\x8E\x99\x9A \x84\x94\x81 \xAB \xB0\xB1\xB2 \xE1\xC9\xCD\xBB";
  const std::string utf8 = "ÄÖÜ äöü ½ ░▒▓ ß╔═╗";
  EXPECT_EQ(PcToUtf8(pc), utf8);
  EXPECT_EQ(Utf8ToPc(utf8), std::optional<std::string>(pc));
}

TEST(PcCharset, ControlBytesAreKeptInTextButDrawnAsGlyphs) {
  EXPECT_EQ(PcToUtf8("a\r\n\x0C"), "a\r\n\x0C");
  EXPECT_EQ(PcToUtf8Glyphs("\x01\x0D\x1F\x7F"), "☺♪▼⌂");
  EXPECT_EQ(PcGlyphToUtf8(0), " ");
}

TEST(PcCharset, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    unsigned char byte = static_cast<unsigned char>(b);
    EXPECT_EQ(Utf8CharToPc(PcByteToUtf8(byte)), std::optional<unsigned char>(byte)) << b;
    // Byte 0 is drawn as a blank, which converts back to 20h.
    if (b != 0) {
      EXPECT_EQ(Utf8CharToPc(PcGlyphToUtf8(byte)), std::optional<unsigned char>(byte)) << b;
    }
  }
}

TEST(PcCharset, CharactersOutsideTheSetAndBadUtf8AreRefused) {
  // In turn: no PC byte, a cut-off sequence, an impossible lead byte, and a stray continuation
  // byte after a good character.
  for (std::string_view bad : {"€", "\xC3", "\xFF", "a\x80"}) {
    EXPECT_FALSE(Utf8ToPc(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace vko
