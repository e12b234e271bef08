#include "frame/date_entry.h"

#include "frame/prompter.h"

namespace vko {

DateStyle DateStyleOf(const CommonBlock& common) {
  DateStyle style;
  style.format = common.dateFormat;
  style.monthNames = common.monthNames;
  style.wildcard = common.wildcardChar;
  style.today = common.todayDate;
  return style;
}

namespace {

// DateStyleOf for the dates the user types and sees, which are in the
// common block's format: the month names are copied only when it names
// months (every date read or shown makes one).
DateStyle UserDateStyle(const CommonBlock& common) {
  DateStyle style;
  style.format = common.dateFormat;
  if (UsesMonthNames(common.dateFormat)) style.monthNames = common.monthNames;
  style.wildcard = common.wildcardChar;
  style.today = common.todayDate;
  return style;
}

}  // namespace

DateEntry ParseDate(std::string_view text, const CommonBlock& common) {
  return ParseDate(text, UserDateStyle(common));
}

std::string FormatDate(std::string_view stored, const CommonBlock& common) {
  return FormatDate(stored, UserDateStyle(common));
}

DateEntry AskDate(Prompter& prompter) {
  const CommonBlock& common = prompter.common();
  const std::string entry = prompter.InputLine(TypedDateWidth(common.dateFormat) + 2, 'D');
  // Esc is tested first, so its marker never reaches the parser.
  if (entry == common.escapeMarker) return DateEntry{EmptyDate(), kDateEscape};
  return ParseDate(entry, common);
}

}  // namespace vko
