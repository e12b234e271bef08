// Code page 437 <-> UTF-8, tables built at first use.
#include "platform/pc_charset.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vko {
namespace {

// Unicode code points of bytes 80h-FFh; bytes 00h-7Fh are ASCII.
constexpr std::array<char32_t, 128> kUpperHalf = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Unicode code points of the screen glyphs of bytes 01h-1Fh and 7Fh: these
// are the CP437 graphics that the text form leaves out, as it treats the
// bytes as controls.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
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

// The code point of one UTF-8 sequence of up to three bytes, as EncodeUtf8
// writes them; nullopt for anything else (the characters with a PC byte
// all lie below U+10000).
std::optional<char32_t> DecodeUtf8(std::string_view s) {
  if (s.empty() ||
      static_cast<size_t>(Utf8SequenceLength(static_cast<unsigned char>(s[0]))) != s.size()) {
    return std::nullopt;
  }
  const auto byte = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[i]));
  };
  char32_t c = 0;
  switch (s.size()) {
    case 1: c = byte(0); break;
    case 2: c = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F); break;
    case 3: c = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F); break;
    default: return std::nullopt;
  }
  // Continuation bytes and the shortest form only.
  if (EncodeUtf8(c) != s) return std::nullopt;
  return c;
}

struct Tables {
  std::array<std::string, 256> text;
  std::array<std::string, 256> glyph;
  size_t longestText = 1;  // bytes of the longest text form
  // The PC byte of every code point from U+0080 on that has one, sorted by
  // code point: the text forms of bytes 80h-FFh and the glyphs of the
  // control bytes (none of which is a text form as well).
  std::array<std::pair<char32_t, unsigned char>, 128 + 32> reverse{};

  Tables() {
    size_t r = 0;
    for (int b = 0; b < 256; ++b) {
      if (b < 128) {
        text[b] = std::string(1, static_cast<char>(b));
      } else {
        text[b] = EncodeUtf8(kUpperHalf[static_cast<size_t>(b - 128)]);
        reverse[r++] = {kUpperHalf[static_cast<size_t>(b - 128)], static_cast<unsigned char>(b)};
      }
      longestText = std::max(longestText, text[b].size());
    }
    for (int b = 0; b < 256; ++b) {
      if (b < 32) {
        glyph[b] = EncodeUtf8(kControlGlyphs[b]);
        if (b > 0) reverse[r++] = {kControlGlyphs[b], static_cast<unsigned char>(b)};
      } else if (b == 0x7F) {
        glyph[b] = EncodeUtf8(kHouseGlyph);
        reverse[r++] = {kHouseGlyph, static_cast<unsigned char>(b)};
      } else {
        glyph[b] = text[b];
      }
    }
    std::sort(reverse.begin(), reverse.end());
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
  if (utf8Char.size() == 1 && static_cast<unsigned char>(utf8Char[0]) < 128) {
    return static_cast<unsigned char>(utf8Char[0]);
  }
  const std::optional<char32_t> c = DecodeUtf8(utf8Char);
  if (!c) return std::nullopt;
  const auto& reverse = GetTables().reverse;
  const auto it =
      std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, unsigned char>{*c, 0});
  if (it == reverse.end() || it->first != *c) return std::nullopt;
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
