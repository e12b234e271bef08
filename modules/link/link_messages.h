// The link module's messages (page 641..704) and the shared ones it uses.
#pragma once

#include <string_view>

namespace vko::link {

inline constexpr int kPageBase = 641;

inline constexpr int kProgressTitle = 641;
inline constexpr int kDateHeadingMessage = 653;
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

// What a run outside the module takes when the message file is not at hand:
// the texts the message file gives.
inline constexpr std::string_view kDefaultDateHeading = "Date";
// The date format of a system without a date_format setting.
inline constexpr int kDefaultDateFormat = 5;

}  // namespace vko::link
