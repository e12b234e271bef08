// A link or copy specification that a change of its database's structure
// could not bring along. Its database-name item is written as the name, a
// "|" and why, so that every reader refuses it with those words instead of
// acting on fields that no longer mean what they meant. No database name
// holds a "|" (it is no character of a file name), so a specification made
// by another program never reads as left behind.
//
//   item 1:  "CUSTOMER|its key column was the field NAME, which was deleted"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vko {

inline constexpr char kLeftBehindMark = '|';

// The database-name item of a specification of `databaseName` left behind
// for `reason` (which holds no double quote).
inline std::string LeftBehindName(std::string_view databaseName, std::string_view reason) {
  std::string item(databaseName);
  item += kLeftBehindMark;
  for (const char c : reason) item += c == '"' ? '\'' : c;
  return item;
}

// Why the specification whose database-name item is `item` was left behind;
// nothing for a specification in use.
inline std::optional<std::string> LeftBehindReason(std::string_view item) {
  const size_t mark = item.find(kLeftBehindMark);
  if (mark == std::string_view::npos) return std::nullopt;
  return std::string(item.substr(mark + 1));
}

// What every refusal of a file left for another layout says, so that a
// dialogue can tell it from damage.
inline constexpr std::string_view kOtherLayoutWords = "made for another layout of the database";

// Whether `problem` refuses a file for being made for another layout.
inline bool IsOtherLayout(std::string_view problem) {
  return problem.find(kOtherLayoutWords) != std::string_view::npos;
}

// The words a reader refuses such a specification with.
inline std::string LeftBehindRefusal(std::string_view reason) {
  return std::string(kOtherLayoutWords) + ": " + std::string(reason) +
         " (a change of its structure could not bring it along); make it again";
}

}  // namespace vko
