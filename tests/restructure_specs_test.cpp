// The demo database restructured, then every specification it ships with
// used as a user would: each is right for the new layout, or refused with a
// message naming the file and what changed.
#include <gtest/gtest.h>

#include <map>

#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/extract.h"
#include "jobs/export/link_spec.h"
#include "jobs/import/copy_spec.h"
#include "jobs/mask/mask.h"
#include "jobs/restructure/restructure.h"
#include "tests/support/database_builder.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_test_support.h"

namespace vko {
namespace {

using namespace restructure;
using testing::ReadFile;
using testing::Tool;

const std::string kDrive(kToolDrive);

// The definition pads names with dots, so "EMAIL..........." comes back as "EMAIL". Field numbers
// index `fields` directly.
std::string FieldName(const DatabaseDefinition& def, int f) {
  std::string name = def.fields[static_cast<size_t>(f)].name;
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

// Keeps the order given, so a comparison also checks the order of columns. Number 0 means no field
// and becomes "-".
std::vector<std::string> Names(const DatabaseDefinition& def, const std::vector<int>& fields) {
  std::vector<std::string> names;
  for (const int f : fields) names.push_back(f == 0 ? "-" : FieldName(def, f));
  return names;
}

// A fresh demo database in its own directory, with its definition held in `db`. Change reloads
// that definition, so references to it and FieldNamed follow the new layout.
struct Demo {
  testing::TempDir dir;
  std::unique_ptr<Dos> dos;
  DatabaseValues db;

  Demo() {
    // The default screen of 80 x 25, whatever the user's configuration says.
    testing::WriteFile(dir / "vko.conf", "");
    // Replaces a value the user may have set, and holds for the whole process until the next Demo
    // sets its own.
    setenv("VKO_CONFIG", (dir / "vko.conf").c_str(), 1);
    const testing::ToolRun made = Tool({"demo", dir.path()});
    EXPECT_EQ(made.status, 0) << made.err;
    dos = OpenDirectory(dir.path(), false);
    db.dataDrive = kDrive;
    db.databaseName = "CUSTOMER";
    db.definition = LoadDefinition(*dos, kDrive + "CUSTOMER.DEF");
  }
  // The database's path without an extension, the form in which the tests name it to the tool's
  // commands.
  std::string Base() const { return dir / "CUSTOMER"; }

  // Saves the change `edit` makes to the master record's fields.
  template <typename Edit>
  SpecUpdate Change(Edit edit) {
    WorkingDefinition w = StartWorking(db.definition);
    SelectFile(w, 0);
    // db.definition still has the old layout here, so FieldNamed called inside `edit` gives
    // numbers from before the change, whatever `edit` has already done to `w`.
    edit(w);
    const Restructure plan = PlanOf(db.definition, w, std::string("\x7E\x01\x05", 3));
    // Keeps the report of what happened to the specifications. If none is made, the caller gets
    // empty lists and its searches for messages fail.
    struct : RestructureObserver {
      void SpecsBroughtAlong(const SpecUpdate& s) override { specs = s; }
      SpecUpdate specs;
    } recorder;
    const Status done = RunRestructure(*dos, kDrive, "CUSTOMER", 'B', plan, &recorder);
    // EXPECT, because gtest's ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(done) << done.problem();
    // Without this the callers would go on with field numbers of the old layout.
    db.definition = LoadDefinition(*dos, kDrive + "CUSTOMER.DEF");
    return recorder.specs;
  }

  // Numbers start at 1, so 0 says that the layout has no such field; the tests also use this to
  // see that a field is gone.
  int FieldNamed(const std::string& name) const {
    for (int f = 1; f <= db.definition.fieldCount; ++f) {
      if (FieldName(db.definition, f) == name) return f;
    }
    return 0;
  }
};

// One text to search for a message wherever it stands in the list. The line ends keep a search
// from matching across two messages.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(RestructureSpecs, DeletingNameBringsEveryShippedSpecificationAlongOrRefusesIt) {
  Demo demo;
  const DatabaseDefinition before = demo.db.definition;
  // A failed ASSERT leaves only the lambda; Change still goes on with the restructure.
  const SpecUpdate specs = demo.Change(
      [&](WorkingDefinition& w) { ASSERT_TRUE(RemoveField(w, demo.FieldNamed("NAME"))); });
  const DatabaseDefinition& def = demo.db.definition;
  ASSERT_EQ(demo.FieldNamed("NAME"), 0);

  // Each link writes the fields it wrote before, NAME's column left out.
  const std::map<std::string, std::vector<std::string>> links = {
      {"CUSTCSV", {"CUSTNO", "CITY", "COUNTRY", "SINCE", "BALANCE"}},
      {"ORDERS", {"CUSTNO", "ORDERDATE", "ITEM", "QUANTITY", "AMOUNT"}},
      {"CUSTSYLK", {"CUSTNO", "CITY", "CREDIT", "BALANCE"}},
      {"CUSTLIST", {"CUSTNO", "CITY", "BALANCE"}},
      {"CUSTTBL", {"CUSTNO", "CITY"}},
  };
  for (const auto& [name, fields] : links) {
    SCOPED_TRACE(name);
    const Result<exporting::LinkSpec> link =
        exporting::ReadLinkSpec(*demo.dos, kDrive + name + ".LNK", def);
    ASSERT_TRUE(link) << link.problem();
    std::vector<int> codes;
    for (const auto& c : link.value().columns) {
      // Only codes above 0 are taken as field numbers; other columns stay out of the comparison.
      if (c.code > 0) codes.push_back(c.code);
    }
    EXPECT_EQ(Names(def, codes), fields);
    EXPECT_NE(Joined(specs.updated).find(name + ".LNK: the columns removed: NAME"),
              std::string::npos)
        << Joined(specs.updated);
  }
  // The export writes the first customer's city where the city was, not
  // its street.
  const std::string csv = demo.dir / "x.csv";
  const testing::ToolRun exported = Tool({"export", demo.Base(), "CUSTCSV", "--output", csv});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string rows = ReadFile(csv);
  DatabaseValues& db = demo.db;
  std::string city, street;
  testing::WithDatabase(*demo.dos, "CUSTOMER", [&](Engine& e) {
    // The check relies on record 1 being the first row of the export, with no heading line before
    // it. Both fields must be filled in for that customer, as a search for an empty text always
    // succeeds. Their trailing blanks are cut off below so that padding doesn't decide the match.
    e.ReadMaster(1);
    city = std::string(e.FieldBytes(demo.FieldNamed("CITY")));
    street = std::string(e.FieldBytes(demo.FieldNamed("STREET")));
  });
  while (!city.empty() && city.back() == ' ') city.pop_back();
  while (!street.empty() && street.back() == ' ') street.pop_back();
  const std::string firstRow = rows.substr(0, rows.find('\n'));
  EXPECT_NE(firstRow.find(city), std::string::npos) << firstRow;
  EXPECT_EQ(firstRow.find(street), std::string::npos) << firstRow;

  // The mask shows CITY where it showed CITY, and nothing where NAME was.
  {
    const auto in = demo.dos->OpenInput(kDrive + "CUSTOMER.MSK");
    // 25 rows by 80 columns is the default screen that Demo's empty configuration gives. The head
    // is read first, and the body then goes on in the same stream.
    const Result<mask::MaskHead> head = mask::ReadMaskHead(*in, 25, 80, "CUSTOMER");
    ASSERT_TRUE(head && head.value().fit == mask::MaskHead::kFits);
    mask::Mask m;
    const Status read = mask::ReadMaskBody(*in, head.value(), def, m);
    ASSERT_TRUE(read) << read.problem();
    // Placements are indexed by the new number: with field 2 deleted, the old field 5 is number 4,
    // but its row on the screen stays 5.
    EXPECT_EQ(m.placements[demo.FieldNamed("CITY")].row, 5);  // row 5 before: field 5 on row 5
  }

  // The copy specification still imports: NAME's column read and ignored.
  Result<importing::CopySpec> copy = importing::LoadCopySpec(*demo.dos, kDrive + "NEWORDER.CPY");
  ASSERT_TRUE(copy) << copy.problem();
  std::vector<int> targets;
  // The second column has to stay, with target 0, because the data file still holds the names
  // there. If it were dropped, CITY would be filled from the name column and each later field from
  // the column before its own.
  for (const auto& c : copy.value().columns) targets.push_back(c.target);
  EXPECT_EQ(Names(def, targets),
            (std::vector<std::string>{"CUSTNO", "-", "CITY", "BALANCE", "ORDERDATE", "ITEM",
                                      "QUANTITY", "AMOUNT"}));
  const testing::ToolRun imported =
      Tool({"import", demo.Base(), "NEWORDER", demo.dir / "NEWORDER.MRG"});
  EXPECT_EQ(imported.status, 0) << imported.err << imported.out;

  // BYNAME was sorted on NAME: browse and export refuse it, saying why.
  const Result<Extract> byname = ReadExtract(*demo.dos, kDrive + "BYNAME.EXT", db);
  ASSERT_FALSE(byname);
  EXPECT_NE(byname.problem().find("BYNAME.EXT was made for another layout of the database: it "
                                  "was sorted on field 2"),
            std::string::npos)
      << byname.problem();
  // The output file exists from the export above, hence --replace; the message is checked as well
  // as the status, so that a refusal for some other reason doesn't pass.
  const testing::ToolRun refused =
      Tool({"export", demo.Base(), "CUSTCSV", "--output", csv, "--extract", "BYNAME", "--replace"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("BYNAME.EXT was made for another layout"), std::string::npos)
      << refused.err;
  // A sort order can't be carried over once its field is gone, so the extract is reported as left
  // behind and not as updated.
  EXPECT_NE(Joined(specs.leftBehind).find("BYNAME.EXT: sorted on NAME, which was deleted"),
            std::string::npos)
      << Joined(specs.leftBehind);
  // Seven fits the five links, the mask and the copy specification checked above. Another
  // specification in the demo database that used NAME would change this count.
  EXPECT_EQ(specs.updated.size(), 7u) << Joined(specs.updated);
  (void)before;
}

TEST(RestructureSpecs, DeletingFactorAndAddingEmailKeepsTheMaskAndANotBroughtMaskSaysSo) {
  Demo demo;
  // Read before the change, since the restructure rewrites the mask.
  const std::string oldMask = ReadFile(demo.dir / "CUSTOMER.MSK");
  const SpecUpdate specs = demo.Change([&](WorkingDefinition& w) {
    ASSERT_TRUE(RemoveField(w, demo.FieldNamed("FACTOR")));
    ASSERT_TRUE(InsertField(w, "EMAIL...........", 'C', 30));
  });
  const DatabaseDefinition& def = demo.db.definition;
  // Opens the file afresh on each call, so it reads whichever mask is on disk at that moment. The
  // head is expected to fit even for the old mask: a change of layout shows only when the body is
  // read against `def`.
  const auto readMask = [&](mask::Mask& m) {
    const auto in = demo.dos->OpenInput(kDrive + "CUSTOMER.MSK");
    const Result<mask::MaskHead> head = mask::ReadMaskHead(*in, 25, 80, "CUSTOMER");
    EXPECT_TRUE(head && head.value().fit == mask::MaskHead::kFits);
    return mask::ReadMaskBody(*in, head.value(), def, m);
  };
  mask::Mask brought;
  const Status read = readMask(brought);
  ASSERT_TRUE(read) << read.problem();
  // Bringing a mask along gives a new field no placement; only the newly written mask at the end
  // of this test shows EMAIL.
  EXPECT_FALSE(brought.placements[demo.FieldNamed("EMAIL")].placed());
  EXPECT_NE(Joined(specs.updated).find("CUSTOMER.MSK: the placements removed: FACTOR"),
            std::string::npos)
      << Joined(specs.updated);

  // The mask as it was, made for the old layout: refused, naming the change.
  testing::WriteFile(demo.dir / "CUSTOMER.MSK", oldMask);
  mask::Mask stale;
  const Status refused = readMask(stale);
  ASSERT_FALSE(refused);
  // One field went and one came, so the number of fields is unchanged and the difference has to be
  // found in a field's type.
  EXPECT_EQ(stale.otherLayout, "field 13 is now text");
  EXPECT_EQ(refused.problem(), "made for another layout of the database (field 13 is now text)");

  // vkotool mask --replace writes a new one, keeping the old as CUSTOMER.MS$.
  const testing::ToolRun without = Tool({"mask", demo.Base(), "CUSTOMER"});
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.err.find("--replace"), std::string::npos) << without.err;
  const testing::ToolRun replaced = Tool({"mask", demo.Base(), "CUSTOMER", "--replace"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(replaced.out.find("kept the old mask as " + demo.dir.path() + "/CUSTOMER.MS$"),
            std::string::npos)
      << replaced.out;
  // The mask replaced is the old one put back above, so the kept copy must match it byte for byte.
  EXPECT_EQ(ReadFile(demo.dir / "CUSTOMER.MS$"), oldMask);
  mask::Mask fresh;
  const Status ok = readMask(fresh);
  EXPECT_TRUE(ok) << ok.problem();
  EXPECT_TRUE(fresh.placements[demo.FieldNamed("EMAIL")].placed());
}

TEST(RestructureSpecs, AKeptSelectionFollowsItsFieldsAndMakesTheExtractAgain) {
  Demo demo;
  // Besides the extract, this leaves the selection in BYCITY.SEL, which --again reads in place of
  // --sort and --where.
  const testing::ToolRun made =
      Tool({"extract", demo.Base(), "BYCITY", "--sort", "CITY", "--where", "BALANCE > 1000"});
  ASSERT_EQ(made.status, 0) << made.err;
  const SpecUpdate specs = demo.Change(
      [&](WorkingDefinition& w) { ASSERT_TRUE(RemoveField(w, demo.FieldNamed("STREET"))); });
  // The selection doesn't use STREET, so deleting that field only shifts the numbers of the fields
  // it does use.
  EXPECT_NE(Joined(specs.updated).find("BYCITY.SEL: field numbers moved"), std::string::npos)
      << Joined(specs.updated);

  // Made again from the kept selection, the extract is the one the same
  // selection typed afresh gives on the new layout.
  const testing::ToolRun again = Tool({"extract", demo.Base(), "BYCITY", "--again"});
  ASSERT_EQ(again.status, 0) << again.err;
  const testing::ToolRun fresh =
      Tool({"extract", demo.Base(), "FRESH", "--sort", "CITY", "--where", "BALANCE > 1000"});
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  // If BYCITY.SEL still had an old number, the extract would be sorted or selected on a
  // neighbouring field and the bytes would differ.
  EXPECT_EQ(ReadFile(demo.dir / "BYCITY.EXT"), ReadFile(demo.dir / "FRESH.EXT"));
  EXPECT_EQ(ReadFile(demo.dir / "BYCITY.BRW"), ReadFile(demo.dir / "FRESH.BRW"));

  // A selection on a field the change deletes is left for the old layout.
  const SpecUpdate gone = demo.Change(
      [&](WorkingDefinition& w) { ASSERT_TRUE(RemoveField(w, demo.FieldNamed("BALANCE"))); });
  EXPECT_NE(Joined(gone.leftBehind).find("BYCITY.SEL: selecting on BALANCE, which was deleted"),
            std::string::npos)
      << Joined(gone.leftBehind);
  // CITY is still there to sort on, but without BALANCE the condition can't be applied, and the
  // tool must refuse rather than extract every record.
  const testing::ToolRun refused = Tool({"extract", demo.Base(), "BYCITY", "--again"});
  EXPECT_EQ(refused.status, 1);
}

}  // namespace
}  // namespace vko
