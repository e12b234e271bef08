#include "menu/menu_setup.h"

#include "frame/date_entry.h"
#include "menu/menu_messages.h"
#include "platform/local_date.h"
#include "platform/message_numbers.h"
#include "values/value_codec.h"

namespace vko {

void FillCommonBlock(ModuleFrame& frame, const DriveConfig& config, std::time_t now) {
  CommonBlock& c = frame.block();
  std::string months(TrimRight(frame.GetMessage(msg::kMonthNames).first));
  c.monthNames = MonthNamesFromText(months);

  const LocalDate today = LocalDateOf(now);
  c.todayDate = PackDate(today.year - 1900, today.month, today.day);

  c.screenRows = frame.kernel().screenRows();
  c.screenColumns = frame.kernel().screenColumns();
  c.printWidth = config.printWidth.value_or(80);
  c.pageLength = config.pageLength.value_or(66);
  // Without a setting, dates are typed and shown with four-digit years: in a
  // two-digit format a date of this century typed back would be stored as
  // one of the 1900s.
  c.dateFormat = config.dateFormat.value_or(kDefaultDateFormat);

  c.driveLetters.clear();
  for (const auto& [letter, directory] : config.drives) {
    if (letter != config.programDrive) c.driveLetters.push_back(letter);
  }
  if (c.driveLetters.empty()) c.driveLetters = std::string(1, config.dataDrive);
  c.defaultDrive = std::string(1, config.dataDrive);
  c.dataDrive = c.defaultDrive + ":";
  c.programDrive = std::string(1, config.programDrive) + ":";

  c.escapeMarker = "\x1b";
  c.noKeyMarker = std::string(1, '\0');
  c.listingLead = "\f";
  c.moduleEntry = 1;
  c.restartFlag = 0;
  c.unattendedBanner = std::string(TrimRight(frame.GetMessage(menu_messages::kBanner).first));
  c.wildcardChar = "*";
  c.secondLeadChar = "#";
  c.formulaChar = "=";
}

}  // namespace vko
