// Dates: the 3-byte stored date and the six date formats.
//
// Stored date: byte 0 = year - 1900 (1..199), byte 1 = month (1..12),
// byte 2 = day (1..31). Three zero bytes are the empty date; a year byte of
// 0 always reads as no date. Byte-by-byte comparison orders dates by time.
//
// Formats, chosen for the whole system by the date format of DateStyle:
//
//   code  typed (digits only)  width  shown        width
//   0     DDMMYY               6      DD-MM-YY     8
//   1     MMDDYY               6      MM-DD-YY     8
//   2     YYYYMMDD             8      YYYY-MM-DD   10
//   3     DDMMMYY              7      DD-MMM-YY    9     MMM: a month name
//   4     MMMDDYY              7      MMM-DD-YY    9
//   5     DDMMYYYY             8      DD-MM-YYYY   10
//
// Years have 4 digits in formats 2 and 5 and 2 digits otherwise (two-digit
// years count from 1900, so "00" is not a valid year). Month names are the
// 3-character DateStyle::monthNames.
//
// Every year whose year - 1900 is divisible by 4 is a leap year; within the
// stored range (1901..2099) that is exact.
//
// Day numbers count from 1 for 1 January 1900; 0 stands for no date.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vko {

// Result codes of date entry.
enum DateResult : int {
  kDateValid = 0,
  kDateToday = 1,   // the entry began with the wildcard character
  kDateBlank = 2,   // blank entry: the empty date
  kDateEscape = 3,  // the user pressed Esc
  kDateInvalid = 8,
};

struct DateEntry {
  std::string stored = std::string(3, '\0');
  int result = kDateBlank;
};

// How dates are typed and shown: the user's format, the month names of the
// named-month formats, and what the wildcard entry stands for.
struct DateStyle {
  int format = 0;                            // 0..5; anything else reads as 0
  std::array<std::string, 13> monthNames{};  // rows 1..12, 3 characters each
  std::string wildcard = "*";                // an entry beginning with it is today
  std::string today;                         // 3-byte stored date
};

struct DateParts {
  int year = 0;  // year - 1900
  int month = 0;
  int day = 0;
};

std::string EmptyDate();

// Whether `format` types and shows the month by name (formats 3 and 4).
bool UsesMonthNames(int format);

// Widths of the typed and the shown form in `format` (an unknown format reads as 0).
int TypedDateWidth(int format);
int ShownDateWidth(int format);

DateParts UnpackDate(std::string_view stored);
// Packs the three values; any value outside 0..255 gives the empty date.
std::string PackDate(int year, int month, int day);
// Days in `month` of `year` (year - 1900); 0 for a month outside 1..12.
int DaysInMonth(int month, int year);

// A typed or imported date text. An empty or all-blank text (of any length)
// is the empty date (result 2). Every "-" is dropped first, so the shown form
// is read as well as the typed one.
DateEntry ParseDate(std::string_view text, const DateStyle& style);
// The shown form of a stored date; blanks of the shown width for no date.
std::string FormatDate(std::string_view stored, const DateStyle& style);

// The twelve month names from a message text holding them one after the
// other, 3 characters each ("JANFEBMAR..."); row 0 stays empty, names the
// text is too short for are blanks.
std::array<std::string, 13> MonthNamesFromText(std::string_view text);
// The month names of the delivered message file, for runs without one.
inline constexpr std::string_view kDefaultMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

double DateToDayNumber(std::string_view stored);
// The stored date of a day number (its fraction dropped). The empty date for
// a day number that falls in 1900 or before, or after 31 December 2099.
std::string DayNumberToDate(double dayNumber);

}  // namespace vko
