// The decisions between a link and its export, the same for the link
// dialogue and vkotool export: which questions a link leaves open, the
// record source the answers give, and the refusals.
//
//   a lookup table keyed on another field than the key takes its rows from
//     an extract sorted ascending on that field (in comparison form mode 2);
//     without an extract it is refused, with one that does not fit as well
//   another lookup table takes key order unless an extract is given
//   any other link takes file order, key order or an extract, as asked
//   consolidation is offered for key order and for an extract sorted on a
//     master field, and refused where it is not offered
#pragma once

#include "engine/extract.h"
#include "jobs/export/export_job.h"
#include "jobs/export/link_spec.h"
#include "values/database_definition.h"

namespace vko::exporting {

struct ExportQuestions {
  bool extractRequired = false;  // the records can only come from an extract
  bool keyOrderAsked = false;    // without an extract, key or file order is a choice
};

ExportQuestions QuestionsFor(const LinkSpec& link);

// The answers: an extract to take the records from (none: the database),
// key order rather than file order without one, and consolidation.
struct ExportRequest {
  const Extract* extract = nullptr;
  bool keyOrder = false;
  bool consolidate = false;
};

enum class PlanRefusal {
  kNone,
  kExtractNeeded,    // a table keyed on another field than the key, without an extract
  kExtractUnfit,     // the extract cannot give the rows of the table
  kNoConsolidation,  // consolidation asked for where it is not offered
};

struct ExportPlan {
  PlanRefusal refusal = PlanRefusal::kNone;
  int tableKeyField = 0;  // the field a table's extract must be sorted on
  bool consolidationOffered = false;
  // Link, source, extract and consolidation; the caller adds the output
  // file, the character set, the dates and the date heading.
  ExportChoices choices;

  bool ok() const { return refusal == PlanRefusal::kNone; }
};

ExportPlan PlanExport(LinkSpec link, const ExportRequest& request, const DatabaseDefinition& def);

}  // namespace vko::exporting
