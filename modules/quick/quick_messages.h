// The quick module's page of the message file: numbers 290 to 353, of which
// it uses 290 to 330 (texts in messages/quick.txt). The second parts named
// below hold the answer keys, the n-th key giving answer n.
#pragma once

namespace vko::quick_messages {

inline constexpr int kPageBase = 290;
inline constexpr int kTitle = 290;
inline constexpr int kMenuRecords = 291;
inline constexpr int kMenuList = 292;              // second part: the keys of the main menu
inline constexpr int kMasterMenu = 293;            // second part: its keys
inline constexpr int kMasterMenuWithRecord = 294;  // second part: its keys
inline constexpr int kNoRecordsYet = 295;
inline constexpr int kNoFurtherRecord = 296;
inline constexpr int kChangeWhichField = 297;
inline constexpr int kAddSameKey = 298;
inline constexpr int kNewRecord = 299;
inline constexpr int kEscInterrupts = 300;
inline constexpr int kEntryInterrupted = 301;  // second part: its keys
inline constexpr int kDeleteRecord = 302;
inline constexpr int kDetailMenu = 303;            // second part: its keys
inline constexpr int kDetailMenuWithRecord = 304;  // second part: the keys added to 303's
inline constexpr int kNoDetailRecords = 305;
inline constexpr int kLastDetail = 306;
inline constexpr int kFirstDetail = 307;
inline constexpr int kDetailFileFull = 308;
inline constexpr int kListSelection = 309;  // second part: its keys
inline constexpr int kSelectionField = 310;
inline constexpr int kListFrom = 311;
inline constexpr int kListUpTo = 312;
inline constexpr int kListTitle = 313;
inline constexpr int kColumn = 314;
inline constexpr int kPageHeading = 315;  // "Date:", second part "Page"
inline constexpr int kDetailRecordOf = 316;
inline constexpr int kQuickEntry = 317;
inline constexpr int kEnterField = 318;  // followed by the field name
inline constexpr int kMasterFileFull = 319;
inline constexpr int kNumberDoesNotFit = 320;
inline constexpr int kInUseElsewhere = 321;
inline constexpr int kRecordDeleted = 322;
inline constexpr int kDetailFileWord = 323;  // after the digits of the detail files
inline constexpr int kNotADate = 324;
// 331 to 340 (help texts, the value a field holds now).
inline constexpr int kHelpMaster = 331;
inline constexpr int kHelpDetail = 332;
inline constexpr int kHelpList = 333;
inline constexpr int kValueNow = 334;  // followed by the value a field holds
inline constexpr int kHelpFirstMenu = 335;
inline constexpr int kAlreadyAColumn = 325;
inline constexpr int kFieldFixed = 326;
inline constexpr int kDateForms = 327;  // the six typed forms; second part: today's hint
inline constexpr int kNothingPrinted = 328;
inline constexpr int kNotANumber = 329;
inline constexpr int kKeyNeeded = 330;

}  // namespace vko::quick_messages
