// The field editor: the checks of typed values and the editing keys.
#include "modules/browse/field_editor.h"

#include <gtest/gtest.h>

#include "frame/test_prompter.h"
#include "modules/browse/browse_messages.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "values/dates.h"
#include "values/mbf.h"

namespace vko::browse {
namespace {

// Fixes today's date, so that "*" typed as a date has one known result. Years count from 1900, so
// 126 is 2026.
CommonBlock Common() {
  CommonBlock c;
  c.dateFormat = 0;
  c.todayDate = PackDate(126, 12, 24);
  return c;
}

// The tests compare stored bytes, not doubles, so a value must match exactly after rounding.
// EncodeMbf has to succeed for v, since its result is taken without a test.
std::string Num(double v) { return *EncodeMbf(v); }

TEST(CheckEntry, NumbersFollowTheScanRules) {
  struct Case {
    const char* text;
    char type;
    int width;
    std::optional<double> value;  // nullopt: refused
  };
  const Case cases[] = {
      {"-12.5", '1', 6, -12.5},
      {"  7", '0', 4, 7},
      {"", '2', 6, 0},
      {"12 x.y", '0', 6, 12},   // what follows the blank is not looked at
      {"3. 9", '1', 6, 3},      // a blank after the point ends the number too
      {"2.675", '2', 8, 2.68},  // stored with the type's decimals
      {"-0.001", '2', 8, 0},
      {"1-2", '0', 6, std::nullopt},
      {"--1", '0', 6, std::nullopt},
      {".-1", '1', 6, std::nullopt},
      {"1.2.3", '2', 8, std::nullopt},
      {"12x", '0', 6, std::nullopt},
      {"- 5", '0', 6, std::nullopt},
      {"12345", '0', 4, std::nullopt},  // too wide for the field
      {"-99.99", '2', 6, -99.99},
      {"999.99", '2', 6, std::nullopt},  // the sign position counts in the width
  };
  const CommonBlock common = Common();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> got = CheckEntry(c.text, c.type, c.width, common);
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_EQ(*got, Num(*c.value));
    }
  }
}

// Dates come with and without hyphens, since CheckEntry drops them before parsing. A shown date is
// ten wide although the width passed is 8, and a character text passes unchanged, quote included.
TEST(CheckEntry, DatesTextsAndTheirShownForm) {
  const CommonBlock common = Common();
  // Two-digit years count from 1900.
  EXPECT_EQ(CheckEntry("241226", 'D', 8, common), PackDate(26, 12, 24));
  EXPECT_EQ(CheckEntry("24-12-26", 'D', 8, common), PackDate(26, 12, 24));
  EXPECT_EQ(CheckEntry("*", 'D', 8, common), PackDate(126, 12, 24));
  EXPECT_EQ(CheckEntry("        ", 'D', 8, common), EmptyDate());
  // Day 31 of month 13, which ParseDate refuses.
  EXPECT_EQ(CheckEntry("311326", 'D', 8, common), std::nullopt);
  EXPECT_EQ(CheckEntry("Ab ,\"", 'C', 5, common), "Ab ,\"");
  EXPECT_EQ(FormatForDisplay(PackDate(126, 12, 24), 'D', 8, common), "24-12-26  ");
  EXPECT_EQ(FormatForDisplay(Num(-3.5), '1', 6, common), "  -3.5");
  EXPECT_EQ(FormatForDisplay(Num(0), '1', 6, common, true), "      ");
  // A number too wide for its field is never shown cut.
  EXPECT_EQ(FormatForDisplay(Num(123456), '0', 4, common), "****");
}

// An editor over a script of keys, with the test prompter's screen.
struct EditRun {
  explicit EditRun(const std::string& keys) : prompter(dos, keys, Common()) {}
  EditEnd Edit(std::vector<EditItem>& items, EditMode mode = EditMode::kEdit) {
    // The key table is built from the prompter's own shared area, so these tests run through
    // EditKeysOf as well.
    FieldEditor editor(prompter, EditKeysOf(prompter.kernel().sharedArea()), "HELP");
    return editor.Edit(items, mode);
  }
  std::string Row(int r) { return prompter.script().Row(r); }
  // dos has to be declared before prompter: members are built in the order of their declaration,
  // and prompter is built from dos.
  MemoryDos dos{"AB", 'A'};
  TestPrompter prompter;
};

// One field per row at column 5. The number in the middle holds 0, so it starts empty and a typed
// 5 does not mix with old digits; the character fields start with text that typing overwrites
// place by place.
std::vector<EditItem> ThreeFields() {
  return {{1, 5, 0, 'C', 6, "abc   "}, {2, 5, 0, '1', 6, Num(0)}, {3, 5, 0, 'C', 4, "wxyz"}};
}

// Q replaces the a of "abc", and Esc stores this field before it ends the editing. The third field
// is not reached, so its value must be untouched.
TEST(FieldEditor, EscapeChecksTheFieldAndLeavesTheOthersAsTheyWere) {
  EditRun run("Q{Esc}");
  std::vector<EditItem> items = ThreeFields();
  EXPECT_EQ(run.Edit(items), EditEnd::kEscape);
  EXPECT_EQ(items[0].value, "Qbc   ");
  EXPECT_EQ(items[2].value, "wxyz");
  EXPECT_EQ(run.prompter.script().keysLeft(), 0u);
  EXPECT_EQ(run.Row(24), "HELP");
}

// The same script runs with each of the three keys: A goes over "abc", 5 into the empty number, B
// over "wxyz". Leaving the third field ends the walk with kDone.
TEST(FieldEditor, ReturnDownAndTabMoveOnAndTheLastFieldEndsTheList) {
  for (const char* next : {"{Enter}", "{Down}", "{Tab}"}) {
    SCOPED_TRACE(next);
    EditRun run(std::string("A") + next + "5" + next + "B" + next);
    std::vector<EditItem> items = ThreeFields();
    EXPECT_EQ(run.Edit(items), EditEnd::kDone);
    EXPECT_EQ(items[0].value, "Abc   ");
    EXPECT_EQ(items[1].value, Num(5));
    EXPECT_EQ(items[2].value, "Bxyz");
  }
}

TEST(FieldEditor, UpInTheFirstFieldStaysAndElsewherePassesProtectedFields) {
  EditRun first("{Up}Z{Esc}");
  std::vector<EditItem> items = ThreeFields();
  first.Edit(items);
  EXPECT_EQ(items[0].value, "Zbc   ");

  // Field 2 is protected: Up from field 3 comes back to field 1.
  EditRun back("{Enter}{Up}{BackTab}Y{Esc}");
  // Enter passes field 2 and stops in field 3, Up returns to field 1, and BackTab there changes
  // nothing before Y is typed.
  items = ThreeFields();
  items[1].flags = 2;
  back.Edit(items);
  EXPECT_EQ(items[0].value, "Ybc   ");

  // Field 1 protected as well: Up goes on forward from field 2 (protected
  // too here, so to field 3).
  EditRun forward("{Up}Q{Esc}");
  // Field 3 is the only editable one, so the walk first stops there. Up sets the walk to field 2,
  // which is passed again, and Q replaces the w of field 3.
  items = ThreeFields();
  items[0].flags = items[1].flags = 2;
  forward.Edit(items);
  EXPECT_EQ(items[2].value, "Qxyz");
  EXPECT_EQ(items[0].value, "abc   ");
}

TEST(FieldEditor, ANumberHoldingZeroStartsEmptyAndShowsFormattedWhenLeft) {
  EditRun run("{Enter}");
  std::vector<EditItem> items = {{1, 5, 0, '1', 6, Num(0)}};
  run.Edit(items);
  // Column 5 and the three blanks that right-align 0.0 in a width of 6 make the eight blanks.
  EXPECT_EQ(run.Row(1), "        0.0");

  EditRun typed("12{Enter}");
  items = {{1, 5, 0, '1', 6, Num(3)}};
  typed.Edit(items);
  // "3.0" was shown left-aligned; typing overwrote "3." with "12".
  EXPECT_EQ(items[0].value, Num(120));
}

TEST(FieldEditor, AValueThatFailsStaysInItsFieldWithTheBellAndTheReason) {
  std::map<int, MessageParts> messages = TestPrompter::DefaultMessages();
  messages[browse_messages::kNotANumberThatFits] = {"No number. ", ""};
  messages[browse_messages::kNotADate] = {"No date. ", ""};
  struct Case {
    const char* keys;
    EditItem item;
    const char* said;  // on the row above the help line when the keys are used up
    int bells;
  } cases[] = {
      {"1x{Enter}", {1, 5, 0, '0', 4, Num(0)}, "No number.", 1},
      {"99{Enter}", {1, 5, 0, 'D', 8, EmptyDate()}, "No date.", 1},
      // Once a value checks, the reason is gone.
      {"1x{Enter}{Right}{Del}{Enter}", {1, 5, 0, '0', 4, Num(0)}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MemoryDos dos{"AB", 'A'};
    TestPrompter prompter(dos, c.keys, Common(), messages);
    FieldEditor editor(prompter, EditKeysOf(prompter.kernel().sharedArea()), "HELP");
    std::vector<EditItem> items = {c.item};
    try {
      EXPECT_EQ(editor.Edit(items, EditMode::kEdit), EditEnd::kDone);
      EXPECT_EQ(items[0].value, Num(1));
    } catch (const KeysExhausted&) {
      EXPECT_NE(*c.said, '\0');
    }
    EXPECT_EQ(prompter.script().Row(23), c.said);
    EXPECT_EQ(prompter.script().Row(24), "HELP");
    EXPECT_EQ(prompter.script().bellCount(), c.bells);
  }
}

// Both fields get the same keys and differ only in flag 4 and their row. The untyped third place
// is stored as a blank, since a character value keeps its full width.
TEST(FieldEditor, UpperCaseForDatesAndFlagFourOnly) {
  EditRun run("ab{Enter}ab{Enter}");
  std::vector<EditItem> items = {{1, 5, 4, 'C', 3, "   "}, {2, 5, 0, 'C', 3, "   "}};
  run.Edit(items);
  EXPECT_EQ(items[0].value, "AB ");
  EXPECT_EQ(items[1].value, "ab ");
}

TEST(FieldEditor, EditingKeysInsideTheBuffer) {
  struct Case {
    const char* keys;
    const char* start;
    const char* result;
  };
  const Case cases[] = {
      {"{Right}{Right}{Backspace}", "abcd  ", "acd   "},
      {"{Backspace}", "abcd  ", "abcd  "},  // at position 1 nothing
      {"{Right}{Del}", "abcd  ", "acd   "},
      {"{Right}{Ins}X", "abcd  ", "aXbcd "},
      {"{Ins}X", "abcdef", "Xbcdef"},  // the last place is taken
      {"{End}X", "ab    ", "abX   "},
      {"{End}{Home}X", "ab    ", "Xb    "},
      {"{Right}{Right}{Left}X", "abcd  ", "aXcd  "},
      {"{Left}X", "abcd  ", "Xbcd  "},
      {"{Right}{Right}{Right}{Right}{Right}{Right}{Right}X", "abcdef", "abcdeX"},
      // Ctrl+K blanks the rest of the field, so a shorter value replaces a longer one.
      {"XY{CtrlK}", "abcdef", "XY    "},
      {"{Right}{CtrlK}", "abcdef", "a     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EditRun run(std::string(c.keys) + "{Enter}");
    std::vector<EditItem> items = {{1, 5, 0, 'C', 6, c.start}};
    run.Edit(items);
    EXPECT_EQ(items[0].value, c.result);
    EXPECT_EQ(run.Row(1).substr(5), std::string(c.result).substr(0, run.Row(1).size() - 5));
  }
}

// abc fills the three places; d and e then ring and are dropped. The quote between them is refused
// before the place is looked at, so it makes no sound.
TEST(FieldEditor, TypingPastTheEndRingsAndRefusedKeysAreIgnored) {
  EditRun run("abcd\"e{Enter}");
  std::vector<EditItem> items = {{1, 5, 0, 'C', 3, "   "}};
  run.Edit(items);
  EXPECT_EQ(items[0].value, "abc");
  EXPECT_EQ(run.prompter.script().bellCount(), 2);  // d and e
}

// The script holds no keys, so each value has to pass its check without going to EditOne. Only the
// item with flag 1 may end up highlighted.
TEST(FieldEditor, DisplayOnlyShowsEveryFieldWithoutWaiting) {
  EditRun run("");
  std::vector<EditItem> items = ThreeFields();
  items[1].value = Num(2.25);
  items[2].flags = 1;
  EXPECT_EQ(run.Edit(items, EditMode::kDisplayOnly), EditEnd::kDone);
  EXPECT_EQ(run.Row(1), "     abc");
  EXPECT_EQ(run.Row(2), "        2.3");  // rounded when shown, halves away from zero
  EXPECT_EQ(run.Row(3), "     wxyz");
  const Screen& s = run.prompter.script().screen();
  EXPECT_FALSE(s.cell(1, 5).highlight);
  EXPECT_TRUE(s.cell(3, 5).highlight);
  EXPECT_EQ(run.Row(24), "");  // no help line
}

}  // namespace
}  // namespace vko::browse
