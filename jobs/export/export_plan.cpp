/*
 * Turns a link and the caller's answers into the choices for an export, or into a refusal.
 * PlanExport takes its rules from QuestionsFor, so what a caller asks and what the plan demands
 * agree.
 */
#include "jobs/export/export_plan.h"

#include <utility>

#include "jobs/export/export_format.h"

namespace vko::exporting {
namespace {

bool IsTable(const LinkSpec& link) { return link.format == kFormatTable; }
int TableKey(const LinkSpec& link) { return link.columns.front().code; }

}  // namespace

ExportQuestions QuestionsFor(const LinkSpec& link) {
  ExportQuestions q;
  q.extractRequired = IsTable(link) && TableKey(link) != 1;
  q.keyOrderAsked = !IsTable(link);
  return q;
}

ExportPlan PlanExport(LinkSpec link, const ExportRequest& request, const DatabaseDefinition& def) {
  ExportPlan plan;
  const ExportQuestions questions = QuestionsFor(link);
  // Read before `link` is moved into the choices; from there on only `c.link` may be used.
  plan.tableKeyField = IsTable(link) ? TableKey(link) : 0;
  ExportChoices& c = plan.choices;
  c.link = std::move(link);
  if (request.extract != nullptr) {
    if (IsTable(c.link) && !ExtractFitsTable(c.link, request.extract->header, def)) {
      plan.refusal = PlanRefusal::kExtractUnfit;
      return plan;
    }
    c.extract = EntriesOf(*request.extract);
    c.source = ExtractSourceFor(c.link, c.extract);
  } else if (questions.extractRequired) {
    plan.refusal = PlanRefusal::kExtractNeeded;
    return plan;
  } else {
    // Where the order is not asked, a request for file order is overridden, not refused: a table
    // on the key takes key order.
    const bool keyOrder = questions.keyOrderAsked ? request.keyOrder : true;
    c.source = keyOrder ? RecordSource::kKeyOrder : RecordSource::kFileOrder;
  }
  plan.consolidationOffered = ConsolidationOffered(c.source, c.extract, def);
  if (request.consolidate && !plan.consolidationOffered) {
    plan.refusal = PlanRefusal::kNoConsolidation;
    return plan;
  }
  c.consolidate = request.consolidate;
  return plan;
}

}  // namespace vko::exporting
