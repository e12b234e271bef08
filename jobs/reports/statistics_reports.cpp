/*
 * Builds three statistics reports by reading a database and composing its text line by line. Entry
 * listing and dump open a ReadOnlyEngine first, then lay their lines out through a ReportPage,
 * which counts lines and pages and remembers that the user ended the report. The detail file table
 * needs only the definition, so it writes straight to the sink and keeps its own count. Any step
 * that ends a line or shows a field item can end the report, so the loops look at the page's
 * aborted state after such steps.
 */
#include "jobs/reports/statistics_reports.h"

#include <algorithm>

#include "engine/chains.h"
#include "engine/read_only.h"
#include "values/format_number.h"

namespace vko::reports {
namespace {

constexpr std::string_view kSeparator = "  ";

// Pads on the left but never cuts: 42 in width 5 gets three blanks, while a six-digit number in
// width 5 keeps all its digits and pushes the rest of the row right.
std::string RightAligned(long n, size_t width) {
  std::string text = std::to_string(n);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Only lengthens: the max keeps resize from cutting a text that is already wider than the column.
std::string LeftAligned(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

ReportResult Ended(ReportEnd end, const ReportPage& page) {
  return ReportResult{end, page.lines(), page.page()};
}

// The entry listing on `page`, begun, of the database open in `engine`.
ReportEnd ListEntries(ReadOnlyEngine& engine, ReportPage& page, const DatabaseDefinition& def,
                      const ReportRequest& request) {
  const std::string& recordLabel = request.texts.masterRecord;
  const std::string& none = request.texts.noRecords;
  const auto aborted = [&] { return page.aborted(); };
  // The engine keeps the current records, so ReadMaster has to come before the FieldBytes calls
  // that take this record's values.
  for (KeyPosition at = engine.FirstKey(); !at.atEnd; at = engine.NextKey()) {
    engine.ReadMaster(at.record);
    page.ShowLabel(recordLabel);
    for (int f = 1; f <= def.masterFieldCount; ++f) {
      page.FieldItem(f, engine.FieldBytes(f));
      if (aborted()) return ReportEnd::kAborted;
    }
    page.NewLine();
    if (aborted()) return ReportEnd::kAborted;
    for (int d = 1; d <= def.detailFileCount; ++d) {
      // Slot 0 of include is unused. EntryListing opens detail files by this same test, so a file
      // skipped here was not opened either.
      if (!request.include[static_cast<size_t>(d)]) continue;
      const DetailFileDef& file = def.detail[d];
      const std::string label = LeftAligned(std::to_string(d) + ":", kLabelWidth);
      engine.FirstDetail(d);
      if (!engine.detail(d).valid()) {
        page.Show(label + none);
        page.NewLine();
        if (aborted()) return ReportEnd::kAborted;
        continue;
      }
      bool first = true;
      for (; engine.detail(d).valid(); engine.NextDetail(d)) {
        page.ShowLabel(first ? label : std::string(kLabelWidth, ' '));
        first = false;
        // Field numbers run on through the whole definition: with two master fields, the first
        // detail file begins at field 3.
        for (int f = file.firstField; f < file.firstField + file.detailFieldCount; ++f) {
          page.FieldItem(f, engine.FieldBytes(f));
          if (aborted()) return ReportEnd::kAborted;
        }
        page.NewLine();
        if (aborted()) return ReportEnd::kAborted;
      }
    }
    // The last line shown has already been ended, so this leaves a blank line between master
    // records.
    page.NewLine();
    if (aborted()) return ReportEnd::kAborted;
  }
  engine.Close();
  return ReportEnd::kDone;
}

}  // namespace

ReportResult DetailFileTable(const DatabaseDefinition& def, const ReportTexts& texts,
                             ReportSink& sink) {
  enum Row { kDetailFile, kChainOrder, kRecordCount, kHighestRecord, kFreeHead };
  // Indexed by Row, so both lists must stay in the same order.
  const std::string* const labels[] = {&texts.detailFile, &texts.chainOrder, &texts.recordCount,
                                       &texts.highestRecord, &texts.freeHead};
  size_t labelWidth = 0;
  for (const std::string* label : labels) labelWidth = std::max(labelWidth, label->size());
  // The table is never cut into pages, so it always reports one page.
  ReportResult result{ReportEnd::kDone, 0, 1};
  for (int m = kDetailFile; m <= kFreeHead; ++m) {
    std::string row = LeftAligned(*labels[m], labelWidth);
    for (int d = 1; d <= def.detailFileCount; ++d) {
      const DetailFileDef& file = def.detail[d];
      switch (m) {
        case kDetailFile: row += RightAligned(d, 7); break;
        case kChainOrder: row += std::string(6, ' ') + file.chainOrder; break;
        case kRecordCount: row += RightAligned(file.detailCount, 7); break;
        case kHighestRecord: row += RightAligned(file.highestRecord, 7); break;
        default: row += RightAligned(file.freeHead, 7); break;
      }
    }
    sink.Text(row);
    sink.EndLine();
    ++result.lines;
    if (m == kDetailFile) {
      sink.EndLine();
      ++result.lines;
    }
  }
  return result;
}

ReportResult EntryListing(Dos& dos, DatabaseRef db, const ReportRequest& request,
                          ReportSink& sink) {
  const DatabaseDefinition& def = db.definition;
  ReadOnlyEngine engine(dos, db);
  // Returning before the page is begun keeps the sink untouched for a refused report.
  if (engine.Open() != OpenStatus::Opened) return ReportResult{ReportEnd::kRefused, 0, 0};
  for (int d = 1; d <= def.detailFileCount; ++d) {
    if (request.include[static_cast<size_t>(d)]) engine.OpenDetail(d);
  }
  ReportPage page(sink, request.page, db, request.dates, request.texts.page);
  page.Begin();
  // Ended takes the page by reference and reads its counts only once the listing has returned, so
  // they cover all the lines shown.
  return Ended(ListEntries(engine, page, def, request), page);
}

ReportResult Dump(Dos& dos, DatabaseRef db, const ReportRequest& request, ReportSink& sink) {
  const DatabaseDefinition& def = db.definition;
  const DateStyle& dates = request.dates;
  ReadOnlyEngine engine(dos, db);
  if (engine.Open() != OpenStatus::Opened) return ReportResult{ReportEnd::kRefused, 0, 0};
  ReportPage page(sink, request.page, db, dates, request.texts.page);
  page.Begin();
  const size_t keyWidth = static_cast<size_t>(def.fields[1].width);
  // The 8 blanks stand over what frames the key in each master line: 1 for the status, 5 for the
  // record number and 2 for the separator.
  std::string line(keyWidth + 8, ' ');
  const std::string& fileWord = request.texts.detailFile;
  for (int d = 1; d <= def.detailFileCount; ++d) {
    // 17 is the width of one file's chain columns below: a separator of 2 and three numbers of 5.
    // With "Detail file " as the word, file 1 gives 4 + 12 + 1 = 17 exactly.
    line += LeftAligned(std::string(kSeparator) + "  " + fileWord + std::to_string(d), 17);
  }
  page.Show(line);
  page.NewLine();
  line.assign(keyWidth + 8, ' ');
  const std::string& chainHeading = request.texts.chainHeading;
  // A longer heading is cut to 17, but a shorter one is not padded and would shift the headings of
  // the files after it.
  for (int d = 1; d <= def.detailFileCount; ++d) line += chainHeading.substr(0, 17);
  page.Show(line);
  page.NewLine();
  const auto stopped = [&] {
    page.Interruption();
    return page.aborted();
  };
  bool aborted = false;
  // An int counter: a 16-bit one would wrap before reaching a full file's
  // 32767 records.
  for (int r = 1; r <= def.masterCount && !aborted; ++r) {
    engine.ReadMaster(static_cast<int16_t>(r));
    std::string_view key = engine.FieldBytes(1);
    line = std::string(1, engine.masterBytes()[kStatusAt]) + RightAligned(r, 5) +
           std::string(kSeparator) + std::string(key);
    for (int d = 1; d <= def.detailFileCount; ++d) {
      const ChainEnds ends = GetChainEnds(engine.masterBytes(), d);
      line += std::string(kSeparator) + RightAligned(ends.head, 5) + RightAligned(ends.tail, 5) +
              RightAligned(ends.count, 5);
    }
    page.Show(line);
    page.NewLine();
    // A refused page break settles it first, so the sink is not asked again once the report has
    // ended.
    aborted = page.aborted() || stopped();
  }
  for (int d = 1; d <= def.detailFileCount && !aborted; ++d) {
    const DetailFileDef& file = def.detail[d];
    const FieldDef& firstField = def.fields[static_cast<size_t>(file.firstField)];
    engine.OpenDetail(d);
    for (int i = 0; i < 3 && !page.aborted(); ++i) page.NewLine();
    page.Show(fileWord + NumberText(d, 0));
    page.NewLine();
    // Formatting a value of zero bytes measures how wide the field is shown, before any record is
    // read. The column takes at most 20 characters of it.
    const size_t textWidth = std::min<size_t>(
        FieldText(firstField, std::string(static_cast<size_t>(StorageWidth(firstField)), '\0'),
                  dates)
            .size(),
        20);
    // The 10 covers status, number and the separators on both sides of the text: 1 + 5 + 2 + 2. An
    // 8-character field puts the heading after 18 blanks.
    page.Show(std::string(textWidth + 10, ' ') + request.texts.linksHeading);
    page.NewLine();
    aborted = page.aborted();
    // Runs to the highest record, not the count of records, so that slots lying between used ones
    // get a line too.
    for (int n = 1; n <= file.highestRecord && !aborted; ++n) {
      engine.ReadDetailRecord(d, static_cast<int16_t>(n));
      const std::string_view record = engine.detailBytes(d);
      std::string text = FieldText(firstField, engine.FieldBytes(file.firstField), dates);
      // Pads or cuts each value to the measured width, which keeps the link columns under their
      // heading.
      text.resize(textWidth, ' ');
      const DetailLinks links = GetDetailLinks(record);
      line = std::string(1, record[kStatusAt]) + RightAligned(n, 5) + std::string(kSeparator) +
             text + std::string(kSeparator) + RightAligned(links.previous, 5) +
             RightAligned(links.next, 5) + RightAligned(GetDetailOwner(record), 5) +
             std::string(kSeparator);
      page.Show(line);
      page.NewLine();
      aborted = page.aborted() || stopped();
    }
  }
  engine.Close();
  if (!aborted) page.EndLastLine();
  return Ended(aborted ? ReportEnd::kAborted : ReportEnd::kDone, page);
}

}  // namespace vko::reports
