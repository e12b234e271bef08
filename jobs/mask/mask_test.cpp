// The mask file: what is read from it, and every kind of damage refused.
#include "jobs/mask/mask.h"

#include <functional>

#include <gtest/gtest.h>

#include "jobs/mask/mask_test_support.h"

namespace vko::mask::testing {
namespace {

// Height and slots are 0 in SampleMask, so the values checked here are worked out while reading.
TEST(Mask, ReadsBackWhatWasWrittenWithWindowsAndPages) {
  Mask mask;
  const MaskOutcome r = ReadText(MaskText(SampleMask()), mask);
  ASSERT_EQ(r.kind, MaskOutcome::kNone) << r.text;
  EXPECT_EQ(mask.databaseName, "SHOP");
  EXPECT_EQ(mask.makerNote, "sample");
  EXPECT_TRUE(mask.editMaster());
  EXPECT_TRUE(mask.editDetail());
  EXPECT_TRUE(mask.secondPage);
  // The page height is 25 - 2 = 23, so two pages make 46 rows. A wrong size has to stop the test
  // before lines[1] is indexed.
  ASSERT_EQ(mask.lines.size(), 46u);
  EXPECT_EQ(mask.lines[1], "Name:" + std::string(75, ' '));
  EXPECT_EQ(mask.inputOrder, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 128, 129, 160}));
  EXPECT_EQ(mask.placements[3].row, 3);
  EXPECT_EQ(mask.placements[3].column, 10);
  EXPECT_EQ(mask.placements[3].displayType(), '2');
  EXPECT_FALSE(mask.placements[8].placed());
  // Window 1: 7 rows, its last non-blank line is its third: 2 slots.
  EXPECT_EQ(mask.windows[1].height, 3);
  EXPECT_EQ(mask.windows[1].slots, 2);
  // Window 2: all blank, a one-row template.
  EXPECT_EQ(mask.windows[2].height, 1);
  EXPECT_EQ(mask.windows[2].slots, 4);
  EXPECT_FALSE(mask.windows[3].used());
  // The slots cover rows 5-7 and 8-10. Row 11 is left over but still belongs to the window, as
  // WindowAt goes by the window's bounds.
  EXPECT_EQ(mask.WindowAt(11), 1);
  EXPECT_EQ(mask.WindowAt(12), 0);
}

TEST(Mask, SecondPageOnlyWhenOneOfItsLinesHoldsText) {
  Mask m = SampleMask();
  // Nothing on page 1: move window 2 and the scratch fields to page 0.
  m.lines[23] = m.lines[29] = m.lines[30] = "";
  // Background rows 13 to 16 are blank, so the template is one row high and field 7 must sit on
  // row 13 to be in the first slot.
  m.windows[2] = {13, 16};
  m.placements[7].row = 13;
  m.placements[128].row = m.placements[129].row = m.placements[160].row = 20;
  Mask mask;
  ASSERT_EQ(ReadText(MaskText(m), mask).kind, MaskOutcome::kNone);
  EXPECT_FALSE(mask.secondPage);
  // Index 45 is mask row 46, the last row of page 1.
  m.lines[45] = " x";
  ASSERT_EQ(ReadText(MaskText(m), mask).kind, MaskOutcome::kNone);
  EXPECT_TRUE(mask.secondPage);
}

TEST(Mask, AnotherScreenSizeOrDatabaseIsToldApart) {
  const std::string text = MaskText(SampleMask());
  MaskHead head;
  // Reading uses up the items, so each check takes a new reader. The screen's rows come before its
  // columns here.
  EXPECT_EQ(ReadHead(*ReaderOf(text), 30, 80, "SHOP", head).kind, MaskOutcome::kScreenSize);
  EXPECT_EQ(ReadHead(*ReaderOf(text), 25, 100, "SHOP", head).kind, MaskOutcome::kScreenSize);
  EXPECT_EQ(ReadHead(*ReaderOf(text), 25, 80, "OTHER", head).kind, MaskOutcome::kDatabase);
  // Names compare as file names do: case and trailing blanks do not count.
  EXPECT_EQ(ReadHead(*ReaderOf(text), 25, 80, "shop    ", head).kind, MaskOutcome::kNone);
}

TEST(Mask, DamageIsRefusedNamingTheProblem) {
  struct Case {
    const char* what;
    std::function<void(Mask&)> change;
    const char* said;
  };
  // Most cases sit just past a limit of the 25 x 80 sample. Two pages of 23 rows end at row 46, so
  // 47 is refused. NAME is 12 wide: 69 + 12 = 81 passes column 80, as does 65 + 16 for a scratch
  // number. Row 0 with column 10 adds up to 10, so it still counts as placed. The three flags add
  // up to at most 7. Four decimals and their point need 5 places, but QTY has 4. Window 1 may not
  // reach row 24, which is on page 1, and its first slot ends at row 7.
  const Case cases[] = {
      {"a row beyond the two pages", [](Mask& m) { m.placements[2].row = 47; },
       "beyond the two pages"},
      {"a row 0 with a column", [](Mask& m) { m.placements[2].row = 0; }, "beyond the two pages"},
      {"past the right edge", [](Mask& m) { m.placements[2].column = 69; }, "right edge"},
      {"a negative column", [](Mask& m) { m.placements[2].column = -1; }, "right edge"},
      {"a scratch number past the edge", [](Mask& m) { m.placements[129].column = 65; },
       "right edge"},
      {"flags out of range", [](Mask& m) { m.placements[2].flags = 9; }, "flags"},
      {"an unknown display type", [](Mask& m) { m.placements[2].text = "X"; }, "display type"},
      {"a type that disagrees with the field", [](Mask& m) { m.placements[3].text = "C"; },
       "another layout of the database (field 3 is now a number)"},
      {"more decimals than the width holds", [](Mask& m) { m.placements[6].text = "4"; },
       "cannot show a number with 4 decimals"},
      {"a count shown as text", [](Mask& m) { m.placements[160].text = "C"; }, "display type"},
      {"a field the database does not have", [](Mask& m) { Place(m, 9, 3, 40, "C"); },
       "another layout of the database (the database has no field 9 now)"},
      {"a window beyond the pages", [](Mask& m) { m.windows[2].lastRow = 47; }, "beyond"},
      {"a window upside down",
       [](Mask& m) {
         m.windows[2] = {28, 25};
       },
       "window 2"},
      {"a window across both pages", [](Mask& m) { m.windows[1].lastRow = 24; }, "across"},
      {"a detail field below the first slot", [](Mask& m) { m.placements[6].row = 8; },
       "first slot"},
      {"a detail field without its window",
       [](Mask& m) {
         // Field 7 stays placed on row 25, so its detail file has lost the window it is shown in.
         m.windows[2] = {255, 255};
       },
       "another layout of the database (field 7 now belongs to detail file 2)"},
      {"an input order code out of range", [](Mask& m) { m.inputOrder.push_back(168); },
       "input order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new sample for each case keeps one damage from hiding the next.
    Mask m = SampleMask();
    c.change(m);
    Mask mask;
    const MaskOutcome r = ReadText(MaskText(m), mask);
    EXPECT_EQ(r.kind, MaskOutcome::kDamaged);
    EXPECT_NE(r.text.find(c.said), std::string::npos) << r.text;
  }
}

TEST(Mask, AShortFileOrAWordForANumberIsRefused) {
  const std::string text = MaskText(SampleMask());
  // Cut anywhere: in the items, in the text lines, before the last line.
  for (const size_t keep : {size_t{2}, size_t{40}, text.size() / 2, text.size() - 3}) {
    SCOPED_TRACE(keep);
    Mask mask;
    const MaskOutcome r = ReadText(text.substr(0, keep), mask);
    EXPECT_EQ(r.kind, MaskOutcome::kDamaged);
    EXPECT_NE(r.text.find("the file ends before"), std::string::npos) << r.text;
  }
  std::string word = text;
  // The first 255 in the text is the first row of window 3, the first unused one, so a number of
  // group 4 becomes a word.
  word.replace(word.find("255"), 3, "abc");
  Mask mask;
  const MaskOutcome r = ReadText(word, mask);
  EXPECT_EQ(r.kind, MaskOutcome::kDamaged);
  EXPECT_NE(r.text.find("is not a number: \"abc\""), std::string::npos) << r.text;
}

TEST(Mask, EveryPasswordSurvivesTheFileAndADamagedOneIsRefused) {
  // Every key a password may hold, in groups of 8, written and read back.
  std::string keys;
  // The counter is an int because an unsigned char could not reach 256 to end the loop.
  for (int c = 0; c < 256; ++c) {
    if (PasswordKey(static_cast<unsigned char>(c))) keys += static_cast<char>(c);
  }
  EXPECT_EQ(keys.find('!'), std::string::npos);
  // Rounds up to whole passwords, filling with blanks: 90 keys would give 97 / 8 = 12 groups, so
  // 96 characters.
  keys.resize((keys.size() + 7) / 8 * 8, ' ');
  for (size_t i = 0; i < keys.size(); i += 8) {
    Mask m = SampleMask();
    m.password = ScramblePassword(keys.substr(i, 8));
    Mask mask;
    const MaskOutcome r = ReadText(MaskText(m), mask);
    ASSERT_EQ(r.kind, MaskOutcome::kNone) << keys.substr(i, 8) << ": " << r.text;
    EXPECT_EQ(mask.password, m.password);
  }
  // Blank becomes "!", so the stored form may hold a character that a typed password may not.
  EXPECT_EQ(ScramblePassword("AB z"), "BC!{");
  Mask m = SampleMask();
  // Five characters are neither an empty password nor one of kPasswordLength.
  m.password = "short";
  Mask mask;
  EXPECT_EQ(ReadText(MaskText(m), mask).kind, MaskOutcome::kDamaged);
}

TEST(Mask, ControlBytesOfTheTextLinesShowAsBlanks) {
  Mask m = SampleMask();
  // Each control byte gives exactly one blank, so the "!" keeps its column 6.
  m.lines[0] = "Key:\x07\x1b!";
  Mask mask;
  ASSERT_EQ(ReadText(MaskText(m), mask).kind, MaskOutcome::kNone);
  EXPECT_EQ(mask.lines[0].substr(0, 7), "Key:  !");
}

}  // namespace
}  // namespace vko::mask::testing
