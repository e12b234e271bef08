// The shared page of the message file: numbers 1 to 64, which every program
// loads whatever its own page, named by what they say. The texts are in
// messages/shared.txt; a program names the numbers of its own page in a
// header of its own.
#pragma once

namespace vko::msg {

inline constexpr int kYesNo = 1;       // second part: the letters for yes and no
inline constexpr int kSpaceBar = 2;    // second part: the hint that Esc goes back
inline constexpr int kInKeyOrder = 3;  // second part: the letters of the field types
inline constexpr int kChooseOne = 4;   // heading above a menu of letters
inline constexpr int kYourChoice = 5;
inline constexpr int kFileName = 6;
inline constexpr int kNoFiles = 7;
inline constexpr int kNotThere = 8;  // before the name of a file that was not there
inline constexpr int kDetailRecord = 9;
inline constexpr int kDetailFile = 10;
inline constexpr int kWorking = 11;       // second part: the interruption key
inline constexpr int kInterrupted = 12;   // second part: go on, stop or start again?
inline constexpr int kReadyToPrint = 13;  // second part: the letters answering 12
inline constexpr int kAlreadyExists = 14;
inline constexpr int kNotFound = 15;
inline constexpr int kWillBeReplaced = 16;
inline constexpr int kAddItNow = 17;
inline constexpr int kMarkedInUse = 18;
inline constexpr int kErrorMet = 19;
inline constexpr int kErrorNumberAndPlace = 20;
inline constexpr int kMakeRoom = 21;
inline constexpr int kOtherDatabase = 22;
inline constexpr int kDiskFull = 23;  // followed by the drive
inline constexpr int kMasterOrDetailFile = 24;
inline constexpr int kDoYouMeanField = 25;
inline constexpr int kNoSuchField = 26;
inline constexpr int kNextProgram = 27;
inline constexpr int kNotAProgram =
    54;  // second part: Esc goes to the menu, then the not-installed texts
inline constexpr int kFileConcerned = 28;  // followed by the file an error concerns
// After the file: what to do when it may only be read (70, first part) or is
// a link or no plain file (75, second part).
inline constexpr int kFileRemedy = 64;
inline constexpr int kEscGoesBack = 29;
inline constexpr int kDrive = 30;                  // second part: followed by the default drive
inline constexpr int kDriveDirectoryMissing = 31;  // followed by the drive and its directory
inline constexpr int kFileKinds = 32;              // the names of the 13 kinds of work files
inline constexpr int kDatabaseAndTitle = 33;
inline constexpr int kCreatedAndChanged = 34;
inline constexpr int kMasterRecords = 35;  // second part: "Fields:"
inline constexpr int kRecordLength = 36;   // second part: "Detail files:"
inline constexpr int kFieldTableHeading = 37;
inline constexpr int kFieldTableRule = 38;
inline constexpr int kProgramDisk = 39;
inline constexpr int kFileDamaged = 40;  // followed by the file
inline constexpr int kScreenOrPrinter = 41;
inline constexpr int kFieldNotInFile = 42;  // second part: a device error, before the drive
inline constexpr int kRecoverMends = 43;
inline constexpr int kFilesOnDrive = 44;
inline constexpr int kUnreadableDate = 45;
inline constexpr int kIndexRebuildMends = 46;
inline constexpr int kStarting = 47;  // followed by the program
inline constexpr int kNoPrinter = 48;
inline constexpr int kNotStarted = 49;
inline constexpr int kMasterRecord = 50;
inline constexpr int kNextOne = 51;
inline constexpr int kDatabases = 52;
inline constexpr int kFileMissing = 53;  // followed by the file
inline constexpr int kPasswordRefused = 55;
inline constexpr int kDatabaseDrive = 56;
inline constexpr int kPrinterFails = 57;  // followed by the printer destination
inline constexpr int kOneMoment = 58;
inline constexpr int kSavingDefinition = 59;
inline constexpr int kMonthNames = 60;
inline constexpr int kPauseToWatch = 61;
inline constexpr int kWaitBeforePrinting = 62;
inline constexpr int kWaitAtEnd = 63;

}  // namespace vko::msg
