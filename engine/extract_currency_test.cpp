/*
 * Changes a small database after an extract of it was made and checks whether the extract is then
 * called out of date; further tests cover the stamp, the text form of a kept selection and
 * remaking an extract from it. Club holds the disk, the definition and the date style together.
 * The usual course is Make, a change through WithDatabase, then Reload, because the definition
 * held here does not follow the engine's writes. AsAnotherProgramsExtract comes between Make and
 * the change where the entries alone must decide.
 */
#include "engine/extract_currency.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/engine.h"
#include "engine/extract_builder.h"
#include "engine/extract_selection.h"
#include "tests/support/database_builder.h"
#include "values/dates.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::MakeDatabase;
using testing::WithDatabase;

// CLUB: NAME C 6, AMOUNT (2 decimals) in the master; detail file 1
// ascending on ITEM C 4 with QTY.
//
//   master  NAME  AMOUNT   detail file 1 (record: ITEM)
//   1       ANNA  50       2: INK, 1: PEN
//   2       BERT  7.5      none
//   3       CARL  120      3: CAP
//   4       DORA  -3       4: PEN
struct Club {
  FaultDos dos;
  DatabaseValues db;
  DateStyle style;

  Club() {
    MakeDatabase(dos, "CLUB", {{0, 6, 'C', "NAME"}, {0, 8, '2', "AMOUNT"}, {1, 4, 'C', "ITEM"}},
                 "A");
    WithDatabase(dos, "CLUB", [](Engine& e) {
      const std::pair<const char*, double> masters[] = {
          {"ANNA", 50}, {"BERT", 7.5}, {"CARL", 120}, {"DORA", -3}};
      for (const auto& [name, amount] : masters) {
        AddEntry(e, name);
        e.SetFieldNumber(2, amount);
        e.WriteMaster();
      }
      for (const auto& [master, item] :
           {std::pair{1, "PEN "}, {1, "INK "}, {3, "CAP "}, {4, "PEN "}}) {
        AddItem(e, master, item);
      }
    });
    Reload();
    style.format = 5;
    style.today = PackDate(126, 12, 24);
  }
  static void AddItem(Engine& e, int master, const char* item) {
    e.ReadMaster(static_cast<int16_t>(master));
    e.SelectDetailFile(1);
    e.PrepareDetail(item);
    e.SetFieldBytes(3, item);
    e.LinkDetail();
  }
  void Reload() {
    // Starts from an empty value so that nothing of the earlier definition stays, then takes up
    // the new record counts. DatabaseStamp and ReadCheckedExtract scan no further than these
    // counts.
    db = DatabaseValues{};
    db.databaseName = "CLUB";
    ASSERT_EQ(ReadDefinition(dos, db), DefinitionStatus::Ok);
  }
  void Make(const char* name, int sortField, std::vector<Condition> conditions = {}) {
    ExtractRequest r;
    r.name = name;
    r.sortField = sortField;
    r.conditions = std::move(conditions);
    r.dateStyle = style;
    const Result<ExtractMade> made = MakeExtract(dos, db, r);
    ASSERT_TRUE(made) << made.problem();
  }
  // The extract as another program leaves it: no stamp, no kept selection.
  void AsAnotherProgramsExtract(const std::string& name) {
    std::string bytes = dos.Bytes(name + ".EXT");
    // The 40 bits of the stamp lie in these five bytes, which are not all side by side. With stamp
    // 0 neither the stamp nor a selection is consulted, and the entries are judged one by one.
    for (int i : {8, 9, 10, 14, 15}) bytes[static_cast<size_t>(i)] = '\0';
    dos.SetBytes(name + ".EXT", bytes);
    dos.Delete("B:" + name + ".SEL");
  }
};

void SetAmount(Engine& e, int master, double amount) {
  e.ReadMaster(static_cast<int16_t>(master));
  e.SetFieldNumber(2, amount);
  e.WriteMaster();
}

// INK is detail record 2, the first in ANNA's chain; PEN, record 1, stays. Finding it comes first,
// since DeleteDetail takes no argument and works on the record found.
void DeleteInk(Engine& e) {
  e.ReadMaster(1);
  e.SelectDetailFile(1);
  ASSERT_EQ(e.FindDetail("INK ").status, StatusOk);
  e.DeleteDetail();
}

TEST(ExtractCurrency, WhatAChangeDoesToAnExtract) {
  // Selects ANNA with 50 and CARL with 120. When BERT goes from 7.5 to 99 he ought to join them,
  // which only running the selection again can show: the two old entries are still valid and in
  // order.
  const Condition rich{2, ConditionOp::Greater, "10"};
  const struct {
    const char* what;
    int sortField;
    std::vector<Condition> conditions;
    bool otherProgram;
    std::function<void(Engine&)> change;
    // The expected verdict. With DORA set to 500 the amounts in the old entry order read 500, 7.5,
    // 50, 120, which breaks at entry 2; under a sort on names a changed amount disturbs no key.
    bool outOfDate;
  } cases[] = {
      {"nothing changed", 1, {}, false, [](Engine&) {}, false},
      {"nothing changed, another program's", 1, {}, true, [](Engine&) {}, false},
      {"an order added under a master extract",
       1,
       {},
       false,
       [](Engine& e) { Club::AddItem(e, 2, "BOX "); },
       false},
      {"BERT now selected", 1, {rich}, false, [](Engine& e) { SetAmount(e, 2, 99); }, true},
      {"an amount changed that a selection on names does not see",
       1,
       {},
       true,
       [](Engine& e) { SetAmount(e, 2, 99); },
       false},
      {"sorted on amounts, one out of its place",
       2,
       {},
       false,
       [](Engine& e) { SetAmount(e, 4, 500); },
       true},
      {"the same, another program's", 2, {}, true, [](Engine& e) { SetAmount(e, 4, 500); }, true},
      {"a master deleted, the last moved into its place",
       1,
       {},
       true,
       [](Engine& e) {
         // Record 1 goes and DORA, record 4, takes its number. With three masters left, the entry
         // for master 4 is beyond the count.
         e.FindByKey("ANNA");
         e.DeleteMaster();
       },
       true},
      {"an order deleted", 3, {}, false, DeleteInk, true},
      {"an order deleted, another program's", 3, {}, true, DeleteInk, true},
      {"its record taken by another master's order",
       3,
       {},
       true,
       [](Engine& e) {
         // The freed record 2 is used again, now under DORA. It is in use and its key is still
         // INK, so its owner is what gives the entry away.
         DeleteInk(e);
         Club::AddItem(e, 4, "INK ");
       },
       true},
      {"a first order for a master listed without one",
       3,
       {{1, ConditionOp::Starts, "B"}},
       true,
       [](Engine& e) { Club::AddItem(e, 2, "BOX "); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new database per case, since a change stays on its disk.
    Club club;
    club.Make("X", c.sortField, c.conditions);
    if (c.otherProgram) club.AsAnotherProgramsExtract("X");
    WithDatabase(club.dos, "CLUB", c.change);
    // Needed after the change: with the old count of 4 the deleted master would still seem in
    // range.
    club.Reload();
    const Result<CheckedExtract> checked =
        ReadCheckedExtract(club.dos, "B:X.EXT", club.db, club.style);
    // Being out of date is a result and not a problem, so this holds for both verdicts.
    ASSERT_TRUE(checked) << checked.problem();
    EXPECT_EQ(checked.value().outOfDate, c.outOfDate) << checked.value().why;
    if (!c.outOfDate) {
      EXPECT_TRUE(CheckEntryRanges("B:X.EXT", checked.value().extract, club.db));
    }
  }
}

TEST(ExtractCurrency, TheStampSeesTheRecordsAnExtractDependsOn) {
  Club club;
  const uint64_t master = DatabaseStamp(club.dos, club.db, 0);
  const uint64_t detail = DatabaseStamp(club.dos, club.db, 1);
  EXPECT_NE(master, 0u);
  EXPECT_NE(master, detail);
  club.Make("X", 1);
  const Result<ExtractHeader> header = ReadExtractHeader(club.dos, "B:X.EXT");
  ASSERT_TRUE(header);
  // Equal to the stamp taken before Make, so making an extract changes nothing that the stamp
  // covers.
  EXPECT_EQ(header.value().stamp, master);
  // An order changes the detail stamp only; a field of a master both.
  WithDatabase(club.dos, "CLUB", [](Engine& e) { Club::AddItem(e, 2, "BOX "); });
  club.Reload();
  EXPECT_EQ(DatabaseStamp(club.dos, club.db, 0), master);
  EXPECT_NE(DatabaseStamp(club.dos, club.db, 1), detail);
  WithDatabase(club.dos, "CLUB", [](Engine& e) { SetAmount(e, 2, 8); });
  club.Reload();
  EXPECT_NE(DatabaseStamp(club.dos, club.db, 0), master);
}

// A selection may have CRLF or LF line ends, comment lines, blank lines and an empty value. Spaces
// around a value go and those inside stay: "  A B " reads as "A B".
TEST(ExtractSelection, TheKeptSelectionReadsBackAndBadLinesAreNamed) {
  DateStyle style;
  const Result<KeptSelection> good =
      DecodeSelection("B:X.SEL",
                      "# made by hand\r\ndatabase CLUB\r\nlayout 0123456789\r\nsort 2\r\norder "
                      "descending\r\ncompare 2\r\ndates 3\r\n"
                      "\r\nwhere 1 starts  A B \r\nwhere 4 >= \r\n",
                      "X", style);
  ASSERT_TRUE(good) << good.problem();
  const ExtractRequest& r = good.value().request;
  EXPECT_EQ(good.value().databaseName, "CLUB");
  EXPECT_EQ(good.value().layout, "0123456789");
  EXPECT_EQ(r.name, "X");
  EXPECT_EQ(r.sortField, 2);
  EXPECT_TRUE(r.descending);
  EXPECT_EQ(r.compareMode, 2);
  EXPECT_EQ(r.dateStyle.format, 3);
  ASSERT_EQ(r.conditions.size(), 2u);
  EXPECT_EQ(r.conditions[0].op, ConditionOp::Starts);
  EXPECT_EQ(r.conditions[0].value, "A B");
  EXPECT_EQ(r.conditions[1].op, ConditionOp::GreaterOrEqual);
  EXPECT_EQ(r.conditions[1].value, "");
  // What EncodeSelection writes reads back as the same request.
  const Result<KeptSelection> again =
      DecodeSelection("B:X.SEL", EncodeSelection("CLUB", "0123456789", r), "X", style);
  ASSERT_TRUE(again) << again.problem();
  EXPECT_EQ(EncodeSelection("CLUB", again.value().layout, again.value().request),
            EncodeSelection("CLUB", "0123456789", r));

  const std::string head = "database CLUB\nlayout 1\nsort 2\norder ascending\ncompare 3\ndates 5\n";
  const struct {
    std::string text;
    const char* problem;
  } bad[] = {
      {"database CLUB\nlayout 1\nsort 2\norder ascending\ncompare 3\n",
       "B:X.SEL: no \"dates\" line"},
      {"database CLUB\nsort 2\norder ascending\ncompare 3\ndates 5\n",
       "B:X.SEL: no \"layout\" line"},
      {head + "sort 3\n", "line 7: \"sort\" needs one field number 1..90"},
      {head + "where 1 ~ x\n", "line 7: no operator"},
      {head + "where NAME = x\n", "line 7: \"where\" needs a field number"},
      {"database CLUB\nsort 2\norder up\n", "line 3: \"order\" is ascending or descending"},
      {head + "limit 5\n", "line 7: \"limit\" is no item of a selection"},
  };
  for (const auto& b : bad) {
    const Result<KeptSelection> r2 = DecodeSelection("B:X.SEL", b.text, "X", style);
    ASSERT_FALSE(r2) << b.text;
    EXPECT_NE(r2.problem().find(b.problem), std::string::npos) << r2.problem();
  }
}

// AMOUNT > 10 sorted on AMOUNT gives masters 1 and 3. RemakeExtract gets only a name; the sort
// field and the condition come from X.SEL.
TEST(ExtractSelection, RemakeUsesTheKeptSelectionOfThisDatabase) {
  Club club;
  club.Make("X", 2, {{2, ConditionOp::Greater, "10"}});
  const std::string first = club.dos.Bytes("X.EXT");
  ASSERT_TRUE(RemakeExtract(club.dos, club.db, "X", club.style));
  // The whole file, header included, comes out the same byte for byte while the database is
  // unchanged.
  EXPECT_EQ(club.dos.Bytes("X.EXT"), first);

  // Kept for another database, or for another layout of this one's fields
  // (whose numbers may name other fields now).
  const std::string kept = club.dos.Bytes("X.SEL");
  const std::string layout = "layout " + SelectionLayout(club.db.definition);
  ASSERT_NE(kept.find(layout), std::string::npos) << kept;
  std::string renamed = kept;
  renamed.replace(renamed.find("CLUB"), 4, "OTHER");
  club.dos.SetBytes("X.SEL", renamed);
  const Result<ExtractMade> other = RemakeExtract(club.dos, club.db, "X", club.style);
  ASSERT_FALSE(other);
  EXPECT_NE(other.problem().find("kept for the database \"OTHER\""), std::string::npos)
      << other.problem();
  // Put back first, so that the next refusal comes from the layout and not from the database name.
  club.dos.SetBytes("X.SEL", kept);
  DatabaseDefinition narrower = club.db.definition;
  narrower.fields[1].width = 5;
  EXPECT_NE(SelectionLayout(narrower), SelectionLayout(club.db.definition));
  // Changed in memory only, in the definition RemakeExtract is given; Reload below brings the
  // stored name back.
  club.db.definition.fields[1].name = "FIRST...........";
  const Result<ExtractMade> moved = RemakeExtract(club.dos, club.db, "X", club.style);
  ASSERT_FALSE(moved);
  EXPECT_NE(moved.problem().find("kept for another layout"), std::string::npos) << moved.problem();
  club.Reload();
  club.dos.Delete("B:X.SEL");
  const Result<ExtractMade> none = RemakeExtract(club.dos, club.db, "X", club.style);
  ASSERT_FALSE(none);
  EXPECT_NE(none.problem().find("has no kept selection"), std::string::npos) << none.problem();
  // After three refusals the extract is still the first one: a refused remake leaves the old file
  // alone.
  EXPECT_EQ(club.dos.Bytes("X.EXT"), first);
}

}  // namespace
}  // namespace vko
