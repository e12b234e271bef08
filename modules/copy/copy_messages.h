// The copy module's page of the message file: numbers 513 to 576, of which
// it uses 520, 531, 532, 540 to 559, 575 and 576 (texts in messages/copy.txt; the
// statistics module shares the page from 560 to 574).
#pragma once

namespace vko::copy_messages {

inline constexpr int kPageBase = 513;
// A stopped run of this input: the number of its last whole record goes
// between the two parts.
inline constexpr int kGoOnAfter = 520;
inline constexpr int kWhichSpec = 540;
inline constexpr int kPrintLog = 541;
inline constexpr int kInputDrive = 542;
inline constexpr int kWrongItemCount = 543;  // found, then its second part, expected, the rest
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
inline constexpr int kSpecRefused = 555;  // followed by the reason
inline constexpr int kMasterFileFull = 556;
inline constexpr int kInUseElsewhere = 557;
inline constexpr int kInputRecord = 558;  // followed by its number
inline constexpr int kColumn = 559;       // followed by its number
inline constexpr int kNotANumber = 575;   // followed by the input text
inline constexpr int kNotTakenCount = 576;
inline constexpr int kHelp = 531;  // F1 at every question of the module
// The character set an input is read in follows the first part; the count of
// its characters with no place in the database's set follows the second.
inline constexpr int kReadInCharset = 532;

}  // namespace vko::copy_messages
