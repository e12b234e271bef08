// The link module's messages (page 641..704) and the shared ones it uses.
#pragma once

#include <string_view>

#include "jobs/export/export_texts.h"

namespace vko::link {

inline constexpr int kPageBase = exporting::kExportPageBase;

inline constexpr int kProgressTitle = 641;
inline constexpr int kExtractOutOfDate = 642;  // before and after the extract's name
inline constexpr int kMakeAgain = 643;
inline constexpr int kNoKeptSelection = 644;  // before the command that makes the extract
inline constexpr int kCutByUser = 645;        // then the rows written
inline constexpr int kCutAtLimit = 646;       // then the rows written
inline constexpr int kLeftOut = 647;          // then the records left out
inline constexpr int kReplaced = 648;         // then the characters written as "?"
using exporting::kDateHeadingMessage;
inline constexpr int kConvertDrive = 692;  // second part: the field an extract must be sorted on
inline constexpr int kOutputDrivePrompt = 695;
inline constexpr int kCurrentRecord = 696;
inline constexpr int kMastersRead = 697;
inline constexpr int kDetailsHeading = 698;
inline constexpr int kDetailsOfMaster = 699;
inline constexpr int kDetailsInAll = 700;
inline constexpr int kRowsWritten = 701;
inline constexpr int kUseExtract = 702;
inline constexpr int kConsolidate = 703;
inline constexpr int kTitle = 704;
inline constexpr int kHelp = 650;  // F1 at every question of the module

// The built-in texts and date format of an export without a message file
// or a date_format setting.
using exporting::kDefaultDateFormat;
using exporting::kDefaultDateHeading;

}  // namespace vko::link
