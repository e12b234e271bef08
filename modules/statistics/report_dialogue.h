// The reports of the statistics module, each run on plain choices; the
// module's menu collects them. This is the reports' dialogue: the question
// that the printer is ready, the definition listing, the waits and the
// screen or printer the report's lines go to; the reports themselves are
// laid out by jobs/reports, which read the current database and write no
// byte of any file.
//
// A  definition: the definition listing, then the table of the detail files
//    (on the screen on a title screen of its own).
// B  entries: every master record in key order with its field items, under
//    it the records of each included detail file, chain by chain.
// C  dump (always printed): the master record slots with their chains, then
//    the record slots of every detail file.
//
// Damaged files raise run-time error 72 from the engine, which ends the
// report through the error handler.
#pragma once

#include <array>

#include "frame/module_frame.h"
#include "values/database_definition.h"

namespace vko::statistics {

enum class Report { kDefinition, kEntries, kDump };

struct ReportChoice {
  Report report = Report::kDefinition;
  bool printer = false;  // the dump is printed whatever this says
  // Detail files 1..8 whose records the entry listing shows.
  std::array<bool, kMaxDetailFiles + 1> include{true, true, true, true, true,
                                                true, true, true, true};
};

enum class ReportEnd {
  kDone,     // the report is complete
  kBack,     // Esc before the printing began: nothing printed
  kAborted,  // Esc at a page break or after an interruption
  kRefused,  // the database is open in another program
};

ReportEnd RunReport(ModuleFrame& frame, const ReportChoice& choice);

}  // namespace vko::statistics
