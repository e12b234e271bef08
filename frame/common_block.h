// The common block: the variables every module program finds on arrival and
// leaves for the next one. The menu program fills it; chaining carries it
// (serialized into the session file) from program to program unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "values/database_definition.h"
#include "values/screen_limits.h"

namespace vko {

struct CommonBlock {
  std::array<std::string, 13> monthNames{};  // rows 1..12, 3 characters each
  std::string todayDate;                     // 3-byte stored date
  int screenRows = 25;
  int screenColumns = 80;
  int printWidth = 80;
  int pageLength = 66;
  std::string driveLetters = "AB";
  std::string defaultDrive = "B";
  int dateFormat = 0;  // 0..5
  std::string escapeMarker = "\x1b";
  std::string noKeyMarker = std::string(1, '\0');  // sorts below a blank
  std::string listingLead = "\f";
  int moduleEntry = 1;
  int restartFlag = 0;           // -1 asks the module to start again
  std::string dataDrive = "B:";  // letter + ':'
  std::string databaseName;      // up to 8 characters
  DatabaseDefinition definition;
  std::string unattendedBanner;
  std::string wildcardChar = "*";
  std::string secondLeadChar = "#";
  std::string formulaChar = "=";

  // Fields no module reads; the menu program keeps its own state here.
  std::string programDrive = "A:";
  std::string menuState;
};

// Serialization for the session file. Deserialize returns false (and leaves
// `out` unspecified) when the bytes are not a common block of this version,
// when its screen size, print width (1..255), page length (1..255) or date
// format (0..5) lies outside those ranges, or when a count, field number or
// width of its definition would not fit the byte it has in the file.
std::string SerializeCommonBlock(const CommonBlock& block);
bool DeserializeCommonBlock(const std::string& bytes, CommonBlock& out);

}  // namespace vko
