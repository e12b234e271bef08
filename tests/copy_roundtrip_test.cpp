// A database exported by vkotool export (the link module's job) and copied
// back by vkotool import into an empty database of the same structure holds
// what the original holds: every value, the details in their chains.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/definition.h"
#include "engine/engine.h"
#include "tests/process_runner.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_test_support.h"
#include "values/dates.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/value_codec.h"

namespace vko {
namespace {

using testing::Tool;
using testing::WriteFile;

// RT: KEY (C 6), NAME (C 12), AMOUNT (2), SINCE (D); detail file 1 ORDERS in
// the chain order `order` (ascending by ODATE, or entry order), with ODATE
// (D), ITEM (C 8) and QTY (0).
std::string Description(char order) {
  return "database RT\ntitle Round trip\nfield KEY C 6\nfield NAME C 12\nfield AMOUNT 2 10\n"
         "field SINCE D\ndetail " +
         std::string(1, order) + "\nfield ODATE D\nfield ITEM C 8\nfield QTY 0 5\n";
}
constexpr const char* kColumns[] = {"KEY", "NAME", "AMOUNT", "SINCE", "ODATE", "ITEM", "QTY"};

std::string Number(double v) { return *EncodeMbf(v); }

std::string Shown(double value, int decimals) {
  std::string text = NumberText(value, decimals);
  return text[0] == ' ' ? text.substr(1) : text;
}

std::string Date(std::string_view stored) {
  const DateParts d = UnpackDate(stored);
  return d.year == 0 ? ""
                     : std::to_string(d.year + 1900) + "-" + std::to_string(d.month) + "-" +
                           std::to_string(d.day);
}

DatabaseValues Open(Dos& dos) {
  DatabaseValues db;
  db.databaseName = "RT";
  db.definition = LoadDefinition(dos, "B:RT.DEF");
  return db;
}

// Fills the empty RT in `dir` through the engine.
void Fill(const std::string& dir) {
  const std::unique_ptr<Dos> dos = OpenDirectory(dir, false);
  DatabaseValues db = Open(*dos);
  Engine e(*dos, db);
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  e.SelectDetailFile(1);
  const struct {
    const char *key, *name;
    double amount;
    std::string since;
    std::vector<std::tuple<std::string, const char*, double>> orders;
  } entries[] = {
      {"K3", "Carl, Jr", 1000, PackDate(99, 12, 31), {{PackDate(123, 7, 8), "Pen", 12}}},
      {"K1",
       "Anna O'Neil",
       12.5,
       PackDate(120, 3, 4),
       {{PackDate(122, 5, 6), "Desk", 1}, {PackDate(121, 1, 2), "Chair", 3}}},
      {"K2", "Bert", -7.25, EmptyDate(), {}},
  };
  for (const auto& m : entries) {
    e.FindByKey(m.key);
    e.SetFieldBytes(1, m.key);
    e.SetFieldBytes(2, m.name);
    e.SetFieldBytes(3, Number(m.amount));
    e.SetFieldBytes(4, m.since);
    e.AddMaster();
    for (const auto& [date, item, qty] : m.orders) {
      e.PrepareDetail(date);
      e.SetFieldBytes(5, date);
      e.SetFieldBytes(6, item);
      e.SetFieldBytes(7, Number(qty));
      e.LinkDetail();
    }
  }
  e.CloseDatabase();
}

// Each master in key order as "KEY|NAME|AMOUNT|SINCE", then its orders.
std::vector<std::string> Values(const std::string& dir) {
  const std::unique_ptr<Dos> dos = OpenDirectory(dir, false);
  DatabaseValues db = Open(*dos);
  Engine e(*dos, db);
  e.OpenDatabase();
  e.SelectDetailFile(1);
  std::vector<std::string> out;
  for (KeyPosition at = e.FirstKey(); !at.atEnd && at.found; at = e.NextKey()) {
    e.ReadMaster(at.record);
    out.push_back(std::string(TrimRight(e.FieldBytes(1))) + "|" +
                  std::string(TrimRight(e.FieldBytes(2))) + "|" + Shown(e.FieldNumber(3), 2) + "|" +
                  Date(e.FieldBytes(4)));
    for (e.FirstDetail(); e.detail().valid(); e.NextDetail()) {
      out.push_back("  " + Date(e.FieldBytes(5)) + "|" + std::string(TrimRight(e.FieldBytes(6))) +
                    "|" + Shown(e.FieldNumber(7), 0));
    }
  }
  e.CloseDatabase();
  return out;
}

class CopyRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(scratch / "vko.conf", "date_format = 5\n");
    setenv("VKO_CONFIG", (scratch / "vko.conf").c_str(), 1);
    MakeOriginal('A');
  }
  void MakeOriginal(char order) {
    std::filesystem::remove_all(scratch / "original");
    WriteFile(scratch / "rt.txt", Description(order));
    ASSERT_EQ(Tool({"create", scratch / "rt.txt", scratch / "original"}).status, kExitOk);
    Fill(scratch / "original");
  }
  void TearDown() override { unsetenv("VKO_CONFIG"); }

  // Exports the original in `format` and imports the file into a new RT;
  // returns the new database's directory.
  std::string ExportAndImport(int format, const std::vector<std::string>& importOptions = {}) {
    const std::string original = scratch / "original";
    const std::string name = "F" + std::to_string(format);
    std::vector<std::string> link = {
        "link", original + "/RT", name, "--format", std::to_string(format), "--detail", "1"};
    link.insert(link.end(), std::begin(kColumns), std::end(kColumns));
    EXPECT_EQ(Tool(link).status, kExitOk);
    const std::string file = scratch / (name + ".exported");
    const testing::ToolRun exported =
        Tool({"export", original + "/RT", name, "--output", file, "--key-order"});
    EXPECT_EQ(exported.status, kExitOk) << exported.err;
    const std::string copy = scratch / name;
    EXPECT_EQ(Tool({"create", scratch / "rt.txt", copy}).status, kExitOk);
    WriteFile(copy + "/RT.CPY",
              "RT," + std::to_string(format) + ",1,1,2,1,2,5,7,1,=,2,=,3,=,4,=,5,=,6,=,7,=\r\n");
    std::vector<std::string> import = {"import", copy + "/RT", "RT", file};
    import.insert(import.end(), importOptions.begin(), importOptions.end());
    const testing::ToolRun imported = Tool(import);
    EXPECT_EQ(imported.status, kExitOk) << imported.err << imported.out;
    const testing::ToolRun check = Tool({"check", copy + "/RT"});
    EXPECT_EQ(check.status, kExitOk) << check.out << check.err;
    return copy;
  }

  testing::TempDir scratch;
};

TEST_F(CopyRoundTrip, DelimitedAndSylkExportsComeBackWhole) {
  const std::vector<std::string> original = Values(scratch / "original");
  ASSERT_EQ(original.size(), 6u);
  for (const int format : {1, 4}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(Values(ExportAndImport(format)), original);
  }
}

// A text holding double quotes and a comma: the delimited export doubles
// the quotes and the import reads each pair back as one.
TEST_F(CopyRoundTrip, ATextHoldingQuotesComesBackFromADelimitedExport) {
  {
    const std::unique_ptr<Dos> dos = OpenDirectory(scratch / "original", false);
    DatabaseValues db = Open(*dos);
    Engine e(*dos, db);
    ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
    const KeyPosition at = e.FindByKey("K2");
    ASSERT_TRUE(at.found);
    e.ReadMaster(at.record);
    e.SetFieldBytes(2, "\"B\", \"\"x");
    e.WriteMaster();
    e.CloseDatabase();
  }
  const std::vector<std::string> original = Values(scratch / "original");
  ASSERT_EQ(original[3], "K2|\"B\", \"\"x|-7.25|");
  EXPECT_EQ(Values(ExportAndImport(1)), original);
}

// Accented letters travel in each format's own character set (UTF-8 for
// CSV and SYLK, WINDOWS-1252 for DIF) when the import is told it.
TEST_F(CopyRoundTrip, AccentsComeBackThroughTheFormatsOwnCharacterSet) {
  {
    const std::unique_ptr<Dos> dos = OpenDirectory(scratch / "original", false);
    DatabaseValues db = Open(*dos);
    Engine e(*dos, db);
    ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
    const KeyPosition at = e.FindByKey("K2");
    ASSERT_TRUE(at.found);
    e.ReadMaster(at.record);
    e.SetFieldBytes(2, "Zo\x89 Caf\x82");
    e.WriteMaster();
    e.CloseDatabase();
  }
  const std::vector<std::string> original = Values(scratch / "original");
  for (const auto& [format, charset] : {std::pair{1, "UTF-8"}, {4, "UTF-8"}}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(Values(ExportAndImport(format, {"--charset", charset})), original);
  }
  std::vector<std::string> dif = original;
  dif.push_back("KEY|NAME|0.00|");  // the heading tuple (see the DIF test below)
  EXPECT_EQ(Values(ExportAndImport(5, {"--charset", "WINDOWS-1252"})), dif);
}

// An entry-order chain lists its newest record first; the import puts each
// record it reads behind the last, so the chain keeps the order it had.
TEST_F(CopyRoundTrip, AnEntryOrderChainComesBackInItsOrder) {
  MakeOriginal('E');
  const std::vector<std::string> original = Values(scratch / "original");
  ASSERT_EQ(original.size(), 6u);
  ASSERT_EQ(original[1], "  2021-1-2|Chair|3");  // entered after Desk, so first
  for (const int format : {1, 4}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(Values(ExportAndImport(format)), original);
  }
}

// The three heading tuples of a DIF export arrive as records: the first, of
// the column headings, as a master keyed by the first heading (its headings
// of number and date columns are no values and are not taken, so its detail,
// keyed by a date, is not added); the two of empty strings have no key and
// are left out.
TEST_F(CopyRoundTrip, ADifExportComesBackWithItsHeadingsAsARecord) {
  std::vector<std::string> expected = Values(scratch / "original");
  expected.insert(expected.end(), {"KEY|NAME|0.00|"});  // after K3
  EXPECT_EQ(Values(ExportAndImport(5)), expected);
}

}  // namespace
}  // namespace vko
