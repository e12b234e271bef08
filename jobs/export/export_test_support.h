// Test support for the export: the database SALES on an in-memory Dos
// and an export of it through a link given as the text of its file.
//
// SALES ("Sales of the year"), records added BERT first, so that file order
// (BERT, ANNA) differs from key order (ANNA, BERT):
//   master     1 KEY C 4   2 CUSTOMER NAME C 10   3 AMOUNT 2 8   4 SINCE D 8
//   detail 1 A 5 ITEM C 3  6 QTY 0 4
//   BERT  "Bert & Co"  7.00  no date        no detail records
//   ANNA  "Anna Berg"  12.50 01-03-2020     AXE 2, BOW 1
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/export/export_job.h"
#include "jobs/export/link_spec.h"
#include "platform/memory_dos.h"
#include "platform/text_file.h"
#include "tests/support/database_setup.h"
#include "values/database_ref.h"
#include "values/dates.h"
#include "values/mbf.h"

namespace vko::exporting::testing {

inline std::string Number(double v) { return *EncodeMbf(v); }

// The database with the one setting of a common block the export reads.
struct SalesDatabase : DatabaseValues {
  int dateFormat = 0;
};

// Without `records` the database is left empty.
inline SalesDatabase MakeSales(Dos& dos, bool records = true) {
  SalesDatabase common;
  common.dataDrive = "B:";
  common.databaseName = "SALES";
  common.todayDate = PackDate(126, 12, 22);
  common.dateFormat = 5;
  DatabaseDefinition& def = common.definition;
  def.defName = "SALES   ";
  def.databaseTitle = "Sales of the year";
  def.databaseTitle.resize(30, ' ');
  def.createdDate = def.changedDate = common.todayDate;
  def.password = "        ";
  vko::testing::DefineDatabase(dos, common,
                               {{0, 4, 'C', "KEY"},
                                {0, 10, 'C', "CUSTOMER NAME"},
                                {0, 8, '2', "AMOUNT"},
                                {0, 8, 'D', "SINCE"},
                                {1, 3, 'C', "ITEM"},
                                {1, 4, '0', "QTY"}},
                               "A", '.');
  if (!records) return common;
  vko::testing::AddRecords(dos, common,
                           {{{"BERT", "Bert & Co ", Number(7), EmptyDate()}, {}},
                            {{"ANNA", "Anna Berg ", Number(12.5), PackDate(120, 3, 1)},
                             {{1, {{"AXE", Number(2)}, {"BOW", Number(1)}}}}}});
  return common;
}

template <typename Common>
inline DateStyle Dates(const Common& common) {
  DateStyle style;
  style.format = common.dateFormat;
  style.today = common.todayDate;
  return style;
}

// The link whose file holds `text`, read against the database of `common`.
template <typename Common>
inline LinkSpec Link(MemoryDos& dos, const Common& common, const std::string& text) {
  dos.SetFile("B:T.LNK", text);
  Result<LinkSpec> link = ReadLinkSpec(dos, "B:T.LNK", common.definition);
  EXPECT_TRUE(link.ok()) << link.problem();
  return link.ok() ? link.value() : LinkSpec{};
}

struct SalesExport {
  MemoryDos dos{"AB", 'A'};
  SalesDatabase common = MakeSales(dos);

  ExportChoices Choices(const std::string& linkText,
                        RecordSource source = RecordSource::kKeyOrder) {
    ExportChoices choices;
    choices.link = Link(dos, common, linkText);
    choices.source = source;
    choices.output = "B:OUT.MRG";
    choices.dates = Dates(common);
    choices.dateHeading = "DATE";
    return choices;
  }
  // The file an export with `choices` wrote; a refusal fails the test.
  std::string Bytes(const ExportChoices& choices, ExportProgress* progress = nullptr) {
    Result<ExportCounts> r = RunExport(dos, common, choices, progress);
    EXPECT_TRUE(r.ok()) << r.problem();
    return dos.FileBytes(choices.output);
  }
  std::string Bytes(const std::string& linkText, RecordSource source = RecordSource::kKeyOrder) {
    return Bytes(Choices(linkText, source));
  }
};

}  // namespace vko::exporting::testing
