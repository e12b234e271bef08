/*
 * Fills small databases on an in-memory disk through the engine, makes extracts of them and reads
 * the files back, so that selection, order and browse index are judged by what was written. The
 * fixture's SetUp builds CLUB and reads its definition; Make then turns condition texts into a
 * request and runs it under the name SEL. Refusals are checked by a part of their message and by
 * the absence of output files.
 */
#include "engine/extract_builder.h"

#include <gtest/gtest.h>

#include "engine/browse_index.h"
#include "engine/engine.h"
#include "engine/extract.h"
#include "tests/support/database_builder.h"
#include "values/dates.h"
#include "values/value_codec.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::MakeDatabase;
using testing::WithDatabase;

// CLUB: NAME C 6, CITY C 6, AMOUNT (2 decimals), JOINED (date) in the master;
// detail file 1 ascending on ITEM C 4 with QTY; detail file 2 NOTE C 3.
//
//   master  NAME  CITY  AMOUNT  JOINED      detail file 1 (record: ITEM QTY)
//   1       ANNA  Lund  50      01-03-2020  2: INK 10, 1: PEN 3 (chain order)
//   2       bert  Oslo  7.5     31-12-2019  none
//   3       CARL  lund  120     (none)      3: CAP 1
//   4       DORA  Rome  -3      01-01-2021  4: PEN 2
class ExtractBuilderTest : public ::testing::Test {
 protected:
  FaultDos dos;
  DatabaseValues db;
  DateStyle style;

  void SetUp() override {
    // Fields are numbered in the order given here, across files: NAME 1, CITY 2, AMOUNT 3, JOINED
    // 4, ITEM 5, QTY 6, NOTE 7. The setters below and the condition "2<>lund" use these numbers,
    // so a field put in between would shift them.
    MakeDatabase(dos, "CLUB",
                 {{0, 6, 'C', "NAME"},
                  {0, 6, 'C', "CITY"},
                  {0, 8, '2', "AMOUNT"},
                  {0, 10, 'D', "JOINED"},
                  {1, 4, 'C', "ITEM"},
                  {1, 6, '0', "QTY"},
                  {2, 3, 'C', "NOTE"}},
                 "AE");
    WithDatabase(dos, "CLUB", [](Engine& e) {
      const struct {
        const char* name;
        const char* city;
        double amount;
        // PackDate counts years from 1900: 120, 3, 1 is 01-03-2020.
        std::string joined;
      } masters[] = {{"ANNA", "Lund", 50, PackDate(120, 3, 1)},
                     {"bert", "Oslo", 7.5, PackDate(119, 12, 31)},
                     {"CARL", "lund", 120, EmptyDate()},
                     {"DORA", "Rome", -3, PackDate(121, 1, 1)}};
      for (const auto& m : masters) {
        AddEntry(e, m.name);
        e.SetFieldBytes(2, m.city);
        e.SetFieldNumber(3, m.amount);
        e.SetFieldBytes(4, m.joined);
        e.WriteMaster();
      }
      // Items are padded to the full width of 4. The order here gives the detail record numbers in
      // the table above: PEN 1 and INK 2 for ANNA, CAP 3, PEN 4 for DORA.
      const struct {
        int master;
        const char* item;
        double qty;
      } orders[] = {{1, "PEN ", 3}, {1, "INK ", 10}, {3, "CAP ", 1}, {4, "PEN ", 2}};
      for (const auto& o : orders) {
        // The new record goes to the master read last, so the master comes first, then the detail
        // file, then the record with its fields; LinkDetail ends the sequence.
        e.ReadMaster(static_cast<int16_t>(o.master));
        e.SelectDetailFile(1);
        e.PrepareDetail(o.item);
        e.SetFieldBytes(5, o.item);
        e.SetFieldNumber(6, o.qty);
        e.LinkDetail();
      }
    });
    db.databaseName = "CLUB";
    ASSERT_EQ(ReadDefinition(dos, db), DefinitionStatus::Ok);
    style.format = 5;
    // A fixed day, 24-12-2026, later than every JOINED date, so that the results do not depend on
    // when the test runs.
    style.today = PackDate(126, 12, 24);
  }

  // A condition text that does not parse comes back as this method's own problem, before
  // MakeExtract is called, so a test reads both kinds of refusal from one result.
  Result<ExtractMade> Make(const std::string& sort, const std::vector<std::string>& where,
                           bool descending = false) {
    ExtractRequest r;
    r.name = "SEL";
    r.sortField = FindField(db.definition, sort).value();
    r.descending = descending;
    r.dateStyle = style;
    for (const std::string& w : where) {
      const Result<Condition> c = ParseCondition(db.definition, w, style);
      if (!c) return Problem{c.problem()};
      r.conditions.push_back(c.value());
    }
    return MakeExtract(dos, db, r);
  }
};

// The sort field decides the kind of extract: NAME gives one entry per selected master, ITEM or
// QTY one per selected detail record. Several conditions must all hold: AMOUNT >= 7,5 and AMOUNT <
// 100 leave 50 and 7.5, masters 1 and 2.
TEST_F(ExtractBuilderTest, SelectsAndSortsAsTheConditionsAndTheSortFieldSay) {
  const struct {
    const char* sort;
    std::vector<std::string> where;
    bool descending;
    // Pairs of master and detail record number in the expected order; -1 stands for no detail
    // record. Sorted on ITEM they are CAP {3, 3}, INK {1, 2}, then the two PENs {1, 1} and {4, 4}.
    std::vector<ExtractEntry> entries;
  } cases[] = {
      // Master extracts. Texts ignore case; equal keys keep file order.
      {"NAME", {}, false, {{1, -1}, {2, -1}, {3, -1}, {4, -1}}},
      {"name", {}, true, {{4, -1}, {3, -1}, {2, -1}, {1, -1}}},
      {"CITY", {}, false, {{1, -1}, {3, -1}, {2, -1}, {4, -1}}},
      {"NAME", {"CITY = LUND"}, false, {{1, -1}, {3, -1}}},
      {"NAME", {"2<>lund"}, false, {{2, -1}, {4, -1}}},
      {"NAME", {"NAME starts b"}, false, {{2, -1}}},
      {"NAME", {"NAME starts"}, false, {{1, -1}, {2, -1}, {3, -1}, {4, -1}}},
      {"NAME", {"NAME > BERT"}, false, {{3, -1}, {4, -1}}},
      // Numbers as numbers, negative ones included.
      {"AMOUNT", {}, false, {{4, -1}, {2, -1}, {1, -1}, {3, -1}}},
      {"AMOUNT", {}, true, {{3, -1}, {1, -1}, {2, -1}, {4, -1}}},
      {"NAME", {"AMOUNT>10"}, false, {{1, -1}, {3, -1}}},
      {"NAME", {"AMOUNT <= 7.5"}, false, {{2, -1}, {4, -1}}},
      {"NAME", {"AMOUNT >= 7,5", "AMOUNT < 100"}, false, {{1, -1}, {2, -1}}},
      // Dates as dates in the date format; the empty date comes first.
      {"JOINED", {}, false, {{3, -1}, {2, -1}, {1, -1}, {4, -1}}},
      {"NAME", {"JOINED < 01-01-2021"}, false, {{1, -1}, {2, -1}, {3, -1}}},
      {"NAME", {"JOINED >= 31122019"}, false, {{1, -1}, {2, -1}, {4, -1}}},
      {"NAME", {"JOINED = "}, false, {{3, -1}}},
      {"NAME", {"JOINED < *", "CITY = rome"}, false, {{4, -1}}},
      // Detail extracts: the detail records with their masters.
      {"ITEM", {}, false, {{3, 3}, {1, 2}, {1, 1}, {4, 4}}},
      {"ITEM", {"CITY = lund"}, false, {{3, 3}, {1, 2}, {1, 1}}},
      {"QTY", {"QTY >= 2"}, false, {{4, 4}, {1, 1}, {1, 2}}},
      {"QTY", {}, true, {{1, 2}, {1, 1}, {4, 4}, {3, 3}}},
      // A master without records appears, with the empty key, only when
      // master conditions alone select it.
      {"ITEM", {"AMOUNT < 10"}, false, {{2, -1}, {4, 4}}},
      {"QTY", {"AMOUNT < 10", "QTY >= 3"}, false, {}},
      {"ITEM", {"NAME = nobody"}, false, {}},
  };
  for (const auto& c : cases) {
    std::string label = std::string(c.sort) + (c.descending ? " descending" : "");
    for (const std::string& w : c.where) label += " | " + w;
    const Result<ExtractMade> made = Make(c.sort, c.where, c.descending);
    ASSERT_TRUE(made) << label << ": " << made.problem();
    const Result<Extract> x = ReadExtract(dos, "B:SEL.EXT", db);
    ASSERT_TRUE(x) << label << ": " << x.problem();
    EXPECT_EQ(x.value().entries, c.entries) << label;
    // Two cases expect no entries: that is a success with a count of 0 and a readable file, not a
    // problem.
    EXPECT_EQ(made.value().entries, static_cast<int>(c.entries.size())) << label;
    EXPECT_EQ(x.value().header.descending(), c.descending) << label;
    EXPECT_EQ(x.value().header.detailFile,
              db.definition.fields[x.value().header.sortField].fileNumber);
  }
}

// A condition may be on a master field or on a field of the detail file the extract is sorted on.
// NOTE, in file 2, fits neither a sort on NAME nor one on ITEM; the other cases are faults in the
// condition's own text.
TEST_F(ExtractBuilderTest, BadConditionsAreRefusedWithTheReason) {
  const struct {
    const char* sort;
    const char* where;
    const char* problem;
  } cases[] = {
      {"NAME", "NOTE = abc", "a condition on NOTE (detail file 2) needs an extract sorted on"},
      {"ITEM", "NOTE = abc", "(detail file 2)"},
      {"NAME", "AMOUNT starts 1", "\"starts\" applies to text fields only"},
      {"NAME", "AMOUNT = ten", "\"ten\" is no number"},
      {"NAME", "JOINED = 32-13-2020", "\"32-13-2020\" is no date (write it as DD-MM-YYYY)"},
      {"NAME", "NOPE = 1", "there is no field named \"NOPE\""},
      {"NAME", "8 = 1", "there is no field 8 (fields 1..7)"},
      {"NAME", "NAME ~ x", "no operator after the field"},
      {"NAME", "NAME startsx", "no operator after the field"},
      {"NAME", "= x", "it names no field"},
  };
  for (const auto& c : cases) {
    const Result<ExtractMade> made = Make(c.sort, {c.where});
    ASSERT_FALSE(made) << c.where;
    EXPECT_NE(made.problem().find(c.problem), std::string::npos)
        << c.where << ": " << made.problem();
  }
  // Checked once at the end: a file written by one of the refused cases would still be there.
  EXPECT_FALSE(dos.memory.Exists("B:SEL.EXT"));
}

TEST_F(ExtractBuilderTest, ADatabaseInUseOrMarkedIsRefusedAndNothingIsWritten) {
  {
    // Held to the end of this block only. The second attempt must find the lock gone, or it would
    // be refused for that and not for the mark.
    const std::unique_ptr<FileLock> other = dos.LockDatabase("B:CLUB");
    const Result<ExtractMade> made = Make("NAME", {});
    ASSERT_FALSE(made);
    EXPECT_NE(made.problem().find("in use by another program"), std::string::npos)
        << made.problem();
  }
  MarkModified(dos, db);
  const Result<ExtractMade> made = Make("NAME", {});
  ASSERT_FALSE(made);
  EXPECT_NE(made.problem().find("CLUB is marked in use"), std::string::npos) << made.problem();
  EXPECT_FALSE(dos.memory.Exists("B:SEL.EXT"));
  EXPECT_FALSE(dos.memory.Exists("B:SEL.BRW"));
}

// 300 masters K002..K600 sorted descending: the browse index holds the keys
// of entries 128 and 256 in sort key form.
TEST(ExtractBuilder, TheBrowseIndexHoldsTheKeyOfEvery128thEntry) {
  FaultDos dos;
  testing::MakeKeyedShop(dos, 300);
  DatabaseValues db;
  db.databaseName = "SHOP";
  ASSERT_EQ(ReadDefinition(dos, db), DefinitionStatus::Ok);
  ExtractRequest r;
  r.name = "BYKEY";
  r.sortField = 1;
  r.descending = true;
  const Result<ExtractMade> made = MakeExtract(dos, db, r);
  ASSERT_TRUE(made) << made.problem();
  EXPECT_EQ(made.value().entries, 300);
  // Only full steps of 128 count: 300 entries reach 128 and 256, while 384 lies beyond the end.
  EXPECT_EQ(made.value().browseRecords, 2);

  const Result<Extract> x = ReadExtract(dos, "B:BYKEY.EXT", db);
  ASSERT_TRUE(x) << x.problem();
  // Key K002 is master 1 and K600 is master 300, so in descending order entry e is master 301 - e;
  // entry 128 is 301 - 128 = 173.
  EXPECT_EQ(x.value().entry(1).master, 300);
  EXPECT_EQ(x.value().entry(300).master, 1);
  EXPECT_EQ(x.value().header.keyLength, 4);
  const Result<BrowseIndex> index = ReadBrowseIndex(dos, "B:BYKEY.BRW", x.value().header);
  ASSERT_TRUE(index) << index.problem();
  ASSERT_EQ(index.value().size(), 2);
  // Entry 128 is master 173 (K346), entry 256 master 45 (K090).
  EXPECT_EQ(index.value().record(1), SortKeyForm('C', "K346", x.value().header));
  EXPECT_EQ(index.value().record(2), SortKeyForm('C', "K090", x.value().header));
  EXPECT_EQ(x.value().entry(128).master, 173);
}

}  // namespace
}  // namespace vko
