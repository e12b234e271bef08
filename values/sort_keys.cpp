/*
 * Rewrites byte strings in place, keeping their length, so that plain byte comparison can sort
 * them.
 */
#include "values/sort_keys.h"

#include <algorithm>
#include <cstdint>

namespace vko {

void NumericSortKey(std::string& text) {
  if (text.size() != 8) return;
  std::reverse(text.begin(), text.end());
  if (text[0] == 0) {
    text.assign(8, '\0');
    text[0] = 0x72;
    return;
  }
  if ((static_cast<uint8_t>(text[1]) & 0x80) != 0) {
    const auto first = static_cast<uint8_t>(text[0]);
    // -1.0 has exponent 81h and gets 63h, -2.0 has 82h and gets 62h: the larger magnitude sorts
    // first.
    text[0] = static_cast<char>(static_cast<uint8_t>(-first + 0xE4));
    for (size_t i = 1; i < 8; ++i) text[i] = static_cast<char>(~static_cast<uint8_t>(text[i]));
  }
}

void InvertBytes(std::string& text) {
  for (char& c : text) c = static_cast<char>(~static_cast<uint8_t>(c));
}

}  // namespace vko
