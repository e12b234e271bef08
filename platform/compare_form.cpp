/*
 * Builds two 256-entry byte tables at compile time, so that putting a text into its comparison
 * form costs one table read per byte. The modes differ only in what a national letter becomes.
 * ApplyCompareForm gets its table through CompareFormTable, so both entry points give the same
 * form.
 */
#include "platform/compare_form.h"

#include <array>
#include <cstdint>

namespace vko {
namespace {

// PC character set (code page 437) letters 80h..A5h: their base letter and
// their upper-case form.
struct National {
  uint8_t code;
  char base;
  uint8_t upper;
};

constexpr National kNational[] = {
    {0x80, 'C', 0x80}, {0x81, 'U', 0x9A}, {0x82, 'E', 0x90}, {0x83, 'A', 0x83}, {0x84, 'A', 0x8E},
    {0x85, 'A', 0x85}, {0x86, 'A', 0x8F}, {0x87, 'C', 0x80}, {0x88, 'E', 0x88}, {0x89, 'E', 0x89},
    {0x8A, 'E', 0x8A}, {0x8B, 'I', 0x8B}, {0x8C, 'I', 0x8C}, {0x8D, 'I', 0x8D}, {0x8E, 'A', 0x8E},
    {0x8F, 'A', 0x8F}, {0x90, 'E', 0x90}, {0x91, 'A', 0x92}, {0x92, 'A', 0x92}, {0x93, 'O', 0x93},
    {0x94, 'O', 0x99}, {0x95, 'O', 0x95}, {0x96, 'U', 0x96}, {0x97, 'U', 0x97}, {0x98, 'Y', 0x98},
    {0x99, 'O', 0x99}, {0x9A, 'U', 0x9A}, {0xA0, 'A', 0xA0}, {0xA1, 'I', 0xA1}, {0xA2, 'O', 0xA2},
    {0xA3, 'U', 0xA3}, {0xA4, 'N', 0xA5}, {0xA5, 'N', 0xA5},
};

using Table = std::array<uint8_t, 256>;

constexpr Table MakeTable(int mode) {
  Table t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 'A');
  // Runs after the ASCII steps and overwrites the identity entries of the national letters: 84h
  // becomes 'A' (41h) in mode 2 but 8Eh in mode 3.
  for (const National& n : kNational) {
    t[n.code] = mode == 2 ? static_cast<uint8_t>(n.base) : n.upper;
  }
  t[255] = 255;
  return t;
}

constexpr Table kMode2 = MakeTable(2);
constexpr Table kMode3 = MakeTable(3);

}  // namespace

const uint8_t* CompareFormTable(int mode) {
  return mode == 2 ? kMode2.data() : mode == 3 ? kMode3.data() : nullptr;
}

void ApplyCompareForm(std::string& text, int mode) {
  const uint8_t* table = CompareFormTable(mode);
  if (table == nullptr) return;
  // Where char is signed, byte 84h would index the table at -124 without the cast to uint8_t.
  for (char& c : text) c = static_cast<char>(table[static_cast<uint8_t>(c)]);
}

}  // namespace vko
