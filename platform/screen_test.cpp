#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vko {
namespace {

void Write(Screen& s, std::string_view text) {
  for (char c : text) s.Put(static_cast<unsigned char>(c), false);
}

TEST(Screen, WrapsPastLastColumnAndScrollsPastLastRow) {
  Screen s(3, 4);
  Write(s, "ABCD");
  // The wrap waits for the next character, so a full row does not leave an
  // empty one behind.
  EXPECT_EQ(s.cursorRow(), 0);
  EXPECT_EQ(s.cursorColumn(), 3);
  Write(s, "EFGHIJKLMN");
  EXPECT_EQ(s.Text(), "EFGH\nIJKL\nMN\n");
  EXPECT_EQ(s.scrollCount(), 1u);
  EXPECT_EQ(s.cursorRow(), 2);
  EXPECT_EQ(s.cursorColumn(), 2);
}

TEST(Screen, NewLineAfterFullRowMovesOneRow) {
  Screen s(3, 4);
  Write(s, "ABCD");
  s.NewLine();
  Write(s, "E");
  EXPECT_EQ(s.Text(), "ABCD\nE\n\n");
}

TEST(Screen, NewLineOnLastRowScrolls) {
  Screen s(2, 5);
  Write(s, "one");
  s.NewLine();
  Write(s, "two");
  s.NewLine();
  EXPECT_EQ(s.Text(), "two\n\n");
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorColumn(), 0);
}

TEST(Screen, CursorIsClampedOntoTheScreen) {
  Screen s(25, 80);
  struct Case {
    int row, column, wantRow, wantColumn;
  };
  for (const Case& c :
       {Case{-1, -5, 0, 0}, Case{30, 100, 24, 79}, Case{24, 79, 24, 79}, Case{3, 7, 3, 7}}) {
    s.SetCursor(c.row, c.column);
    EXPECT_EQ(s.cursorRow(), c.wantRow);
    EXPECT_EQ(s.cursorColumn(), c.wantColumn);
  }
}

TEST(Screen, ClearToEndOfLineKeepsCursorAndLeftPart) {
  Screen s(2, 6);
  Write(s, "ABCDEF");
  s.SetCursor(0, 2);
  s.ClearToEndOfLine();
  EXPECT_EQ(s.RowText(0), "AB    ");
  EXPECT_EQ(s.cursorColumn(), 2);
}

TEST(Screen, HighlightIsKeptPerCellAndClearResets) {
  Screen s(2, 4);
  s.Put('A', true);
  s.Put('B', false);
  EXPECT_TRUE(s.cell(0, 0).highlight);
  EXPECT_FALSE(s.cell(0, 1).highlight);
  s.SetCursor(1, 3);
  s.Clear();
  EXPECT_EQ(s.Text(), "\n\n");
  EXPECT_FALSE(s.cell(0, 0).highlight);
  EXPECT_EQ(s.cursorRow(), 0);
  EXPECT_EQ(s.cursorColumn(), 0);
}

// Clear blanks only the rows written since they were last blank: rows that
// a scroll moved text into, or that a clear of the line blanked in part,
// must be blanked too, and every row counts as changed for the displays.
TEST(Screen, ClearBlanksEveryRowTextReachedByWritingOrScrolling) {
  Screen s(3, 4);
  s.SetCursor(2, 0);
  Write(s, "AB");
  s.NewLine();  // scrolls "AB" up into row 1, which nothing wrote to
  Write(s, "C");
  s.SetCursor(0, 0);
  s.ClearToEndOfLine();
  std::vector<uint64_t> before;
  for (int r = 0; r < 3; ++r) before.push_back(s.rowGeneration(r));
  s.Clear();
  EXPECT_EQ(s.Text(), "\n\n\n");
  for (int r = 0; r < 3; ++r) EXPECT_NE(s.rowGeneration(r), before[r]) << r;
  // A second round over the cleared screen, and a clear after it.
  s.SetCursor(1, 2);
  s.Put('x', true);
  EXPECT_EQ(s.Text(), "\n  x\n\n");
  s.Clear();
  EXPECT_EQ(s.Text(), "\n\n\n");
  EXPECT_FALSE(s.cell(1, 2).highlight);
}

TEST(Screen, RowGenerationChangesOnlyForTouchedRows) {
  Screen s(3, 4);
  uint64_t g0 = s.rowGeneration(0), g1 = s.rowGeneration(1);
  s.SetCursor(1, 0);
  s.Put('x', false);
  EXPECT_EQ(s.rowGeneration(0), g0);
  EXPECT_NE(s.rowGeneration(1), g1);
}

// PutText leaves what Put leaves character by character: cells with their
// highlight, the cursor, a pending wrap and the scrolls.
TEST(Screen, PutTextLeavesWhatPutLeavesCharacterByCharacter) {
  struct Case {
    int row, column;
    bool pendingWrap;  // the cursor stands past a full row
    size_t length;
  };
  const Case cases[] = {{0, 0, false, 0}, {0, 0, false, 3}, {1, 2, false, 2}, {1, 2, false, 3},
                        {0, 3, true, 1},  {2, 1, false, 9}, {2, 3, true, 4},  {0, 0, false, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column) + " +" +
                 std::to_string(c.length));
    Screen one(3, 4), run(3, 4);
    for (Screen* s : {&one, &run}) {
      Write(*s, "abcdefghijkl");
      s->SetCursor(c.row, c.column);
      if (c.pendingWrap) s->Put('w', false);
    }
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char>('A' + i));
    for (char ch : text) one.Put(static_cast<unsigned char>(ch), true);
    run.PutText(text, true);
    EXPECT_EQ(run.Text(), one.Text());
    EXPECT_EQ(run.cursorRow(), one.cursorRow());
    EXPECT_EQ(run.cursorColumn(), one.cursorColumn());
    EXPECT_EQ(run.scrollCount(), one.scrollCount());
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 4; ++col) EXPECT_EQ(run.cell(r, col), one.cell(r, col));
    }
    // The next character lands in the same place too (a wrap still pending).
    one.Put('z', false);
    run.Put('z', false);
    EXPECT_EQ(run.Text(), one.Text());
  }
}

TEST(Screen, PutTextWrapsAtTheLastBlankOfTheRow) {
  struct Case {
    std::string before, text, screen;
  };
  const Case cases[] = {
      // The word crossing the row end moves down; the row's rest is blanked.
      {"", "ab cdefg", "ab\ncdefg\n\n"},
      {"", "abc defg", "abc\ndefg\n\n"},
      {"x", "a bcd ef", "xa\nbcd\nef\n"},
      // A blank at the row end or right after it: nothing to move.
      {"", "abcd efg", "abcd\nefg\n\n"},
      {"x", "a bc de", "xa bc\n de\n\n"},
      // A word longer than the row is cut where the row ends.
      {"", "abcdefgh ij", "abcde\nfgh\nij\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Screen s(3, 5);
    Write(s, c.before);
    s.PutText(c.text, true);
    EXPECT_EQ(s.Text(), c.screen);
  }
  // The blanks that fill the row are not highlighted.
  Screen s(2, 5);
  s.PutText("ab cdefg", true);
  EXPECT_TRUE(s.cell(0, 2).highlight);
  EXPECT_FALSE(s.cell(0, 3).highlight);
}

}  // namespace
}  // namespace vko
