// Where a statistics report goes: the screen or the printer of the program
// that runs it. The report lays out its pages (what goes on a line, when a
// page is full, the heading of a printed page); the sink shows the text,
// ends a full page the way its device does, and looks at the keyboard when
// the report asks.
//
// Calls come in the order the text is shown: Text pieces of the current
// line, EndLine when it ends, PageBreak in place of the EndLine of the last
// line of a full page.
#pragma once

#include <string_view>

namespace vko::reports {

class ReportSink {
 public:
  virtual ~ReportSink() = default;

  // The report begins on a fresh page.
  virtual void Begin() = 0;
  // `text` at the end of the current line.
  virtual void Text(std::string_view text) = 0;
  // Ends the current line.
  virtual void EndLine() = 0;
  // Ends the last line of a full page and moves on to the next page; false
  // when the user ended the report there.
  virtual bool PageBreak() = 0;
  // Asked before every field item and after every line of the dump: true
  // when a key typed meanwhile ended the report.
  virtual bool Interrupted() = 0;
};

}  // namespace vko::reports
