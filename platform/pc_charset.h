// The PC character set (code page 437) and its UTF-8 form.
//
// The conversion tables are built in (iconv's "CP437" converts the same, as
// a test checks) rather than asked of iconv, whose loading every program
// start would pay. Bytes 01h-1Fh and 7Fh are control characters in the
// text form; for the screen they also have glyphs (smileys, arrows, the house), which the
// display form uses so that no control byte ever reaches a terminal or a
// screen file. Printer output keeps control bytes (form feed, CR LF) as they
// are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vko {

// UTF-8 of one PC byte as text (control bytes stay control characters).
const std::string& PcByteToUtf8(unsigned char byte);
// UTF-8 of one PC byte as it is drawn on the screen (control bytes as glyphs,
// byte 0 as a blank).
const std::string& PcGlyphToUtf8(unsigned char byte);

// The whole text in UTF-8, control bytes kept.
std::string PcToUtf8(std::string_view pc);
// The whole text in UTF-8, as drawn on the screen.
std::string PcToUtf8Glyphs(std::string_view pc);

// The PC byte of one UTF-8 encoded character (text form first, then the
// screen glyphs); nullopt when the character has no PC byte.
std::optional<unsigned char> Utf8CharToPc(std::string_view utf8Char);
// Converts a whole UTF-8 text; nullopt when a character has no PC byte or
// the text is not valid UTF-8.
std::optional<std::string> Utf8ToPc(std::string_view utf8);

// Length in bytes of the UTF-8 sequence introduced by `lead`; 0 when `lead`
// cannot start one.
int Utf8SequenceLength(unsigned char lead);

}  // namespace vko
