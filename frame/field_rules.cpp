/*
 * Checks widths, decimals and names as pure functions, without prompting or changing the
 * definition; CheckFieldName compares names in the padded form that PadFieldName makes.
 */
#include "frame/field_rules.h"
#include "values/text.h"

namespace vko {
namespace {

constexpr std::string_view kOperatorChars = "+-*/=@()";

}  // namespace

// Every kind but 'C' gets the number range, so WidthFits must deal with 'D' beforehand.
WidthRange WidthRangeOf(char kind) { return kind == 'C' ? WidthRange{1, 80} : WidthRange{2, 14}; }

bool WidthFits(char kind, int width) {
  if (kind == 'D') return width == kDateWidth;
  const WidthRange range = WidthRangeOf(kind);
  return width >= range.low && width <= range.high;
}

bool DecimalsFit(int decimals, int width) {
  if (decimals < 0 || decimals > kMaxDecimals) return false;
  // Zero is let through separately: at width 2 the bound would be -1 and refuse it.
  return decimals == 0 || decimals <= width - 3;
}

std::string RangeText(const WidthRange& range) {
  return "( " + std::to_string(range.low) + " - " + std::to_string(range.high) + " )";
}

std::string PadFieldName(std::string_view typed) {
  std::string name(TrimRight(typed).substr(0, kFieldNameWidth));
  name.resize(kFieldNameWidth, '.');
  return name;
}

NameCheck CheckFieldName(std::string_view typed, const DatabaseDefinition& def, int self,
                         char formulaChar, char wildcardChar) {
  const std::string_view name = TrimRight(typed);
  if (name.empty() || name.size() > static_cast<size_t>(kFieldNameWidth)) return NameCheck::Invalid;
  // The emptiness test above must come first, as front() needs a character. Unsigned comparison
  // keeps national letters above "A".
  if (static_cast<unsigned char>(name.front()) < 'A') return NameCheck::Invalid;
  for (const char c : name) {
    if (kOperatorChars.find(c) != std::string_view::npos || c == formulaChar || c == wildcardChar) {
      return NameCheck::Invalid;
    }
  }
  const std::string padded = PadFieldName(name);
  // Fields count from 1, and the second bound keeps the index inside the table.
  for (int f = 1; f <= def.fieldCount && f <= kMaxFields; ++f) {
    if (f != self && PadFieldName(def.fields[static_cast<size_t>(f)].name) == padded) {
      return NameCheck::Duplicate;
    }
  }
  return NameCheck::Ok;
}

}  // namespace vko
