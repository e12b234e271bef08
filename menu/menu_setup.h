// What the menu program puts into the common block before the first module
// starts: month names (from the message file), today's date, screen and
// print sizes, drives, date format, markers, lead-in characters, banner.
#pragma once

#include <ctime>

#include "frame/module_frame.h"
#include "platform/config.h"

namespace vko {

// DD-MM-YYYY, used when the configuration names no date format.
inline constexpr int kDefaultDateFormat = 5;

// Fills every field the menu program owns. `now` gives today's date.
void FillCommonBlock(ModuleFrame& frame, const DriveConfig& config, std::time_t now);

}  // namespace vko
