// The reports of the statistics module, each run on plain choices; the
// module's dialogue collects them. Every report reads the current database
// (the definition of the common block, the files through the read-only
// engine) and writes no byte of any file.
//
// A  definition: the definition listing, then a table of the detail files
//    (chain order, records, highest record, first free record).
// B  entries: every master record in key order with its field items, under
//    it the records of each included detail file, chain by chain.
// C  dump (always printed): one line per master record slot with its status
//    and the head, tail and count of every chain, then per detail file one
//    line per record slot with its status, first field and links.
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
  kDone,        // the report is complete
  kBack,        // Esc before the printing began: nothing printed
  kAborted,     // Esc at a page break or after an interruption
  kRefused,     // the database is open in another program
};

ReportEnd RunReport(ModuleFrame& frame, const ReportChoice& choice);

}  // namespace vko::statistics
