// The screen and the printer a statistics report goes to, over the module
// frame, with the shape of their pages.
//
// Screen: lines per page screenRows - 2, width screenColumns - 1; the
// report begins on a cleared screen, and a full page waits for the space
// bar (Esc ends the report) and the next one starts on a cleared screen.
// The keyboard is not looked at between records.
//
// Printer (turned on by the caller): lines per page pageLength - 6, width
// printWidth, every page headed; a full page ends with the listing lead.
// Between records the keyboard is polled for the interruption key (second
// part of message 11, either case): it turns the printer off and waits for
// the space bar, which shows the status text again and goes on printing,
// or Esc, which ends the report with the printer off.
#pragma once

#include <string>
#include <string_view>

#include "frame/module_frame.h"
#include "jobs/reports/report_page.h"
#include "jobs/reports/report_sink.h"

namespace vko::statistics {

class ScreenReportSink : public reports::ReportSink {
 public:
  explicit ScreenReportSink(ModuleFrame& frame) : frame_(frame), kernel_(frame.kernel()) {}
  static reports::PageShape Shape(const CommonBlock& common);

  void Begin() override;
  void Text(std::string_view text) override;
  void EndLine() override;
  bool PageBreak() override;
  bool Interrupted() override { return false; }

 private:
  ModuleFrame& frame_;
  Kernel& kernel_;
};

class PrinterReportSink : public reports::ReportSink {
 public:
  explicit PrinterReportSink(ModuleFrame& frame);
  static reports::PageShape Shape(const CommonBlock& common);

  void Begin() override {}
  void Text(std::string_view text) override;
  void EndLine() override;
  bool PageBreak() override;
  bool Interrupted() override;

 private:
  ModuleFrame& frame_;
  Kernel& kernel_;
  std::string interruptKey_;
};

}  // namespace vko::statistics
