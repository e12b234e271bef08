/*
 * Each test starts a cycle on the same small database, edits the working copy and compares field
 * numbers, record lengths and flags with values worked out by hand. Fields 1 and 2 belong to the
 * master record, 3 and 4 to file 1 and 5 to file 2, so the position of WHEN shows whether an edit
 * moved later fields. StartWorking leaves the master record current, so a test that edits a detail
 * file first calls SelectFile or AddDetailFile. The last test carries an edit on into
 * SavedDefinition.
 */
#include "jobs/restructure/working_definition.h"

#include <gtest/gtest.h>

namespace vko::restructure {
namespace {

// KEY C4, AMOUNT 2 in the master record; file 1 NOTE C3, SIZE C4; file 2 WHEN D.
DatabaseDefinition Shop() {
  DatabaseDefinition def;
  def.fieldCount = 5;
  def.detailFileCount = 2;
  def.masterFieldCount = 2;
  // Comes to 25, which later tests build on: the 12 is a chain slot of 6 bytes for each of the two
  // detail files, then KEY takes 4 and AMOUNT 8.
  def.masterRecordLength = 1 + 12 + 4 + 8;
  def.fields[1] = {0, 4, 'C', "KEY"};
  def.fields[2] = {0, 8, '2', "AMOUNT"};
  def.fields[3] = {1, 3, 'C', "NOTE"};
  def.fields[4] = {1, 4, 'C', "SIZE"};
  def.fields[5] = {2, 10, 'D', "WHEN"};
  def.detail[1] = {3, 2, 7 + 7, 'A', 0, 0, 0, -1};
  // A date takes 3 bytes in the record although its width is 10.
  def.detail[2] = {5, 1, 7 + 3, 'E', 0, 0, 0, -1};
  return def;
}

TEST(WorkingDefinition, AddingMovesLaterFilesAndSaysWhetherNumbersMoved) {
  struct Case {
    const char* name;
    int file;
    bool shifted;
    int at;  // the new field's number
  };
  // A new field goes behind the last one of its file: the master record ends at 2, so it gets 3;
  // file 1 ends at 4, so 5; file 2 ends at 5, so 6, with nothing behind it to shift.
  for (const Case& c : {Case{"master record", 0, true, 3}, Case{"first detail file", 1, true, 5},
                        Case{"last detail file", 2, false, 6}}) {
    SCOPED_TRACE(c.name);
    WorkingDefinition w = StartWorking(Shop());
    SelectFile(w, c.file);
    ASSERT_TRUE(InsertField(w, "NEW", '0', 6));
    EXPECT_EQ(w.numbersShifted, c.shifted);
    EXPECT_TRUE(w.convertNeeded);
    EXPECT_EQ(w.def.fieldCount, 6);
    EXPECT_EQ(w.def.fields[c.at].name, "NEW");
    EXPECT_EQ(w.def.fields[c.at].fileNumber, c.file);
    EXPECT_EQ(w.last(), c.at);
    EXPECT_EQ(w.fieldMap[c.at], 0);
    EXPECT_EQ(w.def.fields[c.file < 2 ? 6 : 5].name, "WHEN");
    EXPECT_EQ(w.def.detail[2].firstField, c.file < 2 ? 6 : 5);
  }
  // Lengths: a number takes 8 bytes.
  WorkingDefinition w = StartWorking(Shop());
  ASSERT_TRUE(InsertField(w, "NEW", '0', 6));
  EXPECT_EQ(w.def.masterRecordLength, 25 + 8);
  EXPECT_EQ(w.def.masterFieldCount, 3);
}

TEST(WorkingDefinition, AFieldAddedToANewDetailFileMovesNoNumbers) {
  WorkingDefinition w = StartWorking(Shop());
  ASSERT_TRUE(AddDetailFile(w));
  EXPECT_EQ(w.currentFile, 3);
  EXPECT_EQ(w.def.masterRecordLength, 25 + 6);
  // A file without fields already holds the next free number, 5 + 1, and its record is just the 7
  // bytes that come before the fields.
  EXPECT_EQ(w.def.detail[3].firstField, 6);
  EXPECT_EQ(w.def.detail[3].detailRecordLength, 7);
  ASSERT_TRUE(InsertField(w, "MEMO", 'C', 20));
  EXPECT_FALSE(w.numbersShifted);
  EXPECT_TRUE(w.newDetailFile);
  EXPECT_EQ(w.def.detail[3].detailRecordLength, 27);
  EXPECT_EQ(w.def.fields[6].fileNumber, 3);
  // Eight detail files at most.
  for (int k = 4; k <= kMaxDetailFiles; ++k) ASSERT_TRUE(AddDetailFile(w));
  EXPECT_FALSE(AddDetailFile(w));
  EXPECT_EQ(w.def.detailFileCount, kMaxDetailFiles);
}

TEST(WorkingDefinition, RemovingKeepsTheFirstFieldAndTheFieldMap) {
  WorkingDefinition w = StartWorking(Shop());
  SelectFile(w, 1);
  EXPECT_FALSE(RemoveField(w, 3));  // the file's first field (its ordering field)
  EXPECT_FALSE(RemoveField(w, 5));  // no field of this file
  EXPECT_FALSE(w.convertNeeded);
  ASSERT_TRUE(InsertField(w, "EXTRA", 'C', 2));  // field 5, WHEN moves to 6
  ASSERT_TRUE(RemoveField(w, 4));                // SIZE goes; EXTRA becomes 4
  EXPECT_EQ(w.def.fields[4].name, "EXTRA");
  EXPECT_EQ(w.fieldMap[3], 3);
  // The map entry moves down with its field: EXTRA brings its 0 from 5 to 4, so it does not pass
  // for the old SIZE.
  EXPECT_EQ(w.fieldMap[4], 0);
  EXPECT_EQ(w.def.detail[1].detailRecordLength, 7 + 3 + 2);
  EXPECT_EQ(w.def.detail[2].firstField, 5);
  EXPECT_EQ(w.def.fields[5].name, "WHEN");
  // The flag stays set even though adding and removing cancel out and WHEN is back at 5.
  EXPECT_TRUE(w.numbersShifted);
  // A file of one field keeps it.
  SelectFile(w, 2);
  EXPECT_FALSE(RemoveField(w, 5));
}

TEST(WorkingDefinition, ChangesOfNameDecimalsAndWidth) {
  struct Case {
    const char* name;
    int file;
    int field;
    char type;
    int width;
    bool widthChanged;
    bool convert;
    int masterLength;
    int detailLength;
  };
  // The detailLength column is file 1's record in every row, whichever file is changed. Widening
  // NOTE from 3 to 9 makes it 14 + 6 = 20 and needs a conversion; a wider number sets widthChanged
  // alone.
  const Case cases[] = {
      {"a name only", 0, 2, '2', 8, false, false, 25, 14},
      {"decimals", 0, 2, '4', 8, false, false, 25, 14},
      {"a number wider: still 8 bytes", 0, 2, '2', 12, true, false, 25, 14},
      {"a character field wider", 1, 3, 'C', 9, true, true, 25, 20},
      {"a date keeps its type and width", 2, 5, 'C', 3, false, false, 25, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingDefinition w = StartWorking(Shop());
    SelectFile(w, c.file);
    ChangeField(w, c.field, "RENAMED", c.type, c.width);
    EXPECT_EQ(w.def.fields[c.field].name, "RENAMED");
    EXPECT_EQ(w.widthChanged, c.widthChanged);
    EXPECT_EQ(w.convertNeeded, c.convert);
    EXPECT_EQ(w.def.masterRecordLength, c.masterLength);
    EXPECT_EQ(w.def.detail[1].detailRecordLength, c.detailLength);
    EXPECT_FALSE(w.numbersShifted);
  }
  WorkingDefinition w = StartWorking(Shop());
  ChangeField(w, 2, "AMOUNT", '4', 8);
  EXPECT_EQ(w.def.fields[2].type, '4');
  SelectFile(w, 2);
  ChangeField(w, 5, "WHEN", '3', 4);
  EXPECT_EQ(w.def.fields[5].type, 'D');
  EXPECT_EQ(w.def.fields[5].width, 10);
}

TEST(WorkingDefinition, TheSavedDefinitionTakesTheWorkingCopy) {
  DatabaseDefinition inForce = Shop();
  inForce.changeCounter = 17;
  inForce.fields[7] = {0, 1, 'C', "LEFTOVER"};  // beyond the count: kept as it is
  WorkingDefinition w = StartWorking(inForce);
  // NEW takes number 3 and pushes the rest up to 6, so entry 7 still lies just beyond the count.
  ASSERT_TRUE(InsertField(w, "NEW", 'C', 2));
  const std::string today("\x7E\x0C\x18", 3);
  const DatabaseDefinition saved = SavedDefinition(inForce, w, today);
  EXPECT_EQ(saved.fieldCount, 6);
  EXPECT_EQ(saved.fields[3].name, "NEW");
  EXPECT_EQ(saved.fields[6].name, "WHEN");
  EXPECT_EQ(saved.fields[7].name, "LEFTOVER");
  EXPECT_EQ(saved.masterRecordLength, 27);
  EXPECT_EQ(saved.detail[1].firstField, 4);
  EXPECT_EQ(saved.changeCounter, 0);
  EXPECT_EQ(saved.createdDate, today);
  EXPECT_EQ(saved.changedDate, today);
}

}  // namespace
}  // namespace vko::restructure
