/*
 * Turns the entries and counts of an import into finished log text. RenderLogLine picks the layout
 * by the entry's kind: master and detail entries go through Prefixed, values not taken through
 * ValueLine, and the rest use their words directly. RenderCounts builds the closing lines on its
 * own. Nothing is kept between calls; the wording comes in with each call as CopyWords.
 */
#include "jobs/import/copy_log.h"

#include <string_view>

#include "values/format_number.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko::importing {
namespace {

// "WORD KEY ID TAIL...": the key and the identifying text trimmed, the id
// and its blank left out when it is empty.
std::string Prefixed(const std::string& word, std::string_view key, std::string_view id,
                     std::string_view tail, std::string_view end = {}) {
  key = Trim(key);
  id = Trim(id);
  std::string out;
  // The 3 covers the blanks after the word, before the id and before the tail; without an id one
  // byte stays spare.
  out.reserve(word.size() + key.size() + id.size() + tail.size() + end.size() + 3);
  out += word;
  out += ' ';
  out += key;
  if (!id.empty()) {
    out += ' ';
    out += id;
  }
  out += ' ';
  out += tail;
  out += end;
  return out;
}

// "Input record R, column C: WORDS TEXT".
std::string ValueLine(const CopyLogLine& line, const CopyWords& w, const std::string& words) {
  // Record and column are printed as stored, so they must already count from 1.
  return w.inputRecord + " " + std::to_string(line.record) + ", " + w.column + " " +
         std::to_string(line.column) + ": " + words + " " + std::string(Trim(line.text));
}

}  // namespace

std::string RenderLogLine(const CopyLogLine& line, const CopyWords& w,
                          const std::string& dataDrive) {
  const auto master = [&](std::string_view tail, std::string_view end = {}) {
    return Prefixed(w.master, line.key, line.id, tail, end);
  };
  // Passes an empty id whatever line.id holds, so Prefixed drops the id and its blank.
  const auto detail = [&](std::string_view tail, std::string_view end = {}) {
    return Prefixed(w.detail, line.key, {}, tail, end);
  };
  switch (line.kind) {
    case CopyLogKind::MasterAdded: return master(w.added);
    case CopyLogKind::MasterUpdated: return master(w.updated);
    case CopyLogKind::MasterUnchanged: return master(w.unchanged);
    case CopyLogKind::MasterNotFound: return master(w.notFound);
    // The end brings its own blank: key " 12 " with an empty id and found set gives "Master record
    // 12 already exists. ****".
    case CopyLogKind::MasterReport: return master(line.found ? w.exists : w.notFound, " ****");
    case CopyLogKind::MasterFileFull: return master(w.masterFileFull);
    case CopyLogKind::DetailAdded: return detail(w.added);
    case CopyLogKind::DetailUpdated: return detail(w.updated);
    case CopyLogKind::DetailNotFound: return detail(w.notFound);
    case CopyLogKind::DetailReport: return detail(line.found ? w.exists : w.notFound, " ****");
    case CopyLogKind::DetailFileFull: return detail(w.detailFileFull);
    case CopyLogKind::NoKey: return w.noKey;
    case CopyLogKind::BadDate: return ValueLine(line, w, w.badDate);
    case CopyLogKind::BadNumber: return ValueLine(line, w, w.badNumber);
    case CopyLogKind::NumberTooLarge: return ValueLine(line, w, w.tooLarge);
    case CopyLogKind::DiskFull: return w.diskFull + " " + dataDrive;
  }
  // Reached only when kind holds a value outside the enumerators; the line is then empty.
  return {};
}

std::vector<std::string> RenderCounts(const CopyCounts& c, const CopyWords& w) {
  // Puts a blank in place of the first character of NumberText's result, which must not be empty,
  // since substr(1) on an empty string throws.
  const auto n = [](int v) { return " " + NumberText(v, 0).substr(1); };
  return {
      w.done,
      w.recordsRead + ":" + n(c.read),
      w.addedCount + " - " + w.master + ":" + n(c.mastersAdded),
      w.updatedCount + " - " + w.master + ":" + n(c.mastersUpdated),
      w.addedCount + " - " + w.detail + ":" + n(c.detailsAdded),
      w.updatedCount + " - " + w.detail + ":" + n(c.detailsUpdated),
      w.notTaken + ":" + n(c.valuesNotTaken),
  };
}

}  // namespace vko::importing
