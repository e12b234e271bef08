// The sizes a common block may give: the screen of every kernel, and the
// printed page of any configuration.
#pragma once

namespace vko {

inline constexpr int kMinScreenRows = 24;
inline constexpr int kMaxScreenRows = 52;
inline constexpr int kMinScreenColumns = 80;
inline constexpr int kMaxScreenColumns = 255;
inline constexpr int kMaxPrintWidth = 255;
inline constexpr int kMaxPageLength = 255;

}  // namespace vko
