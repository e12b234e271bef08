// The default mask: accepted by the mask reader for every size, laid out
// as promised, and refusing what it cannot make.
#include "jobs/mask/default_mask.h"

#include <gtest/gtest.h>

#include "jobs/mask/mask_test_support.h"

namespace vko::mask::testing {
namespace {

// A definition with `masters` master fields of `width` and two detail files.
DatabaseDefinition Wide(int masters, int width) {
  DatabaseDefinition def;
  int f = 0;
  for (int i = 0; i < masters; ++i) def.fields[++f] = {0, width, 'C', "FIELD" + std::to_string(i)};
  def.masterFieldCount = masters;
  for (int k = 1; k <= 2; ++k) {
    def.detail[k].firstField = f + 1;
    def.detail[k].detailFieldCount = 2;
    def.fields[++f] = {k, 8, 'D', "WHEN"};
    def.fields[++f] = {k, 9, '2', "AMOUNT"};
  }
  def.detailFileCount = 2;
  def.fieldCount = f;
  return def;
}

MaskOutcome ReadBack(const Mask& made, const DatabaseDefinition& def, Mask& mask) {
  auto in = ReaderOf(MaskText(made));
  MaskHead head;
  const MaskOutcome r = ReadHead(*in, made.rows, made.columns, "SHOP", head);
  if (r.kind != MaskOutcome::kNone) return r;
  return ReadBody(*in, head, def, mask);
}

TEST(DefaultMask, EveryMaskMadeIsAcceptedByTheReader) {
  struct Case {
    const char* what;
    DatabaseDefinition def;
    int columns, rows;
    bool secondPage;
  };
  const Case cases[] = {
      {"the sample", SampleDefinition(), 80, 25, false},
      {"the smallest screen", SampleDefinition(), 80, 24, false},
      {"the largest screen", SampleDefinition(), 255, 52, false},
      {"masters beyond page 0", Wide(30, 10), 80, 25, true},
      {"windows pushed to page 1", Wide(20, 10), 80, 25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<DefaultMask> made = MakeDefaultMask(c.def, "SHOP", c.columns, c.rows, "");
    ASSERT_TRUE(made) << made.problem();
    Mask mask;
    const MaskOutcome r = ReadBack(made.value().mask, c.def, mask);
    ASSERT_EQ(r.kind, MaskOutcome::kNone) << r.text;
    EXPECT_EQ(mask.secondPage, c.secondPage);
    EXPECT_TRUE(mask.editMaster());
    EXPECT_TRUE(mask.editDetail());
    // Every field is placed, the key and chain order fields protected.
    for (int f = 1; f <= c.def.fieldCount; ++f) EXPECT_TRUE(mask.placements[f].placed()) << f;
    EXPECT_NE(mask.placements[1].flags & kFlagProtected, 0);
    EXPECT_NE(mask.placements[c.def.detail[2].firstField].flags & kFlagProtected, 0);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(mask.windows[k].height, 1);
      EXPECT_GE(mask.windows[k].slots, 1);
    }
  }
}

TEST(DefaultMask, LaysOutTheSampleDatabase) {
  const Result<DefaultMask> made = MakeDefaultMask(SampleDefinition(), "SHOP", 80, 25, "");
  ASSERT_TRUE(made);
  const Mask& m = made.value().mask;
  EXPECT_EQ(m.lines[0].substr(0, 8), "KEY:    ");
  EXPECT_EQ(m.placements[1].row, 1);
  EXPECT_EQ(m.placements[1].column, 7);  // after the longest name, PRICE
  EXPECT_EQ(m.placements[4].row, 4);
  // Detail file 1: title on row 6, window rows 7-10 holding ITEM and QTY.
  EXPECT_EQ(m.lines[5].substr(0, 15), "ITEM       QTY ");
  EXPECT_EQ(m.windows[1].firstRow, 7);
  EXPECT_EQ(m.windows[1].lastRow, 10);
  EXPECT_EQ(m.placements[6].row, 7);
  EXPECT_EQ(m.placements[6].column, 11);
  EXPECT_EQ(m.placements[160].row, 6);
  EXPECT_EQ(m.placements[160].column, 74);
  EXPECT_EQ(m.lines[5].substr(65, 8), "Records:");
  EXPECT_TRUE(made.value().leftOut.empty());
}

TEST(DefaultMask, PasswordsAndWhatCannotBeMade) {
  const Result<DefaultMask> made = MakeDefaultMask(SampleDefinition(), "SHOP", 80, 25, "Key 9");
  ASSERT_TRUE(made);
  EXPECT_EQ(made.value().mask.password, ScramblePassword("Key 9   "));
  EXPECT_FALSE(MakeDefaultMask(SampleDefinition(), "SHOP", 80, 25, "abc!"));
  EXPECT_FALSE(MakeDefaultMask(SampleDefinition(), "SHOP", 80, 25, "123456789"));
  EXPECT_FALSE(MakeDefaultMask(Wide(60, 5), "SHOP", 80, 25, ""));
  // A field wider than the screen is left out and named.
  const Result<DefaultMask> wide = MakeDefaultMask(Wide(3, 100), "SHOP", 80, 25, "");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide.value().leftOut, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace vko::mask::testing
