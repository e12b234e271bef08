#include "jobs/sql/checked_open.h"

#include <memory>
#include <string>

#include "engine/repair/check_database.h"
#include "jobs/sql/cached_dos.h"

namespace vko::sql {

Status CheckFindings(Dos& dos, const DatabaseRef& db) {
  // The check reads its files in runs of neighbouring records: through the
  // record cache it costs a file access a page instead of one a record.
  const std::unique_ptr<Dos> checkDos = CachedReads(dos, kCheckCacheBytes);
  const CheckReport report = CheckDatabase(*checkDos, db.dataDrive, db.databaseName);
  if (!report.clean()) {
    std::string text = "the check found " + std::to_string(report.problemCount()) +
                       (report.problemCount() == 1 ? " problem" : " problems") +
                       " (vkotool recover mends what it can):";
    for (const std::string& p : report.problems) text += "\n  " + p;
    return Problem{text};
  }
  return {};
}

Status OpenChecked(ReadOnlyEngine& engine, Dos& dos, const DatabaseRef& db) {
  if (engine.Open() != OpenStatus::Opened) return Problem{"it is in use by another program"};
  Status checked = CheckFindings(dos, db);
  if (!checked) engine.Close();
  return checked;
}

}  // namespace vko::sql
