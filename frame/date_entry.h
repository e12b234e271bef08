// Dates as the user types and sees them: the date style of the common block
// (format, month names, wildcard, today) and the date prompt.
#pragma once

#include <string>
#include <string_view>

#include "frame/common_block.h"
#include "values/dates.h"

namespace vko {

class Prompter;

// The common block's date format, month names, wildcard and today's date.
DateStyle DateStyleOf(const CommonBlock& common);

// ParseDate and FormatDate in the common block's date style.
DateEntry ParseDate(std::string_view text, const CommonBlock& common);
std::string FormatDate(std::string_view stored, const CommonBlock& common);

// Asks for a date at the cursor in the user's format (an entry field two
// wider than the typed form, so the shown form with its "-" fits as well).
// Esc gives result 3 and the empty date.
DateEntry AskDate(Prompter& prompter);

}  // namespace vko
