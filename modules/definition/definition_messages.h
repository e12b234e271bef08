// The definition module's page of the message file: numbers 833 to 896
// (texts in messages/definition.txt).
#pragma once

namespace vko::definition_messages {

inline constexpr int kPageBase = 833;
inline constexpr int kDeleteWhich = 835;
inline constexpr int kTypeQuestion = 836;
inline constexpr int kNotSaved = 837;
inline constexpr int kSpecsUpdated = 838;
inline constexpr int kSpecsLeftBehind = 839;
inline constexpr int kInvalidName = 855;
inline constexpr int kWidth = 865;
inline constexpr int kDecimals = 866;
inline constexpr int kDuplicateName = 867;
inline constexpr int kBadDecimals = 869;
inline constexpr int kChangeWhich = 870;
inline constexpr int kAddField = 871;
inline constexpr int kDeleteField = 872;
inline constexpr int kOrdering = 877;  // second part: the letters of the orders
inline constexpr int kStartQuestion = 879;
inline constexpr int kTitle = 880;
inline constexpr int kWorkDrive = 881;
inline constexpr int kLogColumns = 882;
inline constexpr int kProgress = 883;
inline constexpr int kMainTitle = 884;
inline constexpr int kChangeFields = 885;
inline constexpr int kAddDetailFile = 886;
inline constexpr int kFieldsTitle = 887;
inline constexpr int kChangeField = 888;
inline constexpr int kSaveQuestion = 889;
inline constexpr int kSaveTitle = 890;
inline constexpr int kNumbersMoved = 891;  // second part: what to look at
inline constexpr int kNewName = 892;
inline constexpr int kLogHeading = 893;  // second part: over the new values
inline constexpr int kCurrentName = 894;
inline constexpr int kCurrentWidth = 895;
inline constexpr int kCurrentDecimals = 896;
inline constexpr int kHelpMenu = 840;
inline constexpr int kHelpFields = 841;

// Menu lines keep six characters in front of their words; from the seventh
// on they title their activity.
inline constexpr int kActivityTextAt = 6;

}  // namespace vko::definition_messages
