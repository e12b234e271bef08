// The statistics reports, laid out on a ReportSink from plain choices. They
// read the database through the read-only engine (the detail file table
// only its definition) and write no byte of any file; the texts they show
// come from the caller's message file.
//
// Detail file table: one row per label (detail file, chain order, records,
//    highest record, first free record), the labels as wide as the longest,
//    then a column of 7 per detail file; a blank line under the first row.
// Entry listing: every master record in key order, its label and field
//    items; under it the records of each included detail file chain by
//    chain, the first led by "d:", a file without records by the no-records
//    text; a blank line after each master record.
// Dump: one line per master record slot with its status and the head, tail
//    and count of every chain, then per detail file one line per record slot
//    with its status, first field and links.
//
// Damaged files raise run-time error 72 from the engine, which ends the
// report through the caller's error handler.
#pragma once

#include <array>
#include <string>

#include "jobs/reports/report_page.h"
#include "jobs/reports/report_sink.h"
#include "platform/dos.h"
#include "values/database_definition.h"
#include "values/database_ref.h"
#include "values/dates.h"

namespace vko::reports {

// The message texts the reports show.
struct ReportTexts {
  std::string page;          // before the page number of a printed heading
  std::string masterRecord;  // the label of a master record
  std::string noRecords;     // a detail file without records of the master
  std::string detailFile;    // before a detail file's number
  std::string chainHeading;  // over each file's chain columns (17 wide)
  std::string linksHeading;  // over the link columns of a detail file
  std::string chainOrder;    // the labels of the detail file table
  std::string recordCount;
  std::string highestRecord;
  std::string freeHead;
};

struct ReportRequest {
  PageShape page;
  DateStyle dates;  // dates in the report and its heading
  ReportTexts texts;
  // Entry listing: the detail files 1..8 whose records it shows.
  std::array<bool, kMaxDetailFiles + 1> include{true, true, true, true, true,
                                                true, true, true, true};
};

enum class ReportEnd {
  kDone,     // the report is complete
  kAborted,  // the user ended it at a page break or at an interruption
  kRefused,  // the database is open in another program: nothing written
};

struct ReportResult {
  ReportEnd end = ReportEnd::kDone;
  int lines = 0;  // lines ended on the sink
  int pages = 0;  // pages begun
};

ReportResult DetailFileTable(const DatabaseDefinition& def, const ReportTexts& texts,
                             ReportSink& sink);
ReportResult EntryListing(Dos& dos, DatabaseRef db, const ReportRequest& request, ReportSink& sink);
ReportResult Dump(Dos& dos, DatabaseRef db, const ReportRequest& request, ReportSink& sink);

}  // namespace vko::reports
