// The pages of a statistics report: its lines counted into pages, the
// heading of a printed page, and the field items the entry listing is made
// of, laid out for a ReportSink.
//
// A page holds linesPerPage lines of `width` characters; the last line of
// a full page ends through the sink's PageBreak. A headed page (a printed
// one) begins with two lines: the heading (ten blanks, the database name,
// twenty blanks, today's date, twenty blanks, the page word and the page
// number) and a blank line. The free width is what is left of the current
// line.
//
// Field item: " (n)" and the field's text, cut so that both fit a line
// after the 7-character label column; an item that does not fit the free
// width goes on a new line under the label column. Before every item the
// sink is asked whether the user ended the report.
#pragma once

#include <string>
#include <string_view>

#include "jobs/reports/report_sink.h"
#include "values/database_definition.h"
#include "values/database_ref.h"
#include "values/dates.h"

namespace vko::reports {

inline constexpr int kLabelWidth = 7;

struct PageShape {
  int linesPerPage = 0;
  int width = 0;
  bool headed = false;  // every page begins with the heading
};

// The text of a field as the reports show it: text as stored, a date in the
// user's format in 10 characters, a number in the field's width.
std::string FieldText(const FieldDef& field, std::string_view bytes, const DateStyle& dates);

class ReportPage {
 public:
  // A page of a report on `db`, its dates shown in `dates`; `pageWord`
  // comes before the page number in the heading.
  ReportPage(ReportSink& sink, const PageShape& shape, const DatabaseRef& db,
             const DateStyle& dates, std::string_view pageWord);

  bool aborted() const { return aborted_; }
  int width() const { return width_; }
  int page() const { return page_; }
  // Lines ended so far, headings included.
  int lines() const { return lines_; }

  // Begins the report on page 1.
  void Begin();
  // Shows `text` on the current line.
  void Show(std::string_view text);
  // Shows the label that begins a record's line; the fields have the width
  // less kLabelWidth left, however long the label is.
  void ShowLabel(std::string_view label);
  // A new line, starting a new page when this one is full.
  void NewLine();
  // Ends the last line of the report, outside the count of the page.
  void EndLastLine();
  // Asks the sink whether the user ended the report.
  void Interruption();
  // Shows field `f` of the record whose bytes are `bytes`.
  void FieldItem(int f, std::string_view bytes);

 private:
  void Heading();

  ReportSink& sink_;
  const DatabaseDefinition& def_;
  const DateStyle& dates_;
  const bool headed_;
  const int linesPerPage_;
  const int width_;
  const std::string heading_;  // before the page number
  int free_;
  int lineCount_ = 1;
  int page_ = 1;
  int lines_ = 0;
  bool aborted_ = false;
};

}  // namespace vko::reports
