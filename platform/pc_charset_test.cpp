/*
 * Holds the conversion tables to known samples, to a round trip through the reverse lookup and to
 * the system's iconv, and checks that malformed or unmapped UTF-8 is refused. The tests share
 * nothing but those constant tables, so their order does not matter.
 */
#include "platform/pc_charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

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
    // Byte 0 is left out: its glyph is a blank, which maps back to 20h.
    if (b != 0) {
      EXPECT_EQ(Utf8CharToPc(PcGlyphToUtf8(byte)), std::optional<unsigned char>(byte)) << b;
    }
  }
}

TEST(PcCharset, CharactersOutsideTheSetAndBadUtf8AreRefused) {
  for (std::string_view bad : {"€", "\xC3", "\xFF", "a\x80"}) {
    EXPECT_FALSE(Utf8ToPc(bad).has_value()) << bad;
  }
  // An overlong form of "A" and of "Ä", a surrogate, a lone continuation byte.
  for (std::string_view bad : {"\xC1\x81", "\xE0\x83\x84", "\xED\xA0\x80", "\x84"}) {
    // E0 83 84 decodes to C4h, whose shortest form is two bytes, so the re-encoding check refuses
    // it; the surrogate re-encodes unchanged and fails only in the table lookup.
    EXPECT_FALSE(Utf8CharToPc(bad).has_value()) << bad;
  }
}

// The built-in table against the system's converter, byte by byte.
TEST(PcCharset, TextFormsAreThoseOfIconv) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP437";
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8] = {};
    char* inp = &in;
    size_t inLeft = 1;
    char* outp = out;
    size_t outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << b;
    // iconv moves outp past what it wrote, so the range keeps the NUL of byte 0.
    EXPECT_EQ(PcByteToUtf8(static_cast<unsigned char>(b)), std::string(out, outp)) << b;
  }
  iconv_close(cd);
}

}  // namespace
}  // namespace vko
