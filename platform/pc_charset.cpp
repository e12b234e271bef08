// Code page 437 <-> UTF-8, tables filled from iconv at first use.
#include "platform/pc_charset.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <unordered_map>

namespace vko {
namespace {

// Unicode code points of the screen glyphs of bytes 01h-1Fh and 7Fh: these
// are the CP437 graphics iconv leaves out, as it treats the bytes as
// controls.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',     U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
// Kept apart because the array above is indexed by byte and ends at 1Fh.
constexpr char32_t kHouseGlyph = U'\u2302';

// Covers code points up to U+FFFF, enough for the glyph constants above. For example U+263A
// becomes E2 98 BA: the top 4 bits, then two groups of 6.
std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Filled completely by the constructor and then only read through a const reference. The reverse
// map holds text and glyph forms together, so both spellings of a control byte lead back to it.
struct Tables {
  std::array<std::string, 256> text;
  std::array<std::string, 256> glyph;
  std::unordered_map<std::string, unsigned char> reverse;
  size_t longestText = 1;  // bytes of the longest text form
  std::array<int, 128> fromAscii{};  // reverse of each one-byte form; -1 for none

  Tables() {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      char out[8] = {};
      if (cd != reinterpret_cast<iconv_t>(-1)) {
        char* inp = &in;
        size_t inLeft = 1;
        char* outp = out;
        size_t outLeft = sizeof out;
        // Puts the converter back in its initial state, so that a byte that failed cannot affect
        // the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // On failure the entry stays empty, which is what the fallback below looks for.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1)) {
          text[b].assign(out, outp);
        }
      }
      // Without iconv support only ASCII survives; better than nothing.
      if (text[b].empty()) text[b] = b < 128 ? std::string(1, in) : std::string("?");
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    // PcToUtf8 sizes its buffer by this, so it must cover each entry, fallbacks included.
    for (const std::string& t : text) longestText = std::max(longestText, t.size());
    for (int b = 0; b < 256; ++b) {
      if (b < 32) {
        glyph[b] = EncodeUtf8(kControlGlyphs[b]);
      } else if (b == 0x7F) {
        glyph[b] = EncodeUtf8(kHouseGlyph);
      } else {
        glyph[b] = text[b];
      }
    }
    // Text forms win over glyphs; byte 0 has no glyph of its own.
    for (int b = 255; b >= 1; --b) reverse.emplace(glyph[b], static_cast<unsigned char>(b));
    // Assignment overwrites, and counting down lets the lowest byte win a shared form: without
    // iconv, bytes 128 to 255 all read "?", yet "?" ends at 63.
    for (int b = 255; b >= 0; --b) reverse[text[b]] = static_cast<unsigned char>(b);
    // Lets Utf8CharToPc answer one-byte characters without building a string and hashing it.
    for (int a = 0; a < 128; ++a) {
      const auto it = reverse.find(std::string(1, static_cast<char>(a)));
      fromAscii[static_cast<size_t>(a)] = it == reverse.end() ? -1 : it->second;
    }
  }
};

// The static is built on the first call, once even with several threads, and lives until exit, so
// the string references handed out below stay valid.
const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

const std::string& PcByteToUtf8(unsigned char byte) { return GetTables().text[byte]; }
const std::string& PcGlyphToUtf8(unsigned char byte) { return GetTables().glyph[byte]; }

std::string PcToUtf8(std::string_view pc) {
  const Tables& tables = GetTables();
  // Room for the worst case, since the loop writes through a bare pointer without checking: 4
  // bytes with a longest form of 3 get 12. The resize at the end drops what was not used.
  std::string out(pc.size() * tables.longestText, '\0');
  char* end = out.data();
  for (char c : pc) {
    const std::string& utf8 = tables.text[static_cast<unsigned char>(c)];
    if (utf8.size() == 1) {
      *end++ = utf8[0];
    } else {
      end = std::copy(utf8.begin(), utf8.end(), end);
    }
  }
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

std::string PcToUtf8Glyphs(std::string_view pc) {
  std::string out;
  // Only a lower bound, as glyphs can take several bytes; the string grows when needed.
  out.reserve(pc.size());
  for (char c : pc) out += PcGlyphToUtf8(static_cast<unsigned char>(c));
  return out;
}

// C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF. Continuation
// bytes are not looked at here.
int Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::optional<unsigned char> Utf8CharToPc(std::string_view utf8Char) {
  const Tables& tables = GetTables();
  // An empty view or a lone byte from 80h up goes on to the map, where no key matches it, and
  // gives nullopt.
  if (utf8Char.size() == 1 && static_cast<unsigned char>(utf8Char[0]) < 128) {
    const int byte = tables.fromAscii[static_cast<unsigned char>(utf8Char[0])];
    if (byte < 0) return std::nullopt;
    return static_cast<unsigned char>(byte);
  }
  const auto& reverse = tables.reverse;
  auto it = reverse.find(std::string(utf8Char));
  if (it == reverse.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Utf8ToPc(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    int len = Utf8SequenceLength(static_cast<unsigned char>(utf8[i]));
    // Refuses a sequence cut off by the end of the text: a final C3 announces 2 bytes but only 1
    // is left.
    if (len == 0 || i + len > utf8.size()) return std::nullopt;
    // Wrong continuation bytes are caught here, because the map has only well-formed keys.
    auto byte = Utf8CharToPc(utf8.substr(i, len));
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
    i += len;
  }
  return out;
}

}  // namespace vko
