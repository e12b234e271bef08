/*
 * Runs the extract command, and export as a user of its result, against a fresh demo database and
 * checks the files, the messages and the exit status. The fixture builds the database and a
 * configuration for each test; Change alters records through the engine, as a program working on
 * the database would. ForEachEntry reads an extract back through the read-only engine, so the
 * order and the selection are judged by the records themselves and not by what the command
 * reports. The later tests cover when an extract counts as out of date and how --again renews it.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/browse_index.h"
#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/extract.h"
#include "engine/read_only.h"
#include "platform/compare_form.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_test_support.h"
#include "values/value_codec.h"

namespace vko {
namespace {

namespace fs = std::filesystem;

using testing::TempDir;
using testing::Tool;
using testing::ToolRun;

// The demo database in a directory of its own, with a configuration that
// writes dates as YYYY-MM-DD.
class ExtractCommandTest : public ::testing::Test {
 protected:
  // Declared before `dir`, which is initialized from its path; members are set up in the order of
  // their declaration.
  TempDir scratch;
  std::string dir = scratch.path();
  std::string db;

  void SetUp() override {
    std::ofstream(dir + "/vko.conf") << "data_directory = " << dir << "\nprinter_file = " << dir
                                     << "/printer.txt\ndate_format = 2\n";
    // The variable has to be set before the first Tool call, so that the demo and the commands
    // after it work with this configuration.
    setenv("VKO_CONFIG", (dir + "/vko.conf").c_str(), 1);
    ASSERT_EQ(Tool({"demo", dir + "/demo"}).status, kExitOk);
    db = dir + "/demo/CUSTOMER";
  }
  // The environment belongs to the whole process, so the variable is removed before another test
  // can pick it up.
  void TearDown() override { unsetenv("VKO_CONFIG"); }

  // A new object at each call, so a test can hold one that plays another program while the tool
  // opens its own.
  std::unique_ptr<Dos> dos() { return OpenDirectory(dir + "/demo", false); }

  // `change` on the demo database, opened through the engine and closed.
  void Change(const std::function<void(Engine&)>& change) {
    // A failed ASSERT in a helper returns from the helper alone; the test that called it goes on.
    const std::unique_ptr<Dos> d = dos();
    DatabaseValues values;
    values.databaseName = "CUSTOMER";
    values.dataDrive = "B:";
    ASSERT_EQ(ReadDefinition(*d, values), DefinitionStatus::Ok);
    Engine e(*d, values);
    ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
    change(e);
    // Still reached when an ASSERT inside `change` fails, since that leaves only the lambda.
    // Closing matters: a database left marked as changed would be refused by the tool run that
    // follows.
    e.CloseDatabase();
  }
  // Deletes 100027 (Braun, Ingrid), which moves the last master record into
  // its place, and adds a customer, who takes the last place.
  void DeleteBraunAddOne() {
    Change([](Engine& e) {
      ASSERT_TRUE(e.FindByKey("100027").found);
      e.ReadMaster(e.masterRecord());
      // The first 12 characters are enough to show that the right record is about to be deleted,
      // whatever padding the field has.
      ASSERT_EQ(std::string(e.FieldBytes(2).substr(0, 12)), "Braun, Ingri");
      e.DeleteMaster();
      e.ClearMaster();
      // A key the demo is expected not to have, and a name among the M's by which the test finds
      // the record again in the exported file.
      e.SetFieldBytes(1, "109999");
      e.SetFieldBytes(2, "Mahler, Jon");
      e.FindByKey("109999");
      e.AddMaster();
    });
  }
  ToolRun ExportByName() {
    // The output lies outside the demo directory and survives its removal between cases; --replace
    // lets the next export write over it.
    return Tool(
        {"export", db, "CUSTCSV", "--output", dir + "/x.csv", "--extract", "BYNAME", "--replace"});
  }
};

// Each entry's master record (and detail record) as read by the read-only
// engine, handed to `visit` in extract order.
void ForEachEntry(
    Dos& dos, const std::string& file,
    const std::function<void(ReadOnlyEngine&, const Extract&, const ExtractEntry&)>& visit) {
  DatabaseValues values;
  values.databaseName = "CUSTOMER";
  ASSERT_EQ(ReadDefinition(dos, values), DefinitionStatus::Ok);
  const Result<Extract> x = ReadExtract(dos, file, values);
  ASSERT_TRUE(x) << x.problem();
  ReadOnlyEngine e(dos, values);
  ASSERT_EQ(e.Open(), OpenStatus::Opened);
  for (const ExtractEntry& entry : x.value().entries) {
    // The master record is read first, then the detail record under it, so `visit` finds the
    // fields of both. In a master extract `detail` is -1 and the second read is left out.
    e.ReadMaster(entry.master);
    if (entry.detail > 0) e.ReadDetailRecord(x.value().header.detailFile, entry.detail);
    visit(e, x.value(), entry);
  }
}

TEST_F(ExtractCommandTest, AMasterExtractHoldsWhatTheConditionSelectsInSortOrder) {
  // The name and the field are given in lower case: the name comes back as BYCITY, and city has to
  // be found as CITY.
  const ToolRun r = Tool(
      {"extract", db, "bycity", "--sort", "city", "--descending", "--where", "BALANCE > 1000"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("BYCITY.EXT and BYCITY.BRW"), std::string::npos) << r.out;

  const std::unique_ptr<Dos> d = dos();
  int selected = 0;
  // Strings compare by unsigned bytes, so this stands above any city that starts with a lower
  // byte, and the first entry passes the descending check.
  std::string previous = "\xff";
  ForEachEntry(*d, "B:BYCITY.EXT",
               [&](ReadOnlyEngine& e, const Extract&, const ExtractEntry& entry) {
                 EXPECT_EQ(entry.detail, -1);
                 EXPECT_GT(GetNumber(e.FieldBytes(11), 0), 1000);
                 std::string city(e.FieldBytes(5));
                 // Mode 3 is what RunExtract asks for without --fold-accents. Comparing the raw
                 // bytes instead could report a wrong order where upper and lower case differ.
                 ApplyCompareForm(city, 3);
                 EXPECT_LE(city, previous);
                 previous = city;
                 ++selected;
               });
  // Every master record with such a balance is there.
  DatabaseValues values;
  // The entries seen so far show that nothing wrong was selected; counting the matching records
  // over the whole master file, from record 1, shows that nothing was left out.
  values.databaseName = "CUSTOMER";
  ASSERT_EQ(ReadDefinition(*d, values), DefinitionStatus::Ok);
  ReadOnlyEngine e(*d, values);
  ASSERT_EQ(e.Open(), OpenStatus::Opened);
  int expected = 0;
  for (int m = 1; m <= values.definition.masterCount; ++m) {
    e.ReadMaster(static_cast<int16_t>(m));
    if (GetNumber(e.FieldBytes(11), 0) > 1000) ++expected;
  }
  // Without a match both counts would be 0 and the comparison below would prove nothing.
  EXPECT_GT(expected, 0);
  EXPECT_EQ(selected, expected);
  EXPECT_NE(r.out.find(std::to_string(expected) + " entries"), std::string::npos) << r.out;
}

TEST_F(ExtractCommandTest, ADetailExtractReadsDatesInTheConfiguredFormat) {
  // The database is named by its definition file here, and the same condition is given twice, by
  // the field's name and by its number 14, so both spellings have to reach one field.
  const ToolRun r = Tool({"extract", db + ".DEF", "ORDERS", "--sort", "ORDERDATE", "--where",
                          "ORDERDATE >= 2024-01-01", "--where", "14 >= 2024-01-01"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const std::unique_ptr<Dos> d = dos();
  int count = 0;
  std::string previous;
  ForEachEntry(*d, "B:ORDERS.EXT",
               [&](ReadOnlyEngine& e, const Extract& x, const ExtractEntry& entry) {
                 EXPECT_EQ(x.header.detailFile, 1);
                 ASSERT_GT(entry.detail, 0);
                 const std::string date(e.FieldBytes(14));  // ORDERDATE
                 // The condition's 2024-01-01 in stored form. Stored dates compare in date order
                 // as byte strings, which the check against `previous` relies on as well.
                 EXPECT_GE(date, std::string("\x7c\x01\x01", 3));
                 EXPECT_GE(date, previous);
                 previous = date;
                 ++count;
               });
  EXPECT_GT(count, 0);
}

// The extract checked here is made by the demo command in SetUp; no extract command is run.
TEST_F(ExtractCommandTest, TheDemoComesWithItsCustomersByName) {
  const std::unique_ptr<Dos> d = dos();
  std::string previous;
  int count = 0;
  ForEachEntry(*d, "B:BYNAME.EXT", [&](ReadOnlyEngine& e, const Extract& x, const ExtractEntry&) {
    EXPECT_EQ(x.header.sortField, 2);
    std::string name(e.FieldBytes(2));
    ApplyCompareForm(name, 3);
    EXPECT_GE(name, previous);
    previous = name;
    ++count;
  });
  const DatabaseDefinition def = LoadDefinition(*d, "B:CUSTOMER.DEF");
  // One entry per master record, so no condition narrows this extract.
  EXPECT_EQ(count, def.masterCount);
  const Result<ExtractHeader> header = ReadExtractHeader(*d, "B:BYNAME.EXT");
  ASSERT_TRUE(header);
  const Result<BrowseIndex> index = ReadBrowseIndex(*d, "B:BYNAME.BRW", header.value());
  ASSERT_TRUE(index) << index.problem();
  // Whole groups of 128 count: 320 entries give 320 / 128 = 2, and the remaining 64 add nothing.
  EXPECT_EQ(index.value().size(), def.masterCount / 128);
}

TEST_F(ExtractCommandTest, BadArgumentsExitTwoAndAnUnusableDatabaseOne) {
  // Each case pairs its arguments with a piece of the expected message, so a refusal for another
  // reason fails. NINECHARS is one character over the limit of 8, NOTE lies in a detail file while
  // NAME is a master field, and 24-12-2026 is a date in the default format but not in the
  // configured one.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"extract", db, "X"}, kExitUsage, "give the field to sort on with --sort"},
      {{"extract", db, "X", "--sort"}, kExitUsage, "--sort needs a value"},
      {{"extract", db, "--sort", "NAME"}, kExitUsage, "give a database and the name"},
      {{"extract", db, "X", "--sort", "NAME", "--up"}, kExitUsage, "unknown option --up"},
      {{"extract", db, "NINECHARS", "--sort", "NAME"}, kExitUsage, "is no extract name"},
      {{"extract", db, "X", "--sort", "NOPE"},
       kExitUsage,
       "--sort: there is no field named \"NOPE\""},
      {{"extract", db, "X", "--sort", "99"}, kExitUsage, "there is no field 99"},
      {{"extract", db, "X", "--sort", "NAME", "--where", "NOTE = a"},
       kExitUsage,
       "a condition on NOTE (detail file 2)"},
      {{"extract", db, "X", "--sort", "NAME", "--where", "BALANCE starts 1"},
       kExitUsage,
       "\"starts\" applies to text fields only"},
      {{"extract", db, "X", "--sort", "NAME", "--where", "SINCE = 24-12-2026"},
       kExitUsage,
       "write it as YYYY-MM-DD"},
      {{"extract", db, "X", "--sort", "NAME", "--where", "NAME"}, kExitUsage, "no operator"},
      {{"extract", dir + "/demo/NONE", "X", "--sort", "1"},
       kExitFailure,
       "there is no such database"},
  };
  for (const auto& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for the prefix.
    EXPECT_EQ(r.err.rfind("vkotool extract: ", 0), 0u) << r.err;
  }
  // One check after the loop is enough, as the cases on the demo database share the name X.
  EXPECT_FALSE(fs::exists(dir + "/demo/X.EXT"));
}

TEST_F(ExtractCommandTest, ADatabaseInUseOrMarkedIsRefused) {
  {
    const std::unique_ptr<Dos> other = dos();
    // Held until the end of the block, so the tool meets a locked database. It must be gone before
    // the next part, or the answer would again be "in use" and not "marked".
    const std::unique_ptr<FileLock> held = other->LockDatabase("B:CUSTOMER");
    const ToolRun r = Tool({"extract", db, "X", "--sort", "NAME"});
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_NE(r.err.find("is in use by another program"), std::string::npos) << r.err;
  }
  {
    // Opened for reading and writing, which keeps the contents, so one byte of the definition is
    // overwritten. The end of the block closes the stream and gets the byte to the file before the
    // tool reads it.
    std::fstream def(db + ".DEF", std::ios::in | std::ios::out | std::ios::binary);
    def.seekp(kDefModifiedFlag);
    def.put('1');
  }
  const ToolRun r = Tool({"extract", db, "X", "--sort", "NAME"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("is marked in use"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("vkotool recover"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir + "/demo/X.EXT"));
}

TEST_F(ExtractCommandTest, AnExtractMadeBeforeADeleteAndAnAddIsRefusedUntilMadeAgain) {
  // One record less and one more leave the count the same, so comparing the number of entries with
  // the number of records could not reveal the change.
  DeleteBraunAddOne();
  const ToolRun refused = ExportByName();
  EXPECT_EQ(refused.status, kExitFailure);
  EXPECT_NE(refused.err.find("the extract BYNAME is out of date: records were deleted or added "
                             "since it was made"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("vkotool extract " + db + " BYNAME --again"), std::string::npos)
      << refused.err;
  // The refusal has to come before the output is created.
  EXPECT_FALSE(fs::exists(dir + "/x.csv"));

  const ToolRun again = Tool({"extract", db, "BYNAME", "--again"});
  ASSERT_EQ(again.status, kExitOk) << again.err;
  EXPECT_NE(again.out.find("320 entries"), std::string::npos) << again.out;
  const ToolRun exported = ExportByName();
  ASSERT_EQ(exported.status, kExitOk) << exported.err;
  const std::string csv = testing::ReadFile(dir + "/x.csv");
  EXPECT_EQ(csv.find("Braun, Ingrid"), std::string::npos);
  // The new customer among the M's, between the names around it.
  std::vector<std::string> names;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    // Finds the first quote that follows a comma and takes the text up to the next quote.
    // Splitting at commas would not do, since the names hold one: ,"Mahler, Jon" gives Mahler,
    // Jon.
    const size_t start = line.find(",\"") + 2;
    names.push_back(line.substr(start, line.find('"', start) - start));
  }
  ASSERT_EQ(names.size(), 320u);
  const auto added = std::find(names.begin(), names.end(), "Mahler, Jon");
  ASSERT_NE(added, names.end());
  // The neighbours in the file are compared, which shows that the new record, last in the master
  // file, went to its place in the sort order.
  EXPECT_LT(added[-1], "Mahler, Jon");
  EXPECT_GT(added[1], "Mahler, Jon");
}

TEST_F(ExtractCommandTest, WhatMattersToAnExtractDecidesWhetherItIsOutOfDate) {
  // The kept selection, or none (another program's extract: stamp bytes 0).
  const auto zeroStamp = [&] {
    std::string bytes = testing::ReadFile(dir + "/demo/BYNAME.EXT");
    // Overwrites bytes in place, so the file keeps its length and its entries; removing the
    // selection as well leaves nothing that tells what the extract was made from.
    for (int i : {8, 9, 10, 14, 15}) bytes[static_cast<size_t>(i)] = '\0';
    testing::WriteFile(dir + "/demo/BYNAME.EXT", bytes);
    fs::remove(dir + "/demo/BYNAME.SEL");
  };
  // The extract is sorted on the name, so a changed name makes it stale and a changed balance does
  // not. Both changes are tried with the stamp and without it, where the engine has to judge by
  // other means.
  const struct {
    const char* what;
    bool otherProgram;
    std::function<void(Engine&)> change;
    bool outOfDate;
  } cases[] = {
      {"a name changed out of its place", false,
       [](Engine& e) {
         e.FindByKey("100027");
         e.ReadMaster(e.masterRecord());
         e.SetFieldBytes(2, "Zander, Ingrid");
         e.WriteMaster();
       },
       true},
      {"the same by another program", true,
       [](Engine& e) {
         e.FindByKey("100027");
         e.ReadMaster(e.masterRecord());
         e.SetFieldBytes(2, "Zander, Ingrid");
         e.WriteMaster();
       },
       true},
      {"a balance changed", false,
       [](Engine& e) {
         e.FindByKey("100027");
         e.ReadMaster(e.masterRecord());
         e.SetFieldNumber(11, 12.5);
         e.WriteMaster();
       },
       false},
      {"nothing changed, another program's extract", true, [](Engine&) {}, false},
      {"the same by another program, a balance changed", true,
       [](Engine& e) {
         e.FindByKey("100027");
         e.ReadMaster(e.masterRecord());
         e.SetFieldNumber(11, 12.5);
         e.WriteMaster();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts again from a new demo for each case; otherwise Braun would still be Zander in the
    // cases that follow and the extract would be stale from the start.
    fs::remove_all(dir + "/demo");
    ASSERT_EQ(Tool({"demo", dir + "/demo"}).status, kExitOk);
    // Before the change, since the extract is meant to be there already when the records change.
    if (c.otherProgram) zeroStamp();
    Change(c.change);
    const ToolRun r = ExportByName();
    EXPECT_EQ(r.status, c.outOfDate ? kExitFailure : kExitOk) << r.err;
    EXPECT_EQ(r.err.find("out of date") != std::string::npos, c.outOfDate) << r.err;
    if (c.outOfDate && c.otherProgram) {
      // With no selection kept, --again would fail, so the advice has to spell out the sort field.
      EXPECT_NE(r.err.find("no kept selection; make it again with\n  vkotool extract " + db +
                           " BYNAME --sort NAME"),
                std::string::npos)
          << r.err;
    }
  }
}

TEST_F(ExtractCommandTest, AgainMakesTheSameBytesFromTheKeptSelection) {
  const ToolRun first =
      Tool({"extract", db, "RICH", "--sort", "CITY", "--descending", "--fold-accents", "--where",
            "BALANCE > 1000", "--where", "NAME starts M"});
  ASSERT_EQ(first.status, kExitOk) << first.err;
  const std::string ext = testing::ReadFile(dir + "/demo/RICH.EXT");
  const std::string brw = testing::ReadFile(dir + "/demo/RICH.BRW");
  const std::string kept = testing::ReadFile(dir + "/demo/RICH.SEL");
  // The first line takes 17 characters and its line end 1, so "layout " ends at 25. What follows
  // it on that line is not compared: the search from 18 finds the end of the layout line, and the
  // rest is checked in full.
  EXPECT_EQ(kept.substr(0, 25), "database CUSTOMER\nlayout ");
  EXPECT_EQ(kept.substr(kept.find('\n', 18)),
            "\nsort 5\norder descending\ncompare 2\ndates 2\nwhere 11 > 1000\nwhere 2 starts M\n");
  // The index and the selection stay, and the next run has no --replace, so it also shows that
  // --again writes over files that are there.
  fs::remove(dir + "/demo/RICH.EXT");
  // Lower case on purpose: OpenTarget raises the name, so the kept RICH.SEL is found.
  const ToolRun again = Tool({"extract", db, "rich", "--again"});
  ASSERT_EQ(again.status, kExitOk) << again.err;
  EXPECT_EQ(again.out, first.out);
  EXPECT_EQ(testing::ReadFile(dir + "/demo/RICH.EXT"), ext);
  EXPECT_EQ(testing::ReadFile(dir + "/demo/RICH.BRW"), brw);

  // NONE is a valid name without a selection, hence a failure with status 1; mixing --again with
  // --sort, below, is a mistake in the command line and gives 2.
  const ToolRun none = Tool({"extract", db, "NONE", "--again"});
  EXPECT_EQ(none.status, kExitFailure);
  EXPECT_NE(none.err.find("NONE has no kept selection"), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("vkotool extract " + db + " NONE --sort FIELD"), std::string::npos)
      << none.err;
  const ToolRun mixed = Tool({"extract", db, "RICH", "--again", "--sort", "NAME"});
  EXPECT_EQ(mixed.status, kExitUsage);
  EXPECT_NE(mixed.err.find("--sort does not go with --again"), std::string::npos) << mixed.err;
}

}  // namespace
}  // namespace vko
