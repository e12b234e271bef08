// The browse module's page of the message file: numbers 385 to 448, of
// which it uses 385 to 437 (texts in messages/browse.txt; 444 to 448 are
// the index rebuild's). Second parts named below hold answer keys, the
// n-th key giving command n.
#pragma once

namespace vko::browse_messages {

inline constexpr int kPageBase = 385;
inline constexpr int kSortFieldNotPlaced = 385;  // before and after the field name
inline constexpr int kLogChanges = 386;
inline constexpr int kSaveOrDrop = 387;  // second part: save, drop
inline constexpr int kTitle = 388;
inline constexpr int kMaskLine = 389;  // before and after the mask name
inline constexpr int kSearchCommand = 390;
inline constexpr int kEditCommand = 391;
inline constexpr int kPrintCommand = 392;
inline constexpr int kPageCommand = 393;
inline constexpr int kChooseHelp = 394;
inline constexpr int kWindowWord = 400;
inline constexpr int kWindowCommands = 401;
inline constexpr int kBackCommand = 402;
inline constexpr int kPasswordPrompt = 403;
inline constexpr int kLogKey = 404;
inline constexpr int kLogDetailFile = 405;  // before and after the file number
inline constexpr int kMasterKeys = 408;     // second part: the master level's keys
inline constexpr int kDetailKeys = 409;     // first part: " changed"; second: the keys
inline constexpr int kScreenSize = 413;     // before the mask's size and the screen's
inline constexpr int kAtFirstEntry = 414;
inline constexpr int kAtLastEntry = 415;
inline constexpr int kScreenSizeHelp = 416;
inline constexpr int kDamaged = 417;
inline constexpr int kClosing = 418;
inline constexpr int kExtractOutOfDate = 419;  // before and after the extract's name
inline constexpr int kMakeAgain = 420;
inline constexpr int kNoKeptSelection = 421;  // before the command that makes the extract
inline constexpr int kDatabasePasswordPrompt = 429;
inline constexpr int kWrongPassword = 430;
inline constexpr int kNotADate = 431;
inline constexpr int kNotANumberThatFits = 432;
inline constexpr int kHelpMaster = 433;
inline constexpr int kHelpDetail = 434;
inline constexpr int kHelpEditor = 435;
inline constexpr int kPlaceOf = 436;  // between the entry's place and the count
inline constexpr int kWindowsLead = 427;
inline constexpr int kNoExactMatch = 437;  // followed by the place of the entry gone to

}  // namespace vko::browse_messages
