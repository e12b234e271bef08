// The rules a field of a definition keeps, and the checks of a field name.
//
//   type           typed width   stored in   decimals
//   character C    1..80         width       -
//   date D         10, fixed     3           -
//   number 0..4    2..14         8           the digit d; d <= width - 3 when d > 0
//
// A field name is 1 to 16 characters, begins with a character not below "A"
// (a letter or anything above it in the character set), holds none of
// "+-*/=@()" nor the formula or wildcard character of the run, and is stored
// padded with "." to 16 characters. No two fields of a database have the
// same padded name.
#pragma once

#include <string>
#include <string_view>

#include "values/database_definition.h"

namespace vko {

inline constexpr int kFieldNameWidth = 16;
inline constexpr int kDateWidth = 10;
inline constexpr int kMaxDecimals = 4;

// The widths a field of kind 'C' or 'N' (a number) may be typed with.
struct WidthRange {
  int low;
  int high;
};
WidthRange WidthRangeOf(char kind);
bool WidthFits(char kind, int width);

// Whether a number of `width` may have `decimals`.
bool DecimalsFit(int decimals, int width);

// The range as the width question shows it: "( 1 - 80 )".
std::string RangeText(const WidthRange& range);

// The name as stored: the typed text without trailing blanks, padded with
// "." (or cut) to 16 characters.
std::string PadFieldName(std::string_view typed);

enum class NameCheck { Ok, Invalid, Duplicate };

// Checks `typed` as the name of field `self` (0 for a new field, which is
// compared with every field) among fields 1..def.fieldCount of `def`.
NameCheck CheckFieldName(std::string_view typed, const DatabaseDefinition& def, int self,
                         char formulaChar, char wildcardChar);

}  // namespace vko
