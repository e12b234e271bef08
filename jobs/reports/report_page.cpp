/*
 * Lays report text out in lines and pages and hands it to a sink. Begin sets the page number, line
 * count and free room that the other methods go on from, so it comes first. An interruption or a
 * refused page break sets aborted_, after which FieldItem writes nothing until the next Begin.
 */
#include "jobs/reports/report_page.h"

#include <algorithm>

#include "values/format_number.h"
#include "values/mbf.h"

namespace vko::reports {

std::string FieldText(const FieldDef& field, std::string_view bytes, const DateStyle& dates) {
  if (field.type == 'C') return std::string(bytes);
  if (field.type == 'D') {
    std::string date = FormatDate(bytes, dates);
    date.resize(10, ' ');
    return date;
  }
  // The string's size gives the number its width, at least 1. The type digit is passed on as a
  // number, '2' as 2.
  std::string out(static_cast<size_t>(std::max(field.width, 1)), ' ');
  FormatNumber(DecodeMbf(bytes), field.type - '0', out);
  return out;
}

ReportPage::ReportPage(ReportSink& sink, const PageShape& shape, const DatabaseRef& db,
                       const DateStyle& dates, std::string_view pageWord)
    : sink_(sink),
      def_(db.definition),
      dates_(dates),
      headed_(shape.headed),
      linesPerPage_(shape.linesPerPage),
      width_(shape.width),
      heading_(std::string(10, ' ') + db.databaseName + std::string(20, ' ') +
               FormatDate(db.todayDate, dates) + std::string(20, ' ') + std::string(pageWord)),
      free_(shape.width) {}

void ReportPage::Heading() {
  sink_.Text(heading_ + NumberText(page_, 0));
  sink_.EndLine();
  sink_.EndLine();
  lines_ += 2;
  lineCount_ = 3;
  free_ = width_;
}

void ReportPage::Begin() {
  page_ = 1;
  aborted_ = false;
  sink_.Begin();
  if (headed_) {
    Heading();
  } else {
    lineCount_ = 1;
    free_ = width_;
  }
}

void ReportPage::Show(std::string_view text) {
  sink_.Text(text);
  free_ -= static_cast<int>(text.size());
}

void ReportPage::ShowLabel(std::string_view label) {
  sink_.Text(label);
  free_ = width_ - kLabelWidth;
}

void ReportPage::NewLine() {
  ++lines_;
  // lineCount_ is the current line counted from 1; leaving line linesPerPage_ breaks the page in
  // place of ending the line.
  if (lineCount_ < linesPerPage_) {
    sink_.EndLine();
    ++lineCount_;
  } else {
    if (!sink_.PageBreak()) aborted_ = true;
    ++page_;
    if (headed_) {
      Heading();
    } else {
      lineCount_ = 1;
    }
  }
  free_ = width_;
}

void ReportPage::EndLastLine() {
  sink_.EndLine();
  ++lines_;
}

void ReportPage::Interruption() {
  if (sink_.Interrupted()) aborted_ = true;
}

void ReportPage::FieldItem(int f, std::string_view bytes) {
  Interruption();
  if (aborted_) return;
  const FieldDef& field = def_.fields[static_cast<size_t>(f)];
  const std::string item = " (" + std::to_string(f) + ")";
  std::string text = FieldText(field, bytes, dates_);
  // Cuts the text so that an item always fits on one continuation line: with 60 places beside the
  // label, " (13)" takes 5 and leaves 55.
  const int room = std::max(0, width_ - kLabelWidth - static_cast<int>(item.size()));
  if (static_cast<int>(text.size()) > room) text.resize(static_cast<size_t>(room));
  const int length = static_cast<int>(item.size() + text.size());
  if (length > free_) {
    NewLine();
    if (aborted_) return;
    sink_.Text(std::string(kLabelWidth, ' '));
    free_ = width_ - kLabelWidth;
  }
  Show(item + text);
}

}  // namespace vko::reports
