/*
 * Reads a column's text by the type of its target field and then merges it into the stored field.
 * ConvertColumn yields either bytes or a number together with an unread flag, and hands dates to
 * ReadInputDate; ApplyColumn takes that result, the operation and the old bytes and gives the new
 * bytes. Both must be given the same field, since its type decides which member of ConvertedValue
 * is filled and which is read.
 */
#include "jobs/import/value_conversion.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "values/format_number.h"
#include "values/mbf.h"
#include "values/number_text.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko::importing {
namespace {

struct DateLayout {
  int compactLength;
  int compact[3];  // year, month, day (1-based)
  int separated[3];
  int yearDigits;
  bool monthName;
};

// Indexed by the date code. With code 0, "05-03-99" has 8 characters, not 6, so the separated
// positions 7, 4 and 1 give year 99, month 03 and day 05.
constexpr DateLayout kLayouts[6] = {
    {6, {5, 3, 1}, {7, 4, 1}, 2, false}, {6, {5, 1, 3}, {7, 1, 4}, 2, false},
    {8, {1, 5, 7}, {1, 6, 9}, 4, false}, {7, {6, 3, 1}, {8, 4, 1}, 2, true},
    {7, {6, 1, 4}, {8, 1, 5}, 2, true},  {8, {5, 3, 1}, {7, 4, 1}, 4, false},
};

// The digits at 1-based `at`, `length` of them; nullopt unless all are digits.
std::optional<int> DigitsAt(std::string_view text, int at, int length) {
  const auto from = static_cast<size_t>(at - 1);
  // A text that is too short gives nullopt here, before substr could throw for a start beyond its
  // end.
  if (from + static_cast<size_t>(length) > text.size()) return std::nullopt;
  int value = 0;
  for (char c : text.substr(from, static_cast<size_t>(length))) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

int Decimals(const FieldDef& field) { return field.type - '0'; }

}  // namespace

std::optional<std::string> ReadInputDate(std::string_view text, int code, const DateStyle& style) {
  if (IsBlank(text)) return EmptyDate();
  const std::string upper = Upper(TrimRight(text));
  if (!style.wildcard.empty() && upper.compare(0, style.wildcard.size(), style.wildcard) == 0) {
    return style.today;
  }
  const DateLayout& layout = kLayouts[std::clamp(code, 0, 5)];
  const int* at =
      static_cast<int>(upper.size()) == layout.compactLength ? layout.compact : layout.separated;
  const std::optional<int> year = DigitsAt(upper, at[0], layout.yearDigits);
  const std::optional<int> day = DigitsAt(upper, at[2], 2);
  std::optional<int> month;
  if (layout.monthName) {
    const auto from = static_cast<size_t>(at[1] - 1);
    if (from + 3 <= upper.size()) {
      const std::string name = upper.substr(from, 3);
      for (int m = 1; m <= 12; ++m) {
        if (Upper(style.monthNames[static_cast<size_t>(m)]) == name) month = m;
      }
    }
  } else {
    month = DigitsAt(upper, at[1], 2);
  }
  if (!year || !month || !day) return std::nullopt;
  // Years are counted from 1900: 2026 becomes 126, and a two-digit 00 becomes 0 and is refused
  // below.
  const int y = layout.yearDigits == 4 ? *year - 1900 : *year;
  if (y < 1 || y > 199 || *month < 1 || *month > 12) return std::nullopt;
  // Checked after the month, so DaysInMonth is asked about months 1 to 12 only.
  if (*day < 1 || *day > DaysInMonth(*month, y)) return std::nullopt;
  return PackDate(y, *month, *day);
}

ConvertedValue ConvertColumn(std::string_view text, const FieldDef& field, int dateCode,
                             const DateStyle& style) {
  ConvertedValue v;
  if (field.type == 'C') {
    v.bytes = PadText(text, static_cast<size_t>(field.width));
  } else if (field.type == 'D') {
    const std::optional<std::string> date = ReadInputDate(text, dateCode, style);
    // The flag tells an unreadable date from a blank text, as both give the bytes of the empty
    // date.
    v.unread = !date;
    v.bytes = date.value_or(EmptyDate());
  } else {
    const std::optional<double> number = NumberOfEntry(text);
    v.unread = !number;
    v.number = number.value_or(0);
  }
  return v;
}

AppliedValue ApplyColumn(const FieldDef& field, char op, const ConvertedValue& x,
                         std::string_view old) {
  AppliedValue out;
  if (field.type == 'C') {
    if (op != '+') {
      out.bytes = x.bytes;
      return out;
    }
    const auto width = static_cast<size_t>(field.width);
    const std::string_view added = TrimRight(x.bytes);
    const std::string_view before = TrimRight(old);
    if (added.size() + 1 >= width || before.empty()) {
      out.bytes = PadText(added, width);
      return out;
    }
    std::string joined(before);
    joined += ' ';
    joined += added;
    // Cut from the left: with width 10, "ABCDEFGH" and "XY" join to 11 characters and "BCDEFGH XY"
    // is stored.
    out.bytes = PadText(joined.substr(joined.size() > width ? joined.size() - width : 0), width);
    return out;
  }
  if (field.type == 'D') {
    out.bytes = x.bytes;
    return out;
  }
  const double y = DecodeMbf(old);
  double result = x.number;
  switch (op) {
    case '+': result = y + x.number; break;
    case '-': result = y - x.number; break;
    case '*': result = y * x.number; break;
    case '/': result = x.number == 0 ? 0 : y / x.number; break;
    default: break;
  }
  // FormatNumber fills the text at its given size and returns true when the number does not fit.
  // Width 8 with 2 decimals turns 10 / 3 into 3.33, which is what gets stored.
  std::string shown(static_cast<size_t>(std::max(field.width, 1)), ' ');
  double stored = 0;
  if (!FormatNumber(result, Decimals(field), shown)) {
    stored = TextToNumber(shown);
  } else {
    out.overflow = true;
  }
  out.bytes = EncodeMbf(stored).value_or(std::string(kMbfSize, '\0'));
  return out;
}

}  // namespace vko::importing
