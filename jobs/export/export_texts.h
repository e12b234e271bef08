// The texts an export takes from the message file: the heading of date and
// blank columns (message 653 of the link page 641..704) and the month names
// (shared message 60), each cut of its trailing blanks. A message the file
// lacks keeps the built-in text, and so does an export without a message
// file.
#pragma once

#include <string>
#include <string_view>

#include "platform/message_file.h"
#include "values/dates.h"

namespace vko::exporting {

inline constexpr int kExportPageBase = 641;
inline constexpr int kDateHeadingMessage = 653;

inline constexpr std::string_view kDefaultDateHeading = "Date";
inline constexpr int kDefaultDateFormat = 5;

struct ExportTexts {
  std::string dateHeading{kDefaultDateHeading};
  std::string monthNames{kDefaultMonthNames};
};

// The texts of a message file loaded with page base kExportPageBase.
ExportTexts ExportTextsFrom(MessageFile& messages);

}  // namespace vko::exporting
