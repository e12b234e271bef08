/*
 * Checks the three picker helpers that work on plain text, without a prompter or kernel: pattern
 * to kind number, kind number to name, and typed entry to file name.
 */
#include "frame/file_picker.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

TEST(FilePicker, KindsOfPatterns) {
  struct Case {
    const char* pattern;
    std::optional<int> kind;
  };
  // T/C does occur in the table, at offset 2 across EXT and CEL, and must still not count as a
  // kind.
  const Case cases[] = {
      {"B:*.EXT", 0},
      {"B:*.BRW", 5},
      {"B:*.PRC", 6},
      {"B:*.TBL", 7},
      {"B:*.INX", 12},
      {"B:*.EXE", std::nullopt},
      {"B:*.T/C", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FileKindOfPattern(c.pattern), c.kind);
  }
}

TEST(FilePicker, KindNamesComeFromBothPartsOfTheMessage) {
  const std::string firstPart = "Extract Cells   Labels  Reports Letters Browse   ";
  const std::string secondPart = "ProcedurTables  Masks   Links   Copies  User    Indexes";
  EXPECT_EQ(FileKindName(0, firstPart, secondPart), "Extract ");
  EXPECT_EQ(FileKindName(5, firstPart, secondPart), "Browse  ");
  EXPECT_EQ(FileKindName(6, firstPart, secondPart), "Procedur");   // first of the second part
  EXPECT_EQ(FileKindName(7, firstPart, secondPart), "Tables  ");   // TBL: the second name there
  EXPECT_EQ(FileKindName(12, firstPart, secondPart), "Indexes ");  // short: padded
  // Without a second part, kind 12 still gives eight blanks and no exception.
  EXPECT_EQ(FileKindName(12, firstPart, ""), "        ");
}

TEST(FilePicker, PickedNameIsDrivePlusEntryPlusExtension) {
  EXPECT_EQ(PickedFileName("B:*.LNK", "SALES"), "B:SALES.LNK");
  EXPECT_EQ(PickedFileName("C:*.MSK", "TOOLONGNAME"), "C:TOOLONGNAME.MSK");  // checked as typed
}

}  // namespace
}  // namespace vko
