// The utility module's page of the message file: numbers 769 to 832, of
// which it uses 790 to 826 (texts in messages/utility.txt).
#pragma once

namespace vko::utility_messages {

inline constexpr int kPageBase = 769;
inline constexpr int kTitle = 790;
inline constexpr int kMenuFirst = 791;  // 791..796, then 816
inline constexpr int kMenuLast = 796;
inline constexpr int kOpenElsewhere = 797;
inline constexpr int kDefinitionHeading = 798;
inline constexpr int kDeleted = 799;
inline constexpr int kDeleteDatabase = 800;
inline constexpr int kKindFirst = 801;  // 801..812
inline constexpr int kKindLast = 812;
inline constexpr int kSetPassword = 813;
inline constexpr int kPasswordEntry = 814;
inline constexpr int kPasswordSet = 815;
inline constexpr int kMenuTestPage = 816;
inline constexpr int kLineCount = 817;
inline constexpr int kTestPageHeading = 818;
inline constexpr int kTestPageTitle = 819;
inline constexpr int kWrongPassword = 820;
inline constexpr int kProgramDriveQuestion = 821;
inline constexpr int kDamagedDefinition = 822;
inline constexpr int kDetailFilesHeading = 823;  // in C, in place of message 9 ("Detail record")
inline constexpr int kNoDefinition = 824;
inline constexpr int kPasswordAgain = 825;
inline constexpr int kPasswordsDiffer = 826;
inline constexpr int kHelpMenu = 827;
inline constexpr int kHelpKinds = 828;

}  // namespace vko::utility_messages
