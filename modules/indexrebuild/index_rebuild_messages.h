// The messages of the index rebuild module, which has no page of its own and
// reads them directly from the message file (texts in
// messages/indexrebuild.txt).
#pragma once

namespace vko::index_rebuild_messages {

inline constexpr int kPreparing = 444;  // second part: the module's title
inline constexpr int kCreating = 445;
inline constexpr int kOpening = 446;
inline constexpr int kClosing = 447;
inline constexpr int kProgress = 448;
inline constexpr int kOpenElsewhere = 449;
inline constexpr int kKeysRebuilt = 450;  // followed by the number of keys
inline constexpr int kHelp = 451;         // F1 at the module's question

}  // namespace vko::index_rebuild_messages
