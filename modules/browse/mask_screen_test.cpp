// Drawing a mask: pages, windows filled slot by slot, the scratch number and
// the detail counts.
#include "modules/browse/mask_screen.h"

#include <map>

#include <gtest/gtest.h>

#include "frame/test_prompter.h"
#include "modules/browse/browse_test_support.h"
#include "values/dates.h"
#include "values/mbf.h"

namespace vko::browse::testing {
namespace {

std::string Num(double v) { return *EncodeMbf(v); }

struct ScreenRun {
  ScreenRun() : prompter(dos, "") {
    const MaskOutcome r = ReadText(MaskText(SampleMask()), mask, def);
    EXPECT_EQ(r.kind, MaskOutcome::kNone) << r.text;
    records.master = {{1, "K1      "}, {2, "Anna        "}, {3, Num(12.5)}, {4, EmptyDate()}};
    for (int i = 1; i <= 3; ++i) {
      records.chains[1].push_back({{5, "item" + std::to_string(i) + "     "}, {6, Num(i)}});
    }
  }
  std::string Row(int r) { return prompter.script().Row(r); }

  MemoryDos dos{"AB", 'A'};
  TestPrompter prompter;
  DatabaseDefinition def = SampleDefinition();
  Mask mask;
  FakeRecords records;
  FieldEditor editor{prompter, EditKeysOf(prompter.kernel().sharedArea()), "HELP"};
  MaskScreen screen{prompter, editor, mask, def, records};
};

TEST(MaskScreen, APageRepeatsWindowTemplatesAndShowsTheMasterFields) {
  ScreenRun run;
  // A line as wide as the screen on the page's last row.
  run.mask.lines[22] = std::string(80, 'x');
  run.screen.DrawPage(0);
  EXPECT_EQ(run.Row(0), "Key:      K1");
  EXPECT_EQ(run.Row(2), "Price:        12.50");
  // Window 1, rows 5-11: the template of 3 rows twice, row 11 blank.
  EXPECT_EQ(run.Row(4).substr(0, 5), "Item:");
  EXPECT_EQ(run.Row(7), "Item:");
  EXPECT_EQ(run.Row(8), "Qty:");
  EXPECT_EQ(run.Row(9), "---");
  EXPECT_EQ(run.Row(10), "");
  EXPECT_EQ(run.Row(22), std::string(80, 'x'));
  // Nothing reached the prompt area, nothing scrolled.
  EXPECT_EQ(run.Row(23), "");
  EXPECT_EQ(run.prompter.script().screen().scrollCount(), 0u);
}

TEST(MaskScreen, AWindowShowsAsManyRecordsAsItHasSlotsAndClearsTheRest) {
  ScreenRun run;
  run.screen.DrawPage(0);
  run.screen.ShowWindow(1, 0, 1);
  EXPECT_EQ(run.Row(4), "Item:     item1");
  EXPECT_EQ(run.Row(5), "Qty:         1");
  EXPECT_EQ(run.Row(7), "Item:     item2");
  EXPECT_EQ(run.Row(8), "Qty:         2");
  EXPECT_EQ(run.Row(10), "");
  // The window top is the current record afterwards.
  EXPECT_EQ(run.records.current, 0);
  // From the last record: one slot filled, the second back to its template.
  run.screen.ShowWindow(1, 0, 3);
  EXPECT_EQ(run.Row(4), "Item:     item3");
  EXPECT_EQ(run.Row(7), "Item:");
  EXPECT_EQ(run.Row(8), "Qty:");
  // No top: the template without values.
  run.screen.ShowWindow(1, 0, -1);
  EXPECT_EQ(run.Row(4), "Item:");
  // A window on the other page is left alone.
  run.screen.ShowWindow(2, 0, 1);
  EXPECT_EQ(run.Row(0), "Key:      K1");
}

TEST(MaskScreen, AWindowOnPageOneIsFilledAndClearedLikeOneOnPageZero) {
  ScreenRun run;
  for (int i = 1; i <= 5; ++i) run.records.chains[2].push_back({{7, "note " + std::to_string(i)}});
  run.screen.DrawPage(1);
  EXPECT_EQ(run.Row(0), "Notes");
  run.screen.ShowWindow(2, 1, 2);
  // Rows 25-28 are screen rows 1-4; one-row template: 4 records from the 2nd.
  EXPECT_EQ(run.Row(1), "  note 2");
  EXPECT_EQ(run.Row(4), "  note 5");
  run.screen.ShowWindow(2, 1, 4);
  EXPECT_EQ(run.Row(2), "  note 5");
  EXPECT_EQ(run.Row(3), "");
}

TEST(MaskScreen, ScratchCodesShareOneNumberAndCountsAreNeverEdited) {
  ScreenRun run;
  run.screen.scratch = 4;
  run.screen.DrawPage(1);
  run.screen.ShowMasterFields(1);
  EXPECT_EQ(run.Row(6).substr(0, 9), "Scratch: ");
  EXPECT_EQ(run.Row(6).substr(9, 16), "            4.00");
  EXPECT_EQ(run.Row(6).substr(33), "again:             4.00");
  EXPECT_EQ(run.Row(7), "Items:        3");
  std::vector<EditItem> items = run.screen.BuildFieldList(1, 0);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_NE(items[2].flags & kFlagProtected, 0);
  items[1].value = Num(7.5);  // edited through code 129
  run.screen.StoreFieldList(items, 1, 0);
  EXPECT_EQ(run.screen.scratch, 7.5);
  run.screen.ShowMasterFields(1);
  EXPECT_EQ(run.Row(6).substr(9, 16), "            7.50");
  EXPECT_EQ(run.Row(6).substr(40, 16), "            7.50");
  // A detail file without records counts 0.
  run.records.chains[1].clear();
  run.screen.ShowMasterFields(1);
  EXPECT_EQ(run.Row(7), "Items:        0");
}

TEST(MaskScreen, KeyAndChainOrderFieldsAreAlwaysProtected) {
  ScreenRun run;
  ProtectOrderFields(run.mask, run.def, 3);
  for (const int code : {1, 5, 7, 3}) {
    EXPECT_NE(run.mask.placements[code].flags & kFlagProtected, 0) << code;
  }
  EXPECT_EQ(run.mask.placements[2].flags & kFlagProtected, 0);
  EXPECT_EQ(run.mask.placements[6].flags & kFlagProtected, 0);
}

TEST(MaskScreen, ProtectingAFieldTheMaskDoesNotShowLeavesItUnshown) {
  // A mask without the key field: protecting it must not make it a field
  // placed at row 0 of an unchecked display type, which drawing the page
  // would show above the screen and then wait for typing on.
  ScreenRun run;
  run.mask.placements[1] = Placement{};
  run.mask.placements[1].text = "\xAB";
  ProtectOrderFields(run.mask, run.def, 1);
  EXPECT_FALSE(run.mask.placements[1].placed());
  run.screen.DrawPage(0);
}

}  // namespace
}  // namespace vko::browse::testing
