// The statistics module's part of the page of base 513 (shared with the copy
// module): numbers 560 to 574 (texts in messages/statistics.txt).
#pragma once

namespace vko::statistics_messages {

inline constexpr int kPageBase = 513;
inline constexpr int kTitle = 560;
inline constexpr int kMenuDefinition = 561;
inline constexpr int kMenuEntries = 562;
inline constexpr int kMenuDump = 563;
inline constexpr int kIncludeAll = 564;
inline constexpr int kIncludeFile = 565;  // followed by the file number and " ? "
inline constexpr int kChainOrder = 566;
inline constexpr int kRecordCount = 567;
inline constexpr int kHighestRecord = 568;
inline constexpr int kFreeHead = 569;
inline constexpr int kChainHeading = 570;
inline constexpr int kLinksHeading = 571;
inline constexpr int kPage = 572;
inline constexpr int kNoRecords = 573;
inline constexpr int kOpenElsewhere = 574;
inline constexpr int kHelpMenu = 530;

}  // namespace vko::statistics_messages
