// The menu program's page of the message file: the numbers from 1001, which
// it loads beside the shared page (texts in messages/menu.txt).
#pragma once

namespace vko::menu_messages {

inline constexpr int kTitle = 1001;
inline constexpr int kDataDrive = 1002;
inline constexpr int kNoDatabase = 1003;
inline constexpr int kChoice = 1004;     // second part: the menu letters
inline constexpr int kFirstItem = 1005;  // items 1005.. in the order of the letters
inline constexpr int kBanner = 1020;
inline constexpr int kNotInstalled = 1021;
inline constexpr int kNeedsDatabase = 1022;
inline constexpr int kInUseElsewhere = 1023;
inline constexpr int kRecovering = 1024;
inline constexpr int kRecovered = 1025;
inline constexpr int kStillDamaged = 1026;
inline constexpr int kNotMarked = 1027;
inline constexpr int kDamageRemains = 1036;  // after a recovery of a database not marked
inline constexpr int kChooseDatabase = 1028;
inline constexpr int kCannotStart = 1029;
inline constexpr int kMasterRecords = 1030;
inline constexpr int kMarkedInUse = 1031;
inline constexpr int kNoSuchDatabase = 1032;
inline constexpr int kDamagedDefinition = 1033;
inline constexpr int kLeaveHint = 1034;         // after the menu's question
inline constexpr int kNotInstalledMark = 1035;  // after a menu line
inline constexpr int kPasswordEntry = 1040;
inline constexpr int kWrongPassword = 1041;
// No database on the data drive: its directory, and how to make one there.
inline constexpr int kNoDatabaseHere = 1042;
inline constexpr int kMakeDemo = 1043;
inline constexpr int kMakeOwn = 1044;
// A new database (menu line 1015).
inline constexpr int kNewDatabaseTitle = 1015;
inline constexpr int kNewDatabaseName = 1045;
inline constexpr int kNewDatabaseHeading = 1046;  // the title question
inline constexpr int kNotADatabaseName = 1047;
inline constexpr int kDatabaseExists = 1048;
inline constexpr int kMasterFieldsFollow = 1049;
inline constexpr int kKeyIsCharacters = 1050;
inline constexpr int kCreateNow = 1051;
// The questions of a field, as the definition module asks them.
inline constexpr int kNewFieldName = 1052;
inline constexpr int kInvalidFieldName = 1053;
inline constexpr int kDuplicateFieldName = 1054;
inline constexpr int kFieldType = 1055;
inline constexpr int kFieldWidth = 1056;
inline constexpr int kFieldDecimals = 1057;
inline constexpr int kBadDecimals = 1058;
// F refused: a stopped change of structure waits for recovery.
inline constexpr int kStructureChangeStopped = 1070;
inline constexpr int kHelpMenu = 1059;

}  // namespace vko::menu_messages
