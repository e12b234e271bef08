// Stored dates, the six date formats and day numbers.
#include "values/dates.h"

#include <cmath>

#include "values/number_text.h"
#include "values/text.h"

namespace vko {
namespace {

// 1-based start positions, one character per format code.
constexpr std::string_view kTypedYear = "551665";
// Places count within the text left once dashes are dropped: in format 2 the '5' puts the month of
// YYYYMMDD at offset 4.
constexpr std::string_view kTypedMonth = "315313";
constexpr std::string_view kTypedDay = "137141";
// Shown places count the dashes too, so the month of YYYY-MM-DD has '6', offset 5.
constexpr std::string_view kShownYear = "771887";
constexpr std::string_view kShownMonth = "416414";
constexpr std::string_view kShownDay = "149151";

constexpr int kTypedWidth[6] = {6, 6, 8, 7, 7, 8};
constexpr int kShownWidth[6] = {8, 8, 10, 9, 9, 10};

constexpr int kLastYear = 199;  // 2099

// Table lookups pass through here, since a code such as 7 would index past the six entries.
int Format(int format) { return format >= 0 && format <= 5 ? format : 0; }

// 0-based place from a position table.
size_t Place(std::string_view table, int format) {
  return static_cast<size_t>(table[static_cast<size_t>(Format(format))] - '1');
}

bool FourDigitYear(int format) { return format == 2 || format == 5; }
bool NamedMonth(int format) { return format == 3 || format == 4; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// A text that ends early gives a shorter or empty part; substr alone throws when the start lies
// past the end.
std::string_view Slice(std::string_view text, size_t place, size_t length) {
  return place < text.size() ? text.substr(place, length) : std::string_view{};
}

std::string MonthName(const DateStyle& style, int month) {
  std::string name =
      month >= 1 && month <= 12 ? style.monthNames[static_cast<size_t>(month)] : std::string("???");
  // Exactly three characters, so that FormatDate can overwrite the month's place without shifting
  // what follows.
  name.resize(3, ' ');
  return name;
}

// `value` as `digits` decimal digits with leading zeros (its lowest digits).
std::string Digits(int value, int digits) {
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return text;
}

// Numeric value of a date part; -1 (never valid) for anything beyond a few digits.
int PartValue(std::string_view part) {
  // The range test must precede the cast: converting a double too large for int is undefined. NaN
  // fails the test and gives -1.
  const double v = TextToNumber(part);
  return v >= 0.0 && v < 100000.0 ? static_cast<int>(v) : -1;
}

// Year 0 is divisible by 4, but 1900 had 365 days, hence the lower bound. It makes 1 January 1901
// day 366.
int YearLength(int year) { return year >= 4 && year % 4 == 0 ? 366 : 365; }

}  // namespace

bool UsesMonthNames(int format) { return NamedMonth(Format(format)); }

// Built by count, because a literal of zero bytes would be read as an empty string.
std::string EmptyDate() { return std::string(3, '\0'); }

int TypedDateWidth(int format) { return kTypedWidth[Format(format)]; }
int ShownDateWidth(int format) { return kShownWidth[Format(format)]; }

DateParts UnpackDate(std::string_view stored) {
  // Missing bytes read as 0. Without the unsigned cast, years above 127 would turn negative where
  // char is signed.
  auto at = [&](size_t i) { return i < stored.size() ? static_cast<unsigned char>(stored[i]) : 0; };
  return DateParts{at(0), at(1), at(2)};
}

std::string PackDate(int year, int month, int day) {
  // Checks that each value fits a byte, not that the date exists: 255, 13, 1 is packed as given.
  auto fits = [](int v) { return v >= 0 && v <= 255; };
  if (!fits(year) || !fits(month) || !fits(day)) return EmptyDate();
  return std::string{static_cast<char>(year), static_cast<char>(month), static_cast<char>(day)};
}

int DaysInMonth(int month, int year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return year % 4 == 0 ? 29 : 28;
    default: return month >= 1 && month <= 12 ? 31 : 0;
  }
}

DateEntry ParseDate(std::string_view text, const DateStyle& style) {
  const int format = Format(style.format);
  // Empty, all blanks (at any length: an imported column may be wider than
  // the typed form), or anything sorting at or below ten blanks: no date.
  if (std::string(text) <= std::string(10, ' ') ||
      text.find_first_not_of(' ') == std::string_view::npos) {
    return DateEntry{EmptyDate(), kDateBlank};
  }
  if (!style.wildcard.empty() && text.substr(0, 1) == style.wildcard.substr(0, 1)) {
    return DateEntry{style.today, kDateToday};
  }
  std::string digits;
  for (char c : text) {
    if (c != '-') digits += c;
  }
  const DateEntry invalid{EmptyDate(), kDateInvalid};
  int month = 0;
  const std::string_view monthText =
      Slice(digits, Place(kTypedMonth, format), NamedMonth(format) ? 3 : 2);
  if (NamedMonth(format)) {
    // Stops at the first match from December down, so if two months share a name the later one
    // wins.
    for (int m = 12; m >= 1 && month == 0; --m) {
      if (SameName(monthText, MonthName(style, m))) month = m;
    }
    if (month == 0) return invalid;
  } else {
    month = PartValue(monthText);
  }
  const int yearDigits = FourDigitYear(format) ? 4 : 2;
  int year = PartValue(Slice(digits, Place(kTypedYear, format), yearDigits));
  const int day = PartValue(Slice(digits, Place(kTypedDay, format), 2));
  // 1988 becomes 88, as a two-digit year already is; 1900 becomes 0 and is refused below.
  if (FourDigitYear(format)) year -= 1900;
  // The month is checked before DaysInMonth is asked, and the bounds on all three parts mean
  // PackDate cannot fall back to the empty date.
  if (year < 1 || year > kLastYear || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(month, year)) {
    return invalid;
  }
  return DateEntry{PackDate(year, month, day), kDateValid};
}

std::string FormatDate(std::string_view stored, const DateStyle& style) {
  const int format = Format(style.format);
  const size_t width = static_cast<size_t>(ShownDateWidth(format));
  const DateParts d = UnpackDate(stored);
  if (d.year == 0) return std::string(width, ' ');
  // Starting from all dashes leaves the separators in place: "--------" becomes "29------",
  // "29-02---", then "29-02-88".
  std::string text(width, '-');
  auto put = [&](std::string_view table, const std::string& part) {
    text.replace(Place(table, format), part.size(), part);
  };
  put(kShownDay, Digits(d.day, 2));
  put(kShownMonth, NamedMonth(format) ? MonthName(style, d.month) : Digits(d.month, 2));
  put(kShownYear, FourDigitYear(format) ? Digits(d.year + 1900, 4) : Digits(d.year, 2));
  return text;
}

std::array<std::string, 13> MonthNamesFromText(std::string_view text) {
  std::array<std::string, 13> names{};
  for (size_t m = 1; m <= 12; ++m) {
    names[m] = std::string(Slice(text, 3 * (m - 1), 3));
    names[m].resize(3, ' ');
  }
  return names;
}

double DateToDayNumber(std::string_view stored) {
  const DateParts d = UnpackDate(stored);
  if (d.year == 0) return 0.0;
  int days = d.day;
  for (int m = 1; m < d.month && m <= 12; ++m) days += DaysInMonth(m, d.year);
  // (year - 1) / 4 counts the leap days of earlier years; this year's own comes in through
  // DaysInMonth. 29 February 1904: 365 * 4 + (31 + 29) + 0 = 1520.
  return 365.0 * d.year + days + (d.year - 1) / 4;
}

std::string DayNumberToDate(double dayNumber) {
  if (!(dayNumber >= 365.0)) return EmptyDate();  // also NaN
  static const double kLastDay = DateToDayNumber(PackDate(kLastYear, 12, 31));
  // The added 1.0 lets 73049.75 still give the last day. Huge values must leave here, before the
  // cast to int.
  if (dayNumber >= kLastDay + 1.0) return EmptyDate();
  int rest = static_cast<int>(std::trunc(dayNumber));
  int year = 0;
  while (rest > YearLength(year)) rest -= YearLength(year++);
  if (year == 0) return EmptyDate();
  // Strict comparisons keep the last day inside its own year and month. 1520 less the four years 0
  // to 3 (1460) leaves 60; less January leaves 29, which is 29 February of year 4.
  int month = 1;
  while (rest > DaysInMonth(month, year)) rest -= DaysInMonth(month++, year);
  return PackDate(year, month, rest);
}

}  // namespace vko
