// The copy module's page of the message file: numbers 513 to 576, of which
// it uses 540 to 557 (texts in messages/copy.txt; the statistics module
// shares the page from 560 on).
#pragma once

namespace vko::copy_messages {

inline constexpr int kPageBase = 513;
inline constexpr int kWhichSpec = 540;
inline constexpr int kPrintLog = 541;
inline constexpr int kInputDrive = 542;
inline constexpr int kWrongItemCount = 543;   // found, then its second part, expected, the rest
inline constexpr int kAdded = 544;
inline constexpr int kUpdated = 545;
inline constexpr int kAddedCount = 546;
inline constexpr int kUpdatedCount = 547;
inline constexpr int kRecordsRead = 548;
inline constexpr int kUnchanged = 549;
inline constexpr int kDetailFileFull = 550;
inline constexpr int kTitle = 551;
inline constexpr int kTooLarge = 552;
inline constexpr int kNoKey = 553;
inline constexpr int kWhichInput = 554;
inline constexpr int kSpecRefused = 555;      // followed by the reason
inline constexpr int kMasterFileFull = 556;
inline constexpr int kInUseElsewhere = 557;

}  // namespace vko::copy_messages
