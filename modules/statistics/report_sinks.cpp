/*
 * Sends a report's text and line ends to the kernel, for the screen or the printer, and decides
 * what happens between pages and records. A false from PageBreak or a true from Interrupted tells
 * the caller that the user ended the report.
 */
#include "modules/statistics/report_sinks.h"

#include "platform/message_numbers.h"

namespace vko::statistics {

reports::PageShape ScreenReportSink::Shape(const CommonBlock& common) {
  return reports::PageShape{common.screenRows - 2, common.screenColumns - 1, false};
}

void ScreenReportSink::Begin() { kernel_.ClearScreen(); }

void ScreenReportSink::Text(std::string_view text) { kernel_.ShowText(text); }

void ScreenReportSink::EndLine() { kernel_.NewLine(); }

bool ScreenReportSink::PageBreak() {
  kernel_.NewLine();
  const bool goOn = frame_.WaitSpaceOrEsc() != 0;
  kernel_.ClearScreen();
  return goOn;
}

PrinterReportSink::PrinterReportSink(ModuleFrame& frame)
    : frame_(frame),
      kernel_(frame.kernel()),
      interruptKey_(frame.GetMessage(msg::kWorking).second) {
  UpperCaseInPlace(interruptKey_);
}

reports::PageShape PrinterReportSink::Shape(const CommonBlock& common) {
  return reports::PageShape{common.pageLength - 6, common.printWidth, true};
}

void PrinterReportSink::Text(std::string_view text) { kernel_.ShowText(text); }

void PrinterReportSink::EndLine() { kernel_.NewLine(); }

bool PrinterReportSink::PageBreak() {
  kernel_.ShowText(frame_.common().listingLead);
  return true;
}

bool PrinterReportSink::Interrupted() {
  std::string key = frame_.common().noKeyMarker;
  kernel_.PollKey(key);
  if (key == frame_.common().noKeyMarker) return false;
  UpperCaseInPlace(key);
  // Just the first letter of the key text counts, compared after both sides are upper case, so "s"
  // matches a text of "S". With an empty text no key interrupts.
  if (interruptKey_.empty() || key != interruptKey_.substr(0, 1)) return false;
  // Off before the prompt and back on after the status text, which keeps both off the paper.
  kernel_.PrinterOff();
  kernel_.NewLine();
  if (frame_.WaitSpaceOrEsc() == 0) return true;
  frame_.NewLines(2);
  frame_.ShowMessage(msg::kWorking);
  kernel_.NewLine();
  kernel_.PrinterOn();
  return false;
}

}  // namespace vko::statistics
