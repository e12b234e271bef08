// The page a statistics report writes on: the screen or the printer, with
// the report's own paging, the print interruption and the field items.
//
// Screen: lines per page screenRows - 2, width screenColumns - 1; a full
// page waits for the space bar (Esc aborts) and the next page starts on a
// cleared screen. Printer: lines per page pageLength - 6, width printWidth;
// a full page ends with the listing lead and the next one begins with the
// page heading (database name, today's date, the page number) and a blank
// line. The free width is what is left of the current line.
//
// Field item: " (n)" and the field's text, cut so that both fit a line
// after the 7-character label column; an item that does not fit the free
// width goes on a new line under the label column. While printing, the
// keyboard is polled before every item for the interruption key (second
// part of message 11): it pauses the print, and Esc then aborts.
#pragma once

#include <string>
#include <string_view>

#include "frame/module_frame.h"

namespace vko::statistics {

inline constexpr int kLabelWidth = 7;

// The text of a field as the reports show it: text as stored, a date in the
// user's format in 10 characters, a number in the field's width.
std::string FieldText(const FieldDef& field, std::string_view bytes, const CommonBlock& common);

class ReportPage {
 public:
  ReportPage(ModuleFrame& frame, bool printing);

  bool printing() const { return printing_; }
  bool aborted() const { return aborted_; }
  int width() const { return width_; }
  int page() const { return page_; }

  // Begins the report: the screen cleared, or page 1 with its heading.
  void Begin();
  // Shows `text` on the current line.
  void Show(std::string_view text);
  // A new line, starting a new page when this one is full.
  void NewLine();
  // Printing only: looks for the interruption key typed ahead.
  void Interruption();
  // Shows field `f` of the record whose bytes are `bytes`.
  void FieldItem(int f, std::string_view bytes);
  void SetFree(int free) { free_ = free; }

 private:
  void Heading();

  ModuleFrame& frame_;
  Kernel& kernel_;
  const bool printing_;
  int linesPerPage_;
  int width_;
  int free_;
  int lineCount_ = 1;
  int page_ = 1;
  bool aborted_ = false;
  std::string interruptKey_;
};

}  // namespace vko::statistics
